// readpeak FILE: reads FILE with ReadCatalogue and prints the peak resident memory against the
// file's size. Run in its own process so nothing else counts.

#include "cataloguereader.h"
#include "itemlist.h"
#include "messagelog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: readpeak FILE\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();
    ItemList items;
    MessageLog log;
    ReadCatalogue(path, items, log);
    const qint64 ms = timer.elapsed();
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    const double fileMb = double(QFileInfo(path).size()) / 1e6;
    const double peakMb = double(after.ru_maxrss) * 1024 / 1e6;
    std::printf("items %lld, file %.1f MB, read %lld ms, peak RSS %.1f MB (%.2f x file; %.1f MB "
                "before reading)\n",
                static_cast<long long>(items.count()), fileMb, static_cast<long long>(ms), peakMb,
                peakMb / fileMb, double(before.ru_maxrss) * 1024 / 1e6);
    return 0;
}
