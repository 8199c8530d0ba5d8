// readpeak FILE [--floor] [--quiet | --print]: reads FILE with ReadCatalogue (or, with --floor,
// with one read() of the whole file and a memchr line split) and prints the time and the peak
// resident memory against the file's size. Run in its own process so nothing else counts. Times
// are CPU time (user + system) of the read, which other work on a shared machine disturbs little;
// the wall-clock time is printed beside it, and the CPU time of freeing the catalogue afterwards.
// --quiet prints only "CPU_MS PEAK_BYTES BASE_BYTES FILE_BYTES ITEMS WALL_MS FREE_MS" for scripts
// (bench/compare.sh). --print prints every entry instead (its name, its lines, an empty line) and
// the messages, the same text as `carefulreader --print`, to check that the yardstick reads alike.

#include "cataloguereader.h"
#include "itemlist.h"
#include "messagelog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long long peakBytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

// The floor: what any reader must at least do. Returns the line count.
long long readFloor(const QByteArray &path) {
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return -1;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    std::string buf(size_t(size), '\0');
    size_t got = 0;
    while (got < buf.size()) {
        const ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    long long lines = 0;
    const char *p = buf.data();
    const char *end = p + got;
    while (const void *lf = std::memchr(p, '\n', size_t(end - p))) {
        ++lines;
        p = static_cast<const char *>(lf) + 1;
    }
    return lines;
}

int printEntries(const QString &path) {
    ItemList items;
    MessageLog log;
    ReadCatalogue(path, items, log);
    QByteArray out;
    for (qsizetype i = 0; i < items.count(); ++i) {
        out.append(items.name(i)).append('\n');
        const ItemRecord &record = items.record(i);
        for (qsizetype k = 0; k < record.count(); ++k)
            out.append(record.lineView(k)).append('\n');
        out.append('\n');
        if (out.size() > (1 << 20)) {
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
            out.clear();
        }
    }
    for (qsizetype i = 0; i < log.count(); ++i)
        out.append(log.line(i)).append('\n');
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool floor = args.removeAll(QStringLiteral("--floor")) > 0;
    const bool quiet = args.removeAll(QStringLiteral("--quiet")) > 0;
    const bool print = args.removeAll(QStringLiteral("--print")) > 0;
    if (args.size() != 1 || (print && (floor || quiet))) {
        std::fputs("usage: readpeak FILE [--floor] [--quiet | --print]\n", stderr);
        return 2;
    }
    const QString path = args.first();
    if (print)
        return printEntries(path);
    const long long before = peakBytes();
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuMs();
    long long count = 0;
    double ms = 0;
    double wallMs = 0;
    double freeMs = 0;
    if (floor) {
        count = readFloor(QFile::encodeName(path));
        wallMs = double(timer.nsecsElapsed()) / 1e6;
        ms = cpuMs() - cpuBefore;
    } else {
        auto items = std::make_unique<ItemList>();
        MessageLog log;
        ReadCatalogue(path, *items, log);
        count = items->count();
        wallMs = double(timer.nsecsElapsed()) / 1e6;
        ms = cpuMs() - cpuBefore;
        items.reset();
        freeMs = cpuMs() - cpuBefore - ms;
    }
    const long long peak = peakBytes();
    const long long fileBytes = QFileInfo(path).size();
    if (quiet) {
        std::printf("%.1f %lld %lld %lld %lld %.1f %.1f\n", ms, peak, before, fileBytes, count,
                    wallMs, freeMs);
        return 0;
    }
    const double fileMb = double(fileBytes) / 1e6;
    std::printf("%s %lld, file %.1f MB, read %.0f ms CPU (%.0f ms wall), peak RSS %.1f MB (%.2f x "
                "file; %.1f MB "
                "before reading, %.2f x file for the read itself)\n",
                floor ? "lines" : "items", count, fileMb, ms, wallMs, double(peak) / 1e6,
                double(peak) / 1e6 / fileMb, double(before) / 1e6,
                double(peak - before) / 1e6 / fileMb);
    if (!floor)
        std::printf("freeing the catalogue afterwards: %.1f ms CPU\n", freeMs);
    return 0;
}
