// The editing workflow on large catalogues, with views on its models as the window will have
// them (Arg views=1) or with no view (views=0):
// - Load of the 100,000-item catalogue with icons, beside the reader alone on the same file;
// - Validate all over 10,000 items, asking no question;
// - Select item of an item whose ICON value is 2 MB;
// - Load of a catalogue holding a 200 MB NAZEV and a 200 MB line without ":" (which becomes a
//   message), shown in the list and the log, beside the reader alone on the same file (goal:
//   within the reader's time + 0.5 s).
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "benchcatalogue.h"
#include "cataloguereader.h"
#include "cataloguewriter.h"
#include "editingworkflow.h"
#include "prompter.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Chooses one file to load and counts the questions, which it answers No.
class BenchPrompter : public Prompter {
public:
    QString file;
    int questions = 0;

    Answer ask(const QString &) override {
        ++questions;
        return Answer::No;
    }
    std::optional<QString> chooseOpenFile(const QString &) override { return file; }
    std::optional<QString> chooseSaveFile(const QString &) override { return std::nullopt; }
    std::optional<QString> choosePng() override { return std::nullopt; }
};

// A workflow with, when asked for, shown views on its three models.
struct Editor {
    BenchPrompter prompter;
    EditingWorkflow workflow{prompter};
    std::unique_ptr<QListView> list;
    std::unique_ptr<QListView> log;
    std::unique_ptr<QTableView> grid;

    explicit Editor(bool views) {
        if (!views)
            return;
        list = std::make_unique<QListView>();
        list->setUniformItemSizes(true);
        list->setModel(&workflow.itemListModel());
        log = std::make_unique<QListView>();
        log->setUniformItemSizes(true);
        log->setModel(&workflow.messageLogModel());
        grid = std::make_unique<QTableView>();
        grid->setModel(&workflow.rows());
        list->show();
        log->show();
        grid->show();
        QCoreApplication::processEvents();
    }

    void load(const QString &path) {
        prompter.file = path;
        workflow.load();
        QCoreApplication::processEvents(); // the views' deferred layout
    }
};

QString iconCatalogue() {
    return BenchCatalogue::ensureFile(
        BenchCatalogue::dataDir() + QStringLiteral("/vandrel-bench-100k-icons.txt"), 100000, true);
}

void setBytes(benchmark::State &state, const QString &path) {
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(path).size());
}

void BM_ReaderAlone(benchmark::State &state) {
    const QString path = iconCatalogue();
    for (auto _ : state) {
        ItemList items;
        MessageLog log;
        ReadCatalogue(path, items, log);
        benchmark::DoNotOptimize(items.count());
    }
    setBytes(state, path);
}

// Each Load also empties the catalogue the previous one read, as the reader's ItemList is
// destroyed in each of its iterations.
void BM_WorkflowLoad(benchmark::State &state) {
    const QString path = iconCatalogue();
    Editor editor(state.range(0) != 0);
    for (auto _ : state) {
        editor.load(path);
        benchmark::DoNotOptimize(editor.workflow.itemListModel().rowCount());
    }
    if (editor.workflow.items().count() != 100000)
        state.SkipWithError("not every item was loaded");
    setBytes(state, path);
}

void BM_ValidateAll(benchmark::State &state) {
    const QString path = BenchCatalogue::ensureFile(
        BenchCatalogue::dataDir() + QStringLiteral("/vandrel-bench-10k-icons.txt"), 10000, true);
    Editor editor(state.range(0) != 0);
    editor.load(path);
    for (auto _ : state) {
        editor.workflow.validateAll();
        QCoreApplication::processEvents();
    }
    if (editor.prompter.questions != 0)
        state.SkipWithError("a question was asked");
    state.counters["log lines"] = double(editor.workflow.log().count());
}

// Select item of an entry whose ICON value is 2 MB, coming each time from a small entry.
void BM_SelectLargeIcon(benchmark::State &state) {
    const QString path = BenchCatalogue::dataDir() + QStringLiteral("/vandrel-bench-2mb-icon.txt");
    if (!QFileInfo::exists(path)) {
        ItemList items;
        const ItemList sample = BenchCatalogue::make(2, false);
        items.append(sample.name(0), sample.record(0));
        QList<QByteArray> lines = sample.record(1).lines();
        lines.append("ICON=BASE64=" + QByteArray(2 * 1024 * 1024, 'Q'));
        items.append(sample.name(1), ItemRecord::fromLines(lines));
        BenchCatalogue::save(path, items);
    }
    Editor editor(state.range(0) != 0);
    editor.load(path);
    for (auto _ : state) {
        state.PauseTiming();
        editor.workflow.setListSelection(0);
        editor.workflow.selectItem();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        editor.workflow.setListSelection(1);
        editor.workflow.selectItem();
        QCoreApplication::processEvents(); // what the grid view does with the new rows
    }
    if (editor.prompter.questions != 0 ||
        editor.workflow.rows().value(editor.workflow.rows().lineCount() - 1).size() !=
            2 * 1024 * 1024 + 7)
        state.SkipWithError("the icon was not shown");
}

QString hugeLineCatalogue() {
    const QString path =
        BenchCatalogue::dataDir() + QStringLiteral("/vandrel-bench-200mb-lines.txt");
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return path;
        const QByteArray huge(200 * 1024 * 1024, 'n');
        file.write("TYP: Server\r\nNAZEV: " + huge + "\r\n\r\nTYP: Server\r\nNAZEV: Mail\r\n" +
                   huge + "\r\n");
    }
    return path;
}

void BM_HugeLinesReaderAlone(benchmark::State &state) {
    const QString path = hugeLineCatalogue();
    for (auto _ : state) {
        ItemList items;
        MessageLog log;
        ReadCatalogue(path, items, log);
        benchmark::DoNotOptimize(items.count());
    }
}

void BM_HugeLinesLoad(benchmark::State &state) {
    const QString path = hugeLineCatalogue();
    Editor editor(true);
    for (auto _ : state) {
        editor.load(path);
        editor.list->repaint();
        editor.log->repaint();
    }
    if (editor.workflow.items().count() == 0 || editor.workflow.log().count() == 0)
        state.SkipWithError("the name or the message is missing");
}

} // namespace

BENCHMARK(BM_HugeLinesReaderAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HugeLinesLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkflowLoad)->ArgName("views")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateAll)->ArgName("views")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectLargeIcon)->ArgName("views")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
