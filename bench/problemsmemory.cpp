// problemsmemory FILE: where the memory of a loaded catalogue goes, step by step, each figure the
// resident memory added (after malloc_trim(0)) against the file's size: the catalogue read into
// an ItemList, the problems check over it (ProblemsModel), the panel's sorted and filtered view
// of it (ProblemsProxyModel), and the find index (ItemFinder) after a search of every value.
// Prints the time the full check took too (wall and CPU). Run it in a process of its own per file.

#include "cataloguereader.h"
#include "itemfinder.h"
#include "itemlist.h"
#include "messagelog.h"
#include "problemsmodel.h"
#include "problemsproxymodel.h"
#include "processfigures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <unistd.h>

namespace {

// The resident memory after malloc_trim(0) has handed back what the allocator keeps free, in MB.
double trimmedMb() {
    malloc_trim(0);
    return residentMb();
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: problemsmemory FILE\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const double fileMb = double(QFileInfo(path).size()) / 1e6;
    double last = trimmedMb();
    const auto step = [&](const char *what) {
        const double now = trimmedMb();
        std::printf("  %-34s %8.1f MB  %5.2f x file\n", what, now - last, (now - last) / fileMb);
        last = now;
    };
    std::printf("file %.1f MB\n", fileMb);
    const double start = last;

    ItemList items;
    MessageLog log;
    ReadCatalogue(path, items, log);
    step("ItemList");

    ProblemsModel problems(items, QLocale::c());
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = processCpuMs();
    problems.itemsReset();
    problems.finishCheck();
    const qint64 checkMs = timer.elapsed();
    const double checkCpuMs = processCpuMs() - cpuStart;
    step("ProblemsModel");

    ProblemsProxyModel shown(problems);
    shown.sort(ProblemsModel::SeverityColumn);
    step("ProblemsProxyModel, sorted");

    ItemFinder finder(items);
    finder.setQuery(QStringLiteral("zzzz-not-there"), ItemFinder::Scope::All, false);
    finder.matches();
    step("ItemFinder after a search");

    std::printf(
        "  %-34s %8.1f MB  %5.2f x file\nitems %lld, full check %lld ms wall, %.0f ms CPU (%s)\n",
        "total", last - start, (last - start) / fileMb, static_cast<long long>(items.count()),
        static_cast<long long>(checkMs), checkCpuMs, qPrintable(problems.summary()));
    return 0;
}
