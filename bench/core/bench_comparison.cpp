// Compare with file on disk on the 100,000-item catalogue with icons: the read of the file, the
// comparison against a catalogue in memory with 100 scattered changes, and both together (what
// opening the comparison costs), beside the read alone as the floor.

#include "benchcatalogue.h"
#include "cataloguecomparison.h"
#include "cataloguereader.h"
#include "itemlist.h"
#include "messagelog.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kItems = 100000;
constexpr int kChanges = 100;

QString catalogueFile() {
    return BenchCatalogue::ensureFile(
        BenchCatalogue::dataDir() + QStringLiteral("/vandrel-bench-100k-icons.txt"), kItems, true);
}

ItemList readFile(const QString &path) {
    ItemList items;
    MessageLog log;
    ReadCatalogue(path, items, log);
    return items;
}

// The catalogue with kChanges edits spread evenly: a third changed values, a third inserted
// items, a third deleted ones.
ItemList edited(const ItemList &original) {
    ItemList out;
    const qsizetype step = original.count() / kChanges;
    for (qsizetype i = 0; i < original.count(); ++i) {
        const qsizetype edit = i % step == step / 2 ? (i / step) % 3 : -1;
        if (edit == 2)
            continue; // deleted
        if (edit == 1)
            out.append("Inserted", ItemRecord::fromLines({"TYP=Server", "NAZEV=Inserted"}));
        ItemRecord record = original.record(i);
        if (edit == 0)
            record.append("POPIS=changed");
        out.append(original.name(i), record);
    }
    return out;
}

void BM_ReadFloor(benchmark::State &state) {
    const QString path = catalogueFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(readFile(path).count());
}

void BM_Compare(benchmark::State &state) {
    const ItemList onDisk = readFile(catalogueFile());
    const ItemList current = edited(onDisk);
    for (auto _ : state) {
        const CatalogueComparison comparison(onDisk, current);
        benchmark::DoNotOptimize(comparison.entries().size());
    }
}

void BM_ReadAndCompare(benchmark::State &state) {
    const QString path = catalogueFile();
    const ItemList current = edited(readFile(path));
    for (auto _ : state) {
        const CatalogueComparison comparison(readFile(path), current);
        if (comparison.added() + comparison.removed() + comparison.changed() != kChanges)
            state.SkipWithError("the comparison did not find the 100 changes");
        benchmark::DoNotOptimize(comparison.entries().size());
    }
}

BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndCompare)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
