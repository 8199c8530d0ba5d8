#include "messageboxes.h"

#include "programinfo.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace {

void centreOnScreen(QMessageBox &box, QWidget *parent) {
    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    box.adjustSize();
    const QRect area = screen->availableGeometry();
    box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
}

int run(QMessageBox &box, QWidget *parent) {
    centreOnScreen(box, parent);
    return box.exec();
}

} // namespace

namespace MessageBoxes {

QString errorText(const QString &text) {
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void showError(QWidget *parent, const QString &text) {
    QMessageBox box(QMessageBox::Critical, ProgramInfo::title(), errorText(text), QMessageBox::Ok,
                    parent);
    run(box, parent);
}

Prompter::Answer ask(QWidget *parent, const QString &question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question,
                    QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);

    // QMessageBox reports a closed box as its escape button; only a real click says which.
    Prompter::Answer answer = Prompter::Answer::Closed;
    QObject::connect(yes, &QPushButton::clicked, &box,
                     [&answer] { answer = Prompter::Answer::Yes; });
    QObject::connect(no, &QPushButton::clicked, &box, [&answer] { answer = Prompter::Answer::No; });
    run(box, parent);
    return answer;
}

} // namespace MessageBoxes
