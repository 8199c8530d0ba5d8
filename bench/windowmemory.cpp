// windowmemory FILE [--idle MS] [--panel]: the memory a Load adds to the shown, empty window. Shows the real
// window (offscreen unless QT_QPA_PLATFORM says otherwise), lets it settle, loads FILE through
// File > Load, handles events until the problems check is done and then for MS more milliseconds
// (default 500), and prints the resident memory added against the file's size, as it stands and
// after malloc_trim(0) has handed back what the allocator keeps free, with the time (wall and
// CPU of the whole process) from the Load to the end of the problems check. --panel shows the
// Problems panel before the Load (hidden, as at start, it does not follow the problems). Run it
// in a process of its own per file:
//
//   build/default/bench/gencatalogue /dev/shm/large.txt
//   build/default/bench/windowmemory /dev/shm/large.txt

#include "editingworkflow.h"
#include "problemsmodel.h"
#include "problemspanel.h"
#include "prompter.h"
#include "unit1.h"
#include "windowbench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <unistd.h>

namespace {


void idle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: windowmemory FILE [--idle MS] [--panel]\n", stderr);
        return 2;
    }
    int idleMs = 500;
    bool panel = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc) {
            idleMs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--panel") == 0) {
            panel = true;
        } else {
            std::fputs("usage: windowmemory FILE [--idle MS] [--panel]\n", stderr);
            return 2;
        }
    }

    FixedChoice prompter;
    prompter.answer = Prompter::Answer::No;
    prompter.file = QString::fromLocal8Bit(argv[1]);
    TForm1::Seams seams;
    seams.prompter = &prompter;
    TForm1 form(seams);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fputs("windowmemory: the window was not shown\n", stderr);
        return 2;
    }
    if (panel)
        form.problemsPanel()->show();
    idle(idleMs);
    malloc_trim(0);
    const double before = residentMb();

    QElapsedTimer wall;
    wall.start();
    const double cpuStart = processCpuMs();
    form.Load1()->trigger();
    auto *problems = form.findChild<ProblemsModel *>();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (problems && problems->isChecking());
    const qint64 checkWallMs = wall.elapsed();
    const double checkCpuMs = processCpuMs() - cpuStart;
    idle(idleMs);

    const double after = residentMb();
    malloc_trim(0);
    const double trimmed = residentMb();
    const double fileMb = double(QFileInfo(prompter.file).size()) / 1e6;
    std::printf("items %lld  file %.1f MB  window %.1f MB before Load\n"
                "added %.1f MB (%.2f x file), after malloc_trim %.1f MB (%.2f x file)\n"
                "Load until the problems check ended: %lld ms wall, %.0f ms CPU  (%s)\n",
                static_cast<long long>(form.workflow().items().count()), fileMb, before,
                after - before, (after - before) / fileMb, trimmed - before,
                (trimmed - before) / fileMb, static_cast<long long>(checkWallMs), checkCpuMs,
                problems ? qPrintable(problems->summary()) : "no problems panel");
    return 0;
}
