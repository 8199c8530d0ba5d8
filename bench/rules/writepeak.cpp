// writepeak FILE catalogue|csv|json [OUT]: reads FILE with ReadCatalogue, then writes it to OUT
// (default /dev/null) as the editor saves it (WriteCatalogue) or as the CSV or JSON export, and
// prints the memory the writing added on top of what the read catalogue holds: the peak resident
// memory of the read, the resident memory once read, the peak while writing (the kernel's peak
// is reset in between) and the difference. Run in its own process so nothing else counts.

#include "catalogueexport.h"
#include "cataloguereader.h"
#include "cataloguewriter.h"
#include "itemlist.h"
#include "messagelog.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), -1 when missing.
long long statusKb(const char *field) {
    FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long long kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            kb = std::atoll(line + n + 1);
    }
    std::fclose(status);
    return kb;
}

// Resets the kernel's peak resident memory to the current one.
bool resetPeak() {
    FILE *refs = std::fopen("/proc/self/clear_refs", "w");
    if (refs == nullptr)
        return false;
    const bool done = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && done;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString form = args.value(2);
    if (args.size() < 3 || args.size() > 4 ||
        (form != QLatin1String("catalogue") && form != QLatin1String("csv") &&
         form != QLatin1String("json"))) {
        std::fputs("usage: writepeak FILE catalogue|csv|json [OUT]\n", stderr);
        return 2;
    }
    ItemList items;
    MessageLog log;
    ReadCatalogue(args.at(1), items, log);
    const long long readPeak = statusKb("VmHWM");
    const long long held = statusKb("VmRSS");
    if (!resetPeak()) {
        std::fputs("writepeak: the peak memory cannot be reset here\n", stderr);
        return 2;
    }
    QFile out(args.value(3, QStringLiteral("/dev/null")));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        std::fprintf(stderr, "writepeak: %s\n", qPrintable(out.errorString()));
        return 2;
    }
    if (form == QLatin1String("catalogue"))
        WriteCatalogue(out, items);
    else if (form == QLatin1String("csv"))
        CatalogueExport::writeCsv(out, items);
    else
        CatalogueExport::writeJson(out, items);
    const long long writePeak = statusKb("VmHWM");
    std::printf("items %lld  read peak %lld MB  held %lld MB  writing peak %lld MB  "
                "added by writing %lld MB\n",
                qint64(items.count()), readPeak / 1024, held / 1024, writePeak / 1024,
                (writePeak - held) / 1024);
    return 0;
}
