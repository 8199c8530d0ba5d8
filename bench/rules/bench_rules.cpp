// ValidateGrid over the rows of 100,000 realistic items (about 10 to 12 rows each), as a record
// and as the grid's list of lines, with one reused log as "Valitate all" and "vandrel-cli check"
// use it. The counter "rows" is rows per second.
//
// The exports as CSV and JSON of the same catalogue to a device that takes every byte; the counter
// "bytes" is bytes written per second.
//
// The language file with many sections (goal: 100,000 sections, about 1.5 MB, under 0.2 s), each
// name once and each repeated in another case, which the later one then replaces.

#include "benchcatalogue.h"
#include "catalogueexport.h"
#include "itemlist.h"
#include "languagefile.h"
#include "messagelog.h"
#include "validation.h"
#include "valuesources.h"

#include <QIODevice>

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

// Takes every byte and keeps none, so that the export alone is measured.
class NullDevice : public QIODevice {
public:
    NullDevice() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    qint64 bytes = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override {
        bytes += len;
        return len;
    }
};

void BM_Export(benchmark::State &state) {
    const ItemList &items = catalogue();
    const bool csv = state.range(0) != 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        NullDevice device;
        if (csv)
            CatalogueExport::writeCsv(device, items);
        else
            CatalogueExport::writeJson(device, items);
        bytes = device.bytes;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// sections sections "[Section n]" with two entries each; with repeats, every second section
// header names an earlier one in upper case.
QByteArray languageText(qsizetype sections, bool repeats) {
    QByteArray text = "[Types]\nServer=1\nMail=2\n";
    for (qsizetype i = 0; i < sections; ++i) {
        const qsizetype n = repeats && i % 2 == 1 ? i - 1 : i;
        text += (repeats && i % 2 == 1 ? "[SECTION " : "[Section ") + QByteArray::number(n) +
                "]\nName=Value\nOther = 2\n";
    }
    return text;
}

void BM_LanguageFileSections(benchmark::State &state) {
    const QByteArray text = languageText(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        const LanguageFile file = LanguageFile::parse(text);
        benchmark::DoNotOptimize(TypePickList(file).size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

} // namespace

BENCHMARK(BM_ValidateGridRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateGridRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)->ArgName("csv")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LanguageFileSections)
    ->ArgNames({"sections", "repeats"})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
