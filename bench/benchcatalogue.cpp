/*
 * Builds seeded, repeatable benchmark catalogues and writes them to disk once. Each generator
 * draws every random value from one QRandomGenerator in a fixed order, assembles an item's
 * key=value lines, turns them into an ItemRecord and appends it to an ItemList under its display
 * name. ensureFile picks the generator by Kind and saves through CatalogueSaver only when the path
 * is absent, and dataDir chooses the directory. Adding, removing or reordering any draw changes
 * every later item for the same seed.
 */
#include "benchcatalogue.h"

#include "apperror.h"
#include "cataloguesaver.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <utility>

namespace {

const char *const kTypes[] = {"Server", "Web", "Mail", "Printer", "Share", "Database", "Router"};
const char *const kWords[] = {"sitovy", "server",  "pro",     "oddeleni", "uctarna", "tiskarna",
                              "zaloha", "denni",   "pristup", "pouze",    "z",       "vnitrni",
                              "site",   "kontakt", "spravce", "budova",   "patro",   "mistnost"};

// Picks a byte target in [minLen, maxLen], so maxLen must not be below minLen, then appends whole
// space-separated words until the target is reached. The last word can overshoot by up to eight
// bytes: with target 10 and 9 bytes so far, a space and "oddeleni" give 18.
QByteArray words(QRandomGenerator &rng, int minLen, int maxLen) {
    const int target = minLen + int(rng.bounded(maxLen - minLen + 1));
    QByteArray out;
    // The extra 16 bytes cover the last word's overshoot, so the array does not grow again.
    out.reserve(target + 16);
    while (out.size() < target) {
        if (!out.isEmpty())
            out.append(' ');
        out.append(kWords[rng.bounded(int(std::size(kWords)))]);
    }
    return out;
}

// Czech words in UTF-8, as files written on another system hold them.
const char *const kUtf8Words[] = {"s\xc3\xad\xc5\xa5ov\xc3\xbd",
                                  "\xc3\xba\xc4\x8dt\xc3\xa1rna",
                                  "tisk\xc3\xa1rna",
                                  "z\xc3\xa1loha",
                                  "p\xc5\x99\xc3\xadstup",
                                  "vnit\xc5\x99n\xc3\xad",
                                  "spr\xc3\xa1vce",
                                  "m\xc3\xadstnost",
                                  "d\xc3\xa1lkov\xc3\xbd",
                                  "\xc5\xbelut\xc3\xbd"};

// Words of which about a fifth are UTF-8.
QByteArray mixedWords(QRandomGenerator &rng, int minLen, int maxLen) {
    // Same loop as words, but the target counts bytes, so a multibyte UTF-8 word fills more of it
    // than its letters suggest.
    const int target = minLen + int(rng.bounded(maxLen - minLen + 1));
    QByteArray out;
    out.reserve(target + 16);
    while (out.size() < target) {
        if (!out.isEmpty())
            out.append(' ');
        // The ternary evaluates only one branch, so each word costs exactly two draws: the
        // one-in-five choice and the index.
        out.append(rng.bounded(5) == 0 ? kUtf8Words[rng.bounded(int(std::size(kUtf8Words)))]
                                       : kWords[rng.bounded(int(std::size(kWords)))]);
    }
    return out;
}

// Exactly length characters from the 64-symbol alphabet, with no padding, so length need not be a
// multiple of four.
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

// Every item gets the same ten keys in the same order. The index in the name, host, TIMESTAMP and
// IDPOLOZKY keeps those values distinct per item.
ItemList make(qsizetype itemCount, bool withIcons, quint32 seed) {
    QRandomGenerator rng(seed);
    ItemList items;
    items.reserve(itemCount);
    for (qsizetype i = 0; i < itemCount; ++i) {
        // The same bytes go into the NAZEV line below, so the list name and NAZEV agree.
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
        // With withIcons false the && skips the draw entirely, so the plain catalogue is not the
        // icon catalogue minus its icons: the two diverge from the first item on.
        if (withIcons && rng.bounded(100) < 30) {
            // One or two icons, each 300 to 3000 characters long (300 plus a draw from 0 to 2700).
            const int icons = 1 + int(rng.bounded(2));
            for (int k = 0; k < icons; ++k)
                lines << "ICON=BASE64=" + base64(rng, 300 + int(rng.bounded(2701)));
        }
        items.append(name, ItemRecord::fromLines(lines));
    }
    return items;
}

ItemList makeSmall(qsizetype itemCount, quint32 seed) {
    static const char *const kSections[] = {"utils", "libs", "net", "devel", "admin", "text"};
    static const char *const kArch[] = {"amd64", "all", "i386"};
    QRandomGenerator rng(seed);
    ItemList items;
    items.reserve(itemCount);
    // Captures rng by reference, so its draws interleave with the others in call order.
    auto hex = [&rng](int length) {
        static const char digits[] = "0123456789abcdef";
        QByteArray out(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            out[i] = digits[rng.bounded(16)];
        return out;
    };
    auto word = [&rng] { return QByteArray(kWords[rng.bounded(int(std::size(kWords)))]); };
    for (qsizetype i = 0; i < itemCount; ++i) {
        // The index suffix keeps package names distinct even though the word repeats.
        const QByteArray package = word() + '-' + QByteArray::number(i);
        // Draws of 3, 12 and 2 give "3.12-3": the last part is 1 plus the draw.
        const QByteArray version = QByteArray::number(rng.bounded(10)) + '.' +
                                   QByteArray::number(rng.bounded(30)) + '-' +
                                   QByteArray::number(1 + rng.bounded(5));
        QList<QByteArray> lines;
        lines << "TYP=Package"
              << "NAZEV=" + package << "VERZE=" + version
              << "ARCHITEKTURA=" + QByteArray(kArch[rng.bounded(int(std::size(kArch)))])
              << "VELIKOST=" + QByteArray::number(10 + rng.bounded(90000))
              << "SPRAVCE=" + word() + " " + word() + " <" + word() + "@firma.cz>"
              << "SEKCE=" + QByteArray(kSections[rng.bounded(int(std::size(kSections)))])
              << "PRIORITA=optional"
              << "POPIS=" + words(rng, 20, 60) << "URL=https://" + word() + ".firma.cz/" + package
              << "SOUBOR=pool/main/" + package.left(1) + '/' + package + '_' + version + ".deb"
              << "MD5=" + hex(32) << "SHA256=" + hex(64);
        // 2 to 12 further short lines: dependencies, tags, notes.
        const int extra = 2 + int(rng.bounded(11));
        // Each extra line is a dependency, a tag or a note, one third each on average.
        for (int k = 0; k < extra; ++k) {
            switch (rng.bounded(3)) {
            case 0:
                lines << "ZAVISLOST=" + word() + " (>= " + QByteArray::number(rng.bounded(9)) +
                             ".0)";
                break;
            case 1:
                lines << "TAG=" + word() + "::" + word();
                break;
            default:
                lines << "POZNAMKA=" + words(rng, 10, 40);
                break;
            }
        }
        items.append(package, ItemRecord::fromLines(lines));
    }
    return items;
}

ItemList makeReal(qsizetype itemCount, quint32 seed) {
    static const char *const kAttributes[] = {
        "UMISTENI",  "VLASTNIK", "TELEFON",    "EMAIL",    "OS",      "VERZE",
        "SERIOVE",   "INVENTAR", "MAC",        "DNS",      "BRANA",   "MASKA",
        "VLAN",      "PORT",     "PROTOKOL",   "POZNAMKA", "STAV",    "ZARUKA",
        "DODAVATEL", "CENA",     "POCET",      "SKUPINA",  "PRAVA",   "UCET",
        "ZALOHA",    "SLUZBA",   "CERTIFIKAT", "LICENCE",  "BUDOVA",  "PATRO",
        "MISTNOST",  "ODDELENI", "SPRAVCE",    "ZAKAZNIK", "SMLOUVA", "POZADAVEK"};
    constexpr int kAttributeCount = int(std::size(kAttributes));
    QRandomGenerator rng(seed);
    ItemList items;
    items.reserve(itemCount);
    // One permutation of attribute indices shared by all items and never reset: each item
    // reshuffles the slots it uses, starting from the previous item's order.
    int order[kAttributeCount];
    for (int k = 0; k < kAttributeCount; ++k)
        order[k] = k;
    for (qsizetype i = 0; i < itemCount; ++i) {
        const QByteArray name = "Zdroj " + QByteArray::number(i) + ' ' + mixedWords(rng, 8, 24);
        QList<QByteArray> lines;
        lines << "TYP=" + QByteArray(kTypes[rng.bounded(int(std::size(kTypes)))]) << "NAZEV=" + name
              << "POPIS=" + mixedWords(rng, 30, 140)
              << "URL=http://host" + QByteArray::number(i) + ".firma.cz/"
              << "URLIP=10." + QByteArray::number(rng.bounded(256)) + '.' +
                     QByteArray::number(rng.bounded(256)) + '.' +
                     QByteArray::number(rng.bounded(256))
              << "OBLAST=10." + QByteArray::number(rng.bounded(256)) + ".0.0/16"
              << "TIMESTAMP=" + QByteArray::number(1104580800 + i) + " 12:00:00 1.1.2005"
              << "KONTAKT=" + mixedWords(rng, 8, 30)
              << "IDPOLOZKY=" + QByteArray::number(100000 + i);
        // 14 to 34 distinct attributes in a random order; one item in 50 repeats one of them.
        const int extra = 14 + int(rng.bounded(21));
        for (int k = 0; k < extra; ++k) {
            // Partial Fisher–Yates: slot k takes a random index from k to 35. extra is at most 34,
            // so the picked index stays inside the array and keys within an item stay distinct.
            std::swap(order[k], order[k + int(rng.bounded(kAttributeCount - k))]);
            const QByteArray key = kAttributes[order[k]];
            // About a third of attribute values are numbers from 0 to 99999; the rest are words.
            if (rng.bounded(3) == 0)
                lines << key + '=' + QByteArray::number(rng.bounded(100000));
            else
                lines << key + '=' + mixedWords(rng, 3, 24);
        }
        // order[0] was always used above, because extra is at least 14, so this line repeats a key
        // already in the item.
        if (rng.bounded(50) == 0)
            lines << QByteArray(kAttributes[order[0]]) + "=" + mixedWords(rng, 3, 12);
        items.append(name, ItemRecord::fromLines(lines));
    }
    return items;
}

// Only NeedsInPlace turns into AppError, carrying CatalogueSaver's no-backup text; every other
// result returns silently.
void save(const QString &path, const ItemList &items) {
    if (CatalogueSaver(path).save(items) == CatalogueSaver::Result::NeedsInPlace)
        throw AppError(CatalogueSaver::noBackupText(path));
}

QString ensureFile(const QString &path, qsizetype itemCount, bool withIcons) {
    return ensureFile(path, itemCount, withIcons ? Kind::Icons : Kind::Plain);
}

// Only existence is checked: a file left by an earlier run with another count or kind is reused as
// is, and itemCount then has no effect. Generation uses the default seed 1.
QString ensureFile(const QString &path, qsizetype itemCount, Kind kind) {
    if (!QFileInfo::exists(path))
        save(path, kind == Kind::Small  ? makeSmall(itemCount)
                   : kind == Kind::Real ? makeReal(itemCount)
                                        : make(itemCount, kind == Kind::Icons));
    return path;
}

// A non-empty VANDREL_BENCH_DIR wins; /dev/shm is used only when it is a directory.
QString dataDir() {
    const QString env = qEnvironmentVariable("VANDREL_BENCH_DIR");
    if (!env.isEmpty())
        return env;
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir())
        return QStringLiteral("/dev/shm");
    return QDir::tempPath();
}

} // namespace BenchCatalogue
