// One change across the 100,000 items of the catalogue with icons, in memory: the counts that the
// dialog's preview shows (as each key is typed), the new records that OK makes, and the items a
// regular expression selects; each for a key every item has, a key no item has (added to all)
// and a rename.

#include "benchcatalogue.h"
#include "bulkchange.h"
#include "itemlist.h"

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kItems = 100000;

const ItemList &catalogue() {
    static const ItemList items = BenchCatalogue::make(kItems, true);
    return items;
}

BulkChange changeOf(int which) {
    switch (which) {
    case 0:
        return BulkChange::setValue("TYP", "Server");
    case 1:
        return BulkChange::setValue("OWNER", "x");
    default:
        return BulkChange::renameKey("POPIS", "DESCRIPTION");
    }
}

void labelOf(benchmark::State &state, const BulkChange::Counts &counts) {
    state.SetLabel(std::to_string(counts.items) + " items, " + std::to_string(counts.lines) +
                   " lines");
}

void countAll(benchmark::State &state) {
    const ItemList &items = catalogue();
    const BulkChange change = changeOf(int(state.range(0)));
    BulkChange::Counts counts;
    for (auto _ : state)
        benchmark::DoNotOptimize(counts = change.countAll(items));
    labelOf(state, counts);
}
BENCHMARK(countAll)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void applyToAll(benchmark::State &state) {
    const ItemList &items = catalogue();
    const BulkChange change = changeOf(int(state.range(0)));
    BulkChange::Counts counts;
    for (auto _ : state) {
        const BulkChange::Outcome outcome = change.applyToAll(items);
        counts = outcome.counts;
        benchmark::DoNotOptimize(outcome.changes.constData());
    }
    labelOf(state, counts);
}
BENCHMARK(applyToAll)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void matching(benchmark::State &state) {
    const ItemList &items = catalogue();
    const QRegularExpression expression(QStringLiteral("m.il"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto where = state.range(0) == 0 ? BulkChange::Where::Names : BulkChange::Where::All;
    qsizetype found = 0;
    for (auto _ : state)
        found = BulkChange::matching(items, expression, where).size();
    state.SetLabel(std::to_string(found) + " items");
}
BENCHMARK(matching)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
