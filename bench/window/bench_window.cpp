// The window: from construction to shown, and Load of the 100,000-item catalogue through the
// window until the list shows the entries and events are handled again, beside the workflow's
// Load alone and the reader alone (goal: the window's Load within 1.3 times the reader).
// Valitate all over the same catalogue as the window's handler runs it, with its progress
// (goal: 1.5 s, and within 10 times `vandrel-cli check` of the same file, timed here too).
// Selecting the first and the last item with a click in the list (goal: both under 20 ms).
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "benchcatalogue.h"
#include "cataloguereader.h"
#include "editingworkflow.h"
#include "prompter.h"
#include "unit1.h"
#include "validateallprogress.h"
#include "windowbench.h"

#include <QApplication>
#include <QListView>
#include <QProcess>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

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
        form.Load1()->trigger();
        // The list shows its entries and the window takes input again.
        QApplication::processEvents();
        form.list()->repaint();
        QApplication::processEvents();
    }
    state.counters["rows"] = double(form.list()->model()->rowCount());
}

void BM_ReaderAlone(benchmark::State &state) {
    const QString path = catalogue();
    for (auto _ : state) {
        ItemList items;
        MessageLog log;
        ReadCatalogue(path, items, log);
        benchmark::DoNotOptimize(items.count());
    }
}

// A shown window with the catalogue loaded.
struct LoadedWindow {
    FixedChoice prompter;
    std::unique_ptr<TForm1> form;

    explicit LoadedWindow(benchmark::State &state) {
        prompter.file = catalogue();
        TForm1::Seams seams;
        seams.prompter = &prompter;
        form = std::make_unique<TForm1>(seams);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            state.SkipWithError("the window was not shown");
        form->Load1()->trigger();
        QApplication::processEvents();
    }
};

void BM_WindowValidateAll(benchmark::State &state) {
    LoadedWindow window(state);
    for (auto _ : state) {
        ValidateAllProgress progress(window.form.get());
        window.form->workflow().validateAll(progress.hook());
        QApplication::processEvents();
    }
    state.counters["log lines"] = double(window.form->workflow().log().count());
}

void BM_CliCheck(benchmark::State &state) {
    const QString cli =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/vandrel-cli");
    const QString path = catalogue();
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(cli, {QStringLiteral("check"), path});
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
            state.SkipWithError("vandrel-cli check did not run");
    }
}

// A click on the entry at row, shown first; coming each time from the entry at the other end.
void BM_WindowSelect(benchmark::State &state) {
    LoadedWindow window(state);
    QListView *list = window.form->list();
    const int count = list->model()->rowCount();
    const int row = state.range(0) == 0 ? 0 : count - 1;
    const int other = count - 1 - row;
    const auto click = [list](int at) {
        const QModelIndex index = list->model()->index(at, 0);
        list->scrollTo(index);
        QApplication::processEvents();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        QApplication::processEvents();
    };
    for (auto _ : state) {
        state.PauseTiming();
        click(other);
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QApplication::processEvents();
        state.ResumeTiming();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        QApplication::processEvents();
    }
    if (window.form->workflow().lastItemIndex() != row)
        state.SkipWithError("the click did not select the entry");
}

} // namespace

BENCHMARK(BM_WindowShown)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly();
BENCHMARK(BM_WorkflowLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WindowLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WindowValidateAll)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CliCheck)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WindowSelect)->ArgName("last")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
