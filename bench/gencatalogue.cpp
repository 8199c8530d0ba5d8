// gencatalogue OUT [ITEMS] [--no-icons]: writes a benchmark catalogue.

#include "benchcatalogue.h"
#include "cataloguewriter.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool icons = !args.removeAll(QStringLiteral("--no-icons"));
    if (args.isEmpty()) {
        std::fputs("usage: gencatalogue OUT [ITEMS] [--no-icons]\n", stderr);
        return 2;
    }
    const qsizetype count = args.size() > 1 ? args.at(1).toLongLong() : 100000;
    WriteCatalogue(args.at(0), BenchCatalogue::make(count, icons));
    return 0;
}
