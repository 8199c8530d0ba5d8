// gencatalogue OUT [ITEMS] [--no-icons | --small | --real | --tiny]: writes a benchmark catalogue.
// --small makes many small items like a package index (default 60,000 of them); --real items like
// a real inventory, many keys each and some UTF-8 text (default 63,000, about 50 MB); --tiny
// items of two short lines, about 27 bytes each (default 10,000,000, 269 MB), written as they
// are made, so that no catalogue of them is held in memory.

#include "benchcatalogue.h"

#include <QCoreApplication>
#include <QStringList>

#include <QFile>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool plain = args.removeAll(QStringLiteral("--no-icons")) > 0;
    const bool small = args.removeAll(QStringLiteral("--small")) > 0;
    const bool real = args.removeAll(QStringLiteral("--real")) > 0;
    const bool tiny = args.removeAll(QStringLiteral("--tiny")) > 0;
    if (args.isEmpty() || int(plain) + int(small) + int(real) + int(tiny) > 1) {
        std::fputs("usage: gencatalogue OUT [ITEMS] [--no-icons | --small | --real | --tiny]\n",
                   stderr);
        return 2;
    }
    if (tiny) {
        const qsizetype count = args.size() > 1 ? args.at(1).toLongLong() : 10'000'000;
        QFile out(args.at(0));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "gencatalogue: %s\n", qPrintable(out.errorString()));
            return 2;
        }
        QByteArray chunk;
        for (qsizetype i = 0; i < count; ++i) {
            chunk +=
                "NAZEV: t" + QByteArray::number(i) + "\r\nTYP: " + char('a' + i % 26) + "\r\n\r\n";
            if (chunk.size() > (1 << 20) || i + 1 == count) {
                if (out.write(chunk) != chunk.size()) {
                    std::fprintf(stderr, "gencatalogue: %s\n", qPrintable(out.errorString()));
                    return 2;
                }
                chunk.clear();
            }
        }
        return out.flush() ? 0 : 2;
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
