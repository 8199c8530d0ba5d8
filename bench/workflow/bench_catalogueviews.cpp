// The views over the whole catalogue on the 100,000-item catalogue with icons:
// - the full problems check (reading included) beside `vandrel-cli check` on the same file (the
//   program itself, and the same reading and validation in this process), and both again over
//   the catalogue already in memory;
// - the update of the problems after a Save item of one item, with the problems panel shown;
// - a find over all names, keys and values, plain and as a regular expression.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "benchcatalogue.h"
#include "cataloguereader.h"
#include "itemfinder.h"
#include "itemlist.h"
#include "messagelog.h"
#include "problemsmodel.h"
#include "problemspanel.h"
#include "validation.h"

#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

QString catalogueFile() {
    return BenchCatalogue::ensureFile(
        BenchCatalogue::dataDir() + QStringLiteral("/vandrel-bench-100k-icons.txt"), 100000, true);
}

// The catalogue read once for the benchmarks that start from memory.
const ItemList &loaded() {
    static const ItemList items = [] {
        ItemList list;
        MessageLog log;
        ReadCatalogue(catalogueFile(), list, log);
        return list;
    }();
    return items;
}

void BM_CliCheckProgram(benchmark::State &state) {
    const QString path = catalogueFile();
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral(VANDREL_CLI), {QStringLiteral("check"), path});
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
            state.SkipWithError("vandrel-cli check did not finish");
            return;
        }
    }
}

// What check does, without printing: read, then validate every item into a log.
void BM_CheckLikeCli(benchmark::State &state) {
    const QString path = catalogueFile();
    for (auto _ : state) {
        ItemList items;
        MessageLog log;
        ReadCatalogue(path, items, log);
        MessageLog itemLog;
        bool clean = true;
        for (qsizetype i = 0; i < items.count(); ++i) {
            itemLog.clear();
            clean = ValidateGrid(items.record(i), itemLog) && clean;
        }
        benchmark::DoNotOptimize(clean);
    }
}

void BM_FullProblemsCheck(benchmark::State &state) {
    const QString path = catalogueFile();
    for (auto _ : state) {
        ItemList items;
        MessageLog log;
        ReadCatalogue(path, items, log);
        ProblemsModel model(items);
        model.setReaderMessages(log.lines());
        model.itemsReset();
        model.finishCheck();
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void BM_ValidateLoaded(benchmark::State &state) {
    const ItemList &items = loaded();
    for (auto _ : state) {
        MessageLog itemLog;
        bool clean = true;
        for (qsizetype i = 0; i < items.count(); ++i) {
            itemLog.clear();
            clean = ValidateGrid(items.record(i), itemLog) && clean;
        }
        benchmark::DoNotOptimize(clean);
    }
}

void BM_ProblemsCheckLoaded(benchmark::State &state) {
    const ItemList &items = loaded();
    for (auto _ : state) {
        ProblemsModel model(items);
        model.itemsReset();
        model.finishCheck();
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// One item checked again, as after its Save item, with the panel showing the problems. The item
// alternates between two names, one of them another item's, so that the duplicate warnings of
// two items come and go each time.
void BM_UpdateAfterSave(benchmark::State &state) {
    ItemList items = loaded();
    ProblemsModel model(items);
    model.itemsReset();
    model.finishCheck();
    ProblemsPanel panel(model);
    panel.resize(800, 300);
    panel.show();
    const qsizetype index = state.range(0) ? items.count() / 2 : 0;
    const ItemRecord original = items.record(index);
    QList<QByteArray> renamed = original.lines();
    for (QByteArray &line : renamed) {
        if (line.startsWith("NAZEV="))
            line = "NAZEV=" + items.name(index + 1);
    }
    const ItemRecord other = ItemRecord::fromLines(renamed);
    bool flip = false;
    for (auto _ : state) {
        // The model follows the list: the change reaches it once, as a Save item's does.
        items.setRecord(index, flip ? original : other);
        flip = !flip;
        // The view's layout after the change, which it puts off until the events are handled.
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = model.rowCount();
}

void BM_FindAllValues(benchmark::State &state) {
    const ItemList &items = loaded();
    const bool regex = state.range(0);
    ItemFinder finder(items);
    for (auto _ : state) {
        finder.setQuery(regex ? QStringLiteral("firma\\.cz/99999$")
                              : QStringLiteral("FIRMA.CZ/99999"),
                        ItemFinder::Scope::All, regex);
        benchmark::DoNotOptimize(finder.matches().size());
    }
    state.counters["matches"] = double(finder.matches().size());
}

} // namespace

BENCHMARK(BM_CliCheckProgram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckLikeCli)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullProblemsCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateLoaded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProblemsCheckLoaded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateAfterSave)->ArgName("middle")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindAllValues)->ArgName("regex")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
