// The CPU cost of Valitate all in the shown window, as CPU time of the whole process (every
// thread):
//
//   validateallcpu FILE
//
// The window loads FILE, waits until its problems check has finished, then Valitate all is
// clicked as a user clicks it and runs to its end, progress dialog and all. Prints the item count,
// the CPU time of the Load and of Valitate all, the log lines written and the whole process's
// CPU time and peak memory. bench/validateall.sh runs it on catalogues of growing size beside
// `vandrel-cli check` of the same files. Runs on the offscreen platform unless QT_QPA_PLATFORM
// says otherwise.

#include "editingworkflow.h"
#include "problemsmodel.h"
#include "prompter.h"
#include "unit1.h"
#include "windowbench.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <ctime>

#include <sys/resource.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: validateallcpu FILE\n", stderr);
        return 2;
    }
    FixedChoice prompter;
    prompter.file = QFile::decodeName(argv[1]);
    TForm1::Seams seams;
    seams.prompter = &prompter;
    seams.showError = [](const QString &text) {
        std::fprintf(stderr, "validateallcpu: %s\n", qPrintable(text));
    };
    TForm1 form(seams);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "validateallcpu: the window was not shown\n");
        return 2;
    }
    double start = processCpuMs();
    form.Load1()->trigger();
    settle(form);
    const double loadMs = processCpuMs() - start;
    const qsizetype count = form.workflow().items().count();
    if (count == 0) {
        std::fprintf(stderr, "validateallcpu: the catalogue did not load\n");
        return 2;
    }

    start = processCpuMs();
    QTest::mouseClick(form.ToolButton8(), Qt::LeftButton);
    QApplication::processEvents();
    const double validateMs = processCpuMs() - start;
    if (form.workflow().lastItemIndex() != count - 1) {
        std::fprintf(stderr, "validateallcpu: Valitate all did not reach the last item\n");
        return 2;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("items %lld  load %.0f ms CPU  validate all %.0f ms CPU  log lines %lld  "
                "process %.0f ms CPU  peak %ld MB\n",
                qint64(count), loadMs, validateMs, qint64(form.workflow().log().count()),
                processCpuMs(), usage.ru_maxrss / 1024);
    return 0;
}
