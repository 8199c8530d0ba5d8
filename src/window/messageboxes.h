#pragma once

#include "prompter.h"

#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

// The program's two modal boxes, and the placing of its windows on the screen.
namespace MessageBoxes {

// The text an error box shows: text, followed by "." when its last character sorts after ".".
QString errorText(const QString &text);

// Both boxes are centred on the screen (the parent's, else the primary one), whatever the length
// of their text.

// The error box: errorText(text), caption "Dorvath", error icon, one OK button.
void showError(QWidget *parent, const QString &text);

// A question: caption "Confirm", question icon, buttons "&Yes" and "&No", centred on the screen;
// Enter answers byDefault (Yes or No), Escape No. Closing the box answers neither: Closed.
Prompter::Answer ask(QWidget *parent, const QString &question,
                     Prompter::Answer byDefault = Prompter::Answer::Yes);

// Where a window whose frame is frame goes so that all of it lies inside area: moved just enough,
// along each axis on its own; one larger than area keeps to area's left or top edge.
QPoint fittedPosition(const QRect &frame, const QRect &area);

} // namespace MessageBoxes
