// The window: from construction to shown, and Load of the 100,000-item catalogue through the
// window until the list shows the entries and events are handled again, beside the workflow's
// Load alone. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "benchcatalogue.h"
#include "editingworkflow.h"
#include "prompter.h"
#include "unit1.h"

#include <QApplication>
#include <QListView>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

class FixedChoice : public Prompter {
public:
    QString file;
    Answer ask(const QString &) override { return Answer::Yes; }
    std::optional<QString> chooseOpenFile(const QString &) override { return file; }
    std::optional<QString> chooseSaveFile(const QString &) override { return file; }
    std::optional<QString> choosePng() override { return std::nullopt; }
};

QString catalogue() {
    return BenchCatalogue::ensureFile(
        BenchCatalogue::dataDir() + QStringLiteral("/vandrel-bench-100k-icons.txt"), 100000, true);
}

void BM_WindowShown(benchmark::State &state) {
    for (auto _ : state) {
        TForm1 form;
        form.show();
        benchmark::DoNotOptimize(QTest::qWaitForWindowExposed(&form));
        state.PauseTiming();
        form.hide();
        state.ResumeTiming();
    }
}

void BM_WorkflowLoad(benchmark::State &state) {
    FixedChoice prompter;
    prompter.file = catalogue();
    EditingWorkflow workflow(prompter);
    for (auto _ : state)
        workflow.load();
    state.counters["items"] = double(workflow.items().count());
}

void BM_WindowLoad(benchmark::State &state) {
    FixedChoice prompter;
    prompter.file = catalogue();
    TForm1::Seams seams;
    seams.prompter = &prompter;
    TForm1 form(seams);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        state.SkipWithError("the window was not shown");
    for (auto _ : state) {
        form.Load1->trigger();
        // The list shows its entries and the window takes input again.
        QApplication::processEvents();
        form.list->repaint();
        QApplication::processEvents();
    }
    state.counters["rows"] = double(form.list->model()->rowCount());
}

} // namespace

BENCHMARK(BM_WindowShown)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly();
BENCHMARK(BM_WorkflowLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WindowLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
