/*
 * Shows the program's modal error and yes/no boxes, and works out where a window's frame fits
 * inside a screen area. Each box is a CentredBox built on the stack and run modally through run;
 * it recentres itself once QMessageBox has sized it while showing. ask learns the answer from the
 * clicked signals of its own two buttons, so a box closed any other way returns Closed.
 */
#include "messageboxes.h"

#include "programinfo.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// A message box centred on its screen. QMessageBox works out its size (wrapping a long text) only
// as it is shown, so the centring comes after that, before the box appears.
class CentredBox : public QMessageBox {
public:
    CentredBox(Icon icon, const QString &caption, const QString &text, StandardButtons buttons,
               QWidget *parent)
        : QMessageBox(icon, caption, text, buttons, parent) {}

protected:
    void showEvent(QShowEvent *event) override {
        QMessageBox::showEvent(event);
        const QScreen *screen = parentWidget() ? parentWidget()->screen() : nullptr;
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        // Takes the larger of the frame and the client size in each dimension, so the box is
        // centred by its outer size; for example, area 1920x1040 at (0,0) and frame 400x150 give
        // (760, 445).
        const QSize frame = frameGeometry().size().expandedTo(size());
        move(area.left() + (area.width() - frame.width()) / 2,
             area.top() + (area.height() - frame.height()) / 2);
    }
};

int run(QMessageBox &box) {
    return box.exec();
}

} // namespace

namespace MessageBoxes {

QPoint fittedPosition(const QRect &frame, const QRect &area) {
    const auto fit = [](int at, int size, int low, int areaSize) {
        // Caps the position at the last one that still fits, then floors it at the area's start:
        // at 1800, size 300, area 0..1920 gives min(1800, 1620) = 1620; size 2000 gives max(0,
        // -80) = 0, keeping to the left or top edge.
        return std::max(low, std::min(at, low + areaSize - size));
    };
    return {fit(frame.x(), frame.width(), area.x(), area.width()),
            fit(frame.y(), frame.height(), area.y(), area.height())};
}

QString errorText(const QString &text) {
    // "Done." stays as it is because '.' does not sort after '.'; "Failed" becomes "Failed.";
    // "Error!" stays, since '!' sorts before '.'.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void showError(QWidget *parent, const QString &text) {
    CentredBox box(QMessageBox::Critical, ProgramInfo::title(), errorText(text), QMessageBox::Ok,
                   parent);
    run(box);
}

Prompter::Answer ask(QWidget *parent, const QString &question, Prompter::Answer byDefault) {
    CentredBox box(QMessageBox::Question, QStringLiteral("Confirm"), question,
                   QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    // Any byDefault other than No, Closed included, makes Yes the default button.
    box.setDefaultButton(byDefault == Prompter::Answer::No ? no : yes);
    box.setEscapeButton(no);

    // QMessageBox reports a closed box as its escape button; only a real click says which.
    Prompter::Answer answer = Prompter::Answer::Closed;
    // The lambdas write the local answer by reference; run returns only when the modal loop ends,
    // so every write comes before answer is read.
    QObject::connect(yes, &QPushButton::clicked, &box,
                     [&answer] { answer = Prompter::Answer::Yes; });
    QObject::connect(no, &QPushButton::clicked, &box, [&answer] { answer = Prompter::Answer::No; });
    run(box);
    return answer;
}

} // namespace MessageBoxes
