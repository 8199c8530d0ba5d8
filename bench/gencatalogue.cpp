// gencatalogue OUT [ITEMS] [--no-icons | --small]: writes a benchmark catalogue. --small makes
// many small items like a package index (default 60,000 of them).

#include "benchcatalogue.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool plain = args.removeAll(QStringLiteral("--no-icons")) > 0;
    const bool small = args.removeAll(QStringLiteral("--small")) > 0;
    if (args.isEmpty() || (plain && small)) {
        std::fputs("usage: gencatalogue OUT [ITEMS] [--no-icons | --small]\n", stderr);
        return 2;
    }
    const qsizetype count = args.size() > 1 ? args.at(1).toLongLong() : small ? 60000 : 100000;
    BenchCatalogue::save(args.at(0), small ? BenchCatalogue::makeSmall(count)
                                           : BenchCatalogue::make(count, !plain));
    return 0;
}
