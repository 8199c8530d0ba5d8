// The history on the 100,000-item catalogue (no icons), with a shown list view and the problems
// model following the list as the window has them (Arg views=1) or with neither (views=0):
// - an Undo and a Redo of Delete, and of Save item (goal: each under 5 ms);
// - the change of one key in all items as one step (the new records worked out as the Change
//   items dialog does, then applied), and an Undo and a Redo of it (goal: each under 1 s);
// - the heap that 100 steps of Save item and Delete hold, against the heap of the catalogue
//   itself (goal: under 5 %), from glibc's mallinfo2() (counters history_pct and the sizes).
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "benchcatalogue.h"
#include "bulkchange.h"
#include "editingworkflow.h"
#include "fixedchoice.h"
#include "problemsmodel.h"

#include <QApplication>
#include <QListView>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

// Chooses the benchmark file and answers every question Yes (Delete's).
struct Editor {
    FixedChoice prompter;
    EditingWorkflow workflow{prompter};
    std::unique_ptr<QListView> list;
    std::unique_ptr<ProblemsModel> problems;

    explicit Editor(bool views) {
        if (views) {
            list = std::make_unique<QListView>();
            list->setUniformItemSizes(true);
            list->setModel(&workflow.itemListModel());
            list->show();
        }
        prompter.file = BenchCatalogue::ensureFile(
            BenchCatalogue::dataDir() + QStringLiteral("/vandrel-bench-100k.txt"), 100000, false);
        workflow.load();
        if (views) {
            problems = std::make_unique<ProblemsModel>(workflow.items(), QLocale::c());
            problems->follow(workflow);
            problems->finishCheck();
        }
        QCoreApplication::processEvents();
    }

    void select(qsizetype index) {
        workflow.setListSelection(index);
        workflow.selectItem();
    }
    // Changes the value of the item's second line and stores it.
    void saveChanged(qsizetype index, int round) {
        select(index);
        GridRows &rows = workflow.rows();
        rows.setData(rows.index(1, GridRows::ValueColumn), QStringLiteral("Changed %1").arg(round));
        workflow.saveItem();
    }
};

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void undoRedo(benchmark::State &state, Editor &editor) {
    for (auto _ : state) {
        editor.workflow.undo();
        editor.workflow.redo();
    }
    // Each iteration is one Undo and one Redo.
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_UndoRedoDelete(benchmark::State &state) {
    Editor editor(state.range(0) != 0);
    editor.select(50000);
    editor.workflow.deleteItem();
    undoRedo(state, editor);
}

void BM_UndoRedoSaveItem(benchmark::State &state) {
    Editor editor(state.range(0) != 0);
    editor.saveChanged(50000, 0);
    undoRedo(state, editor);
}

// Each iteration sets POPIS in every item (alternating values, so that every record changes)
// and applies it as one step.
void BM_BulkChange(benchmark::State &state) {
    Editor editor(state.range(0) != 0);
    int round = 0;
    for (auto _ : state) {
        const BulkChange change = BulkChange::setValue(
            "POPIS", round++ % 2 == 0 ? QByteArrayLiteral("bulk a") : QByteArrayLiteral("bulk b"));
        BulkChange::Outcome outcome = change.applyToAll(editor.workflow.items());
        editor.workflow.changeRecords(QStringLiteral("Change items"), std::move(outcome.changes));
    }
    state.SetItemsProcessed(state.iterations() * editor.workflow.items().count());
}

void BM_UndoRedoBulkChange(benchmark::State &state) {
    Editor editor(state.range(0) != 0);
    BulkChange::Outcome outcome =
        BulkChange::setValue("POPIS", "bulk").applyToAll(editor.workflow.items());
    editor.workflow.changeRecords(QStringLiteral("Change items"), std::move(outcome.changes));
    undoRedo(state, editor);
}

void BM_HistoryMemory(benchmark::State &state) {
    for (auto _ : state) {
        const size_t start = heapInUse();
        auto editor = std::make_unique<Editor>(false);
        const size_t loaded = heapInUse();
        for (int step = 0; step < 100; ++step) {
            const qsizetype index = qsizetype(step) * 997 % editor->workflow.items().count();
            if (step % 2 == 0) {
                editor->saveChanged(index, step);
            } else {
                editor->select(index);
                editor->workflow.deleteItem();
            }
        }
        const size_t after = heapInUse();
        const double catalogue = double(loaded - start);
        const double history = after > loaded ? double(after - loaded) : 0.0;
        state.counters["catalogue_MB"] = catalogue / 1e6;
        state.counters["history_MB"] = history / 1e6;
        state.counters["history_pct"] = 100.0 * history / catalogue;
        state.counters["steps"] = double(editor->workflow.history().count());
    }
}

} // namespace

BENCHMARK(BM_UndoRedoDelete)->ArgName("views")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoSaveItem)->ArgName("views")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkChange)->ArgName("views")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoBulkChange)->ArgName("views")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
