// loadpeak_workflow FILE [views]: loads FILE through the editing workflow, with a shown list view
// on the item list model when "views" is given, and prints the time and the peak resident memory
// against the file's size. Run in its own process so nothing else counts; readpeak gives the
// reader's figures for the same file.

#include "editingworkflow.h"
#include "fixedchoice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListView>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>

namespace {

double peakMb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024 / 1e6;
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: loadpeak_workflow FILE [views]\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const bool views = argc > 2 && std::strcmp(argv[2], "views") == 0;

    FixedChoice prompter;
    prompter.file = path;
    prompter.answer = Prompter::Answer::No;
    EditingWorkflow workflow(prompter);
    std::unique_ptr<QListView> list;
    if (views) {
        list = std::make_unique<QListView>();
        list->setUniformItemSizes(true);
        list->setModel(&workflow.itemListModel());
        list->show();
        QCoreApplication::processEvents();
    }
    const double before = peakMb();
    QElapsedTimer timer;
    timer.start();
    workflow.load();
    QCoreApplication::processEvents();
    const qint64 ms = timer.elapsed();
    const double fileMb = double(QFileInfo(path).size()) / 1e6;
    const double peak = peakMb();
    std::printf("items %lld, file %.1f MB, load %lld ms%s, peak RSS %.1f MB (%.2f x file; %.1f MB "
                "before loading)\n",
                static_cast<long long>(workflow.items().count()), fileMb,
                static_cast<long long>(ms), views ? " with a list view" : "", peak, peak / fileMb,
                before);
    return 0;
}
