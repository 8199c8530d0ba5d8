#pragma once

// What the programs that time the real window share: their prompter, the process's figures, and
// waiting for the window's background work.

#include "findbar.h"
#include "fixedchoice.h"
#include "problemsmodel.h"
#include "processfigures.h"
#include "unit1.h"

#include <QApplication>

// Handles events until the problems check and the find have finished and nothing is left to do.
inline void settle(TForm1 &form) {
    auto *problems = form.findChild<ProblemsModel *>();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    while ((problems && problems->isChecking()) || form.findBar()->isSearching());
    QApplication::processEvents();
}
