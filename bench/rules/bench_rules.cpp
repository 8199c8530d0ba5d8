// ValidateGrid over the rows of 100,000 realistic items (about 10 to 12 rows each), as a record
// and as the grid's list of lines, with one reused log as "Valitate all" and "vandrel-cli check"
// use it. The counter "rows" is rows per second.

#include "benchcatalogue.h"
#include "itemlist.h"
#include "messagelog.h"
#include "validation.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kItems = 100000;

const ItemList &catalogue() {
    static const ItemList items = BenchCatalogue::make(kItems, true);
    return items;
}

qsizetype rowCount(const ItemList &items) {
    qsizetype rows = 0;
    for (qsizetype i = 0; i < items.count(); ++i)
        rows += items.record(i).count();
    return rows;
}

void setRows(benchmark::State &state, qsizetype rows) {
    state.counters["rows"] =
        benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ValidateGridRecord(benchmark::State &state) {
    const ItemList &items = catalogue();
    MessageLog log;
    for (auto _ : state) {
        qsizetype passed = 0;
        for (qsizetype i = 0; i < items.count(); ++i) {
            log.clear();
            passed += ValidateGrid(items.record(i), log);
        }
        benchmark::DoNotOptimize(passed);
    }
    setRows(state, rowCount(items));
}

void BM_ValidateGridRows(benchmark::State &state) {
    const ItemList &items = catalogue();
    QList<QList<QByteArray>> grids;
    grids.reserve(items.count());
    for (qsizetype i = 0; i < items.count(); ++i)
        grids.append(items.record(i).lines());
    MessageLog log;
    for (auto _ : state) {
        qsizetype passed = 0;
        for (const QList<QByteArray> &rows : grids) {
            log.clear();
            passed += ValidateGrid(rows, log);
        }
        benchmark::DoNotOptimize(passed);
    }
    setRows(state, rowCount(items));
}

} // namespace

BENCHMARK(BM_ValidateGridRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateGridRows)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
