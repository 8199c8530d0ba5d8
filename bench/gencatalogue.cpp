// gencatalogue OUT [ITEMS] [--no-icons | --small | --real]: writes a benchmark catalogue. --small
// makes many small items like a package index (default 60,000 of them); --real items like a real
// inventory, many keys each and some UTF-8 text (default 63,000, about 50 MB).

#include "benchcatalogue.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool plain = args.removeAll(QStringLiteral("--no-icons")) > 0;
    const bool small = args.removeAll(QStringLiteral("--small")) > 0;
    const bool real = args.removeAll(QStringLiteral("--real")) > 0;
    if (args.isEmpty() || int(plain) + int(small) + int(real) > 1) {
        std::fputs("usage: gencatalogue OUT [ITEMS] [--no-icons | --small | --real]\n", stderr);
        return 2;
    }
    const qsizetype count = args.size() > 1 ? args.at(1).toLongLong()
                            : small         ? 60000
                            : real          ? 63000
                                            : 100000;
    BenchCatalogue::save(args.at(0), small  ? BenchCatalogue::makeSmall(count)
                                     : real ? BenchCatalogue::makeReal(count)
                                            : BenchCatalogue::make(count, !plain));
    return 0;
}
