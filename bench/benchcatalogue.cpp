#include "benchcatalogue.h"

#include "cataloguewriter.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

const char *const kTypes[] = {"Server", "Web", "Mail", "Printer", "Share", "Database", "Router"};
const char *const kWords[] = {"sitovy", "server",  "pro",     "oddeleni", "uctarna", "tiskarna",
                              "zaloha", "denni",   "pristup", "pouze",    "z",       "vnitrni",
                              "site",   "kontakt", "spravce", "budova",   "patro",   "mistnost"};

QByteArray words(QRandomGenerator &rng, int minLen, int maxLen) {
    const int target = minLen + int(rng.bounded(maxLen - minLen + 1));
    QByteArray out;
    out.reserve(target + 16);
    while (out.size() < target) {
        if (!out.isEmpty())
            out.append(' ');
        out.append(kWords[rng.bounded(int(std::size(kWords)))]);
    }
    return out;
}

QByteArray base64(QRandomGenerator &rng, int length) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        out[i] = alphabet[rng.bounded(64)];
    return out;
}

} // namespace

namespace BenchCatalogue {

ItemList make(qsizetype itemCount, bool withIcons, quint32 seed) {
    QRandomGenerator rng(seed);
    ItemList items;
    items.reserve(itemCount);
    for (qsizetype i = 0; i < itemCount; ++i) {
        const QByteArray name = "Zdroj " + QByteArray::number(i) + ' ' + words(rng, 8, 30);
        const QByteArray host = "host" + QByteArray::number(i) + ".firma.cz";
        QList<QByteArray> lines;
        lines << "TYP=" + QByteArray(kTypes[rng.bounded(int(std::size(kTypes)))]) << "NAZEV=" + name
              << "POPIS=" + words(rng, 150, 300)
              << "URL=http://" + host + "/" + words(rng, 5, 20).replace(' ', '/')
              << "URLIP=10." + QByteArray::number(rng.bounded(256)) + '.' +
                     QByteArray::number(rng.bounded(256)) + '.' +
                     QByteArray::number(rng.bounded(256)) + ":8080"
              << "URLINET=https://www.firma.cz/" + QByteArray::number(i)
              << "OBLAST=10." + QByteArray::number(rng.bounded(256)) + ".0.0/16"
              << "TIMESTAMP=" + QByteArray::number(1104580800 + i) + " 12:00:00 1.1.2005"
              << "KONTAKT=" + words(rng, 10, 40) << "IDPOLOZKY=" + QByteArray::number(100000 + i);
        if (withIcons && rng.bounded(100) < 30) {
            const int icons = 1 + int(rng.bounded(2));
            for (int k = 0; k < icons; ++k)
                lines << "ICON=BASE64=" + base64(rng, 300 + int(rng.bounded(2701)));
        }
        items.append(name, ItemRecord::fromLines(lines));
    }
    return items;
}

QString ensureFile(const QString &path, qsizetype itemCount, bool withIcons) {
    if (!QFileInfo::exists(path))
        WriteCatalogue(path, make(itemCount, withIcons));
    return path;
}

QString dataDir() {
    const QString env = qEnvironmentVariable("VANDREL_BENCH_DIR");
    if (!env.isEmpty())
        return env;
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir())
        return QStringLiteral("/dev/shm");
    return QDir::tempPath();
}

} // namespace BenchCatalogue
