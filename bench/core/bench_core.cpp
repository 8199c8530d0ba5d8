// Reader and writer throughput beside the floor of one read() of the whole file plus a memchr line
// split, on three catalogues (the benchmark argument): 1 = 100,000 items with icons, 0 = the same
// without icons, 2 = 60,000 small items like a package index. Files are made on first use in
// BenchCatalogue::dataDir().

#include "benchcatalogue.h"
#include "cataloguereader.h"
#include "cataloguewriter.h"
#include "itemlist.h"
#include "messagelog.h"

#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qsizetype kItems = 100000;
constexpr qsizetype kSmallItems = 60000;

QString catalogueFile(int64_t kind) {
    const QString dir = BenchCatalogue::dataDir();
    if (kind == 2)
        return BenchCatalogue::ensureFile(dir + QStringLiteral("/vandrel-bench-60k-small.txt"),
                                          kSmallItems, BenchCatalogue::Kind::Small);
    const QString name = kind == 1 ? QStringLiteral("/vandrel-bench-100k-icons.txt")
                                   : QStringLiteral("/vandrel-bench-100k-plain.txt");
    return BenchCatalogue::ensureFile(dir + name, kItems, kind == 1);
}

void setBytes(benchmark::State &state, const QString &path) {
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
}

void BM_ReadFloor(benchmark::State &state) {
    const QString path = catalogueFile(state.range(0));
    const QByteArray native = QFile::encodeName(path);
    for (auto _ : state) {
        const int fd = ::open(native.constData(), O_RDONLY);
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
        size_t lines = 0;
        const char *p = buf.data();
        const char *end = p + got;
        while (const void *lf = std::memchr(p, '\n', size_t(end - p))) {
            ++lines;
            p = static_cast<const char *>(lf) + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    setBytes(state, path);
}

void BM_ReadCatalogue(benchmark::State &state) {
    const QString path = catalogueFile(state.range(0));
    for (auto _ : state) {
        ItemList items;
        MessageLog log;
        ReadCatalogue(path, items, log);
        benchmark::DoNotOptimize(items.count());
    }
    setBytes(state, path);
}

// WriteCatalogue onto a plain file on tmpfs: what the writer costs, without the final flush.
void BM_WriteCatalogue(benchmark::State &state) {
    const QString in = catalogueFile(state.range(0));
    ItemList items;
    MessageLog log;
    ReadCatalogue(in, items, log);
    const QString out = BenchCatalogue::dataDir() + QStringLiteral("/vandrel-bench-write.txt");
    for (auto _ : state) {
        QFile file(out);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        WriteCatalogue(file, items);
    }
    setBytes(state, out);
    QFile::remove(out);
}

// The whole save: temporary file, writing, flush to disk and the rename over the target.
void BM_SaveCatalogue(benchmark::State &state) {
    const QString in = catalogueFile(state.range(0));
    ItemList items;
    MessageLog log;
    ReadCatalogue(in, items, log);
    const QString out = BenchCatalogue::dataDir() + QStringLiteral("/vandrel-bench-save.txt");
    for (auto _ : state)
        BenchCatalogue::save(out, items);
    setBytes(state, out);
    QFile::remove(out);
}

} // namespace

BENCHMARK(BM_ReadFloor)->ArgName("kind")->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCatalogue)->ArgName("kind")->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCatalogue)
    ->ArgName("kind")
    ->Arg(1)
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCatalogue)->ArgName("kind")->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
