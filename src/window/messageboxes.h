#pragma once

#include "prompter.h"

#include <QString>

class QWidget;

// The program's two modal boxes.
namespace MessageBoxes {

// The text an error box shows: text, followed by "." when its last character sorts after ".".
QString errorText(const QString &text);

// The error box: errorText(text), caption "Dorvath", error icon, one OK button.
void showError(QWidget *parent, const QString &text);

// A question: caption "Confirm", question icon, buttons "&Yes" and "&No", centred on the screen;
// Enter answers Yes, Escape No. Closing the box answers neither: Closed.
Prompter::Answer ask(QWidget *parent, const QString &question);

} // namespace MessageBoxes
