#pragma once

// What the programs that time the real window share: their prompter, the process's CPU time, and
// waiting for the window's background work.

#include "findbar.h"
#include "fixedchoice.h"
#include "problemsmodel.h"
#include "unit1.h"

#include <QApplication>

#include <ctime>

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
