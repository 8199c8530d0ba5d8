#pragma once

// What the programs that time the real window share: a prompter that answers every question the
// same way and picks one file, the process's CPU time, and waiting for the window's background
// work.

#include "findbar.h"
#include "problemsmodel.h"
#include "prompter.h"
#include "unit1.h"

#include <QApplication>

#include <ctime>

// Answers every question with answer, and offers file wherever a catalogue is asked for; never a
// picture.
class FixedChoice : public Prompter {
public:
    QString file;
    Answer answer = Answer::Yes;
    Answer ask(const QString &) override { return answer; }
    std::optional<QString> chooseOpenFile(const QString &) override { return file; }
    std::optional<QString> chooseSaveFile(const QString &) override { return file; }
    std::optional<QString> choosePng() override { return std::nullopt; }
};

// CPU time of the whole process, every thread, in milliseconds.
inline double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Handles events until the problems check and the find have finished and nothing is left to do.
inline void settle(TForm1 &form) {
    auto *problems = form.findChild<ProblemsModel *>();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    while ((problems && problems->isChecking()) || form.findBar()->isSearching());
    QApplication::processEvents();
}
