// The key/value grid under typing: one keystroke at a time into a cell of a grid of 5,000 rows
// (Arg rows), wired to the workflow as the main window wires it, each keystroke followed by the
// repaint it causes. Keystrokes alternate between a letter and Backspace, so the text keeps its
// length. Goal: under 5 ms per keystroke. Also the repaint of a grid showing an ICON row whose
// value is a 2 MB PNG, which must not decode the picture again, and of a grid full of ICON rows
// of 4000x4000 pictures after its first paint (goal: under 50 ms). A keystroke into a long value
// (Arg length, in characters, up to the longest the cell editor takes); the move of the current
// cell onto a value of 300 MB (goal: a few ms whatever the length). Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.

#include "celleditor.h"
#include "editingworkflow.h"
#include "fixedchoice.h"
#include "gridrows.h"
#include "keyvaluegrid.h"
#include "languagefile.h"
#include "valuesources.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

// A shown grid over a workflow's rows, wired as the window wires it.
struct Grid {
    FixedChoice prompter;
    EditingWorkflow workflow{prompter};
    LanguageFile language = LanguageFile::parse("[Types]\nServer=1\nWeb=2\nMail=3\n");
    KeyValueGrid grid;

    explicit Grid(const QList<QByteArray> &lines) {
        prompter.answer = Prompter::Answer::No;
        for (const QByteArray &line : lines)
            workflow.rows().appendLine(line);
        grid.setRows(&workflow.rows());
        QObject::connect(&grid, &KeyValueGrid::OnValidate, &grid, [this](int column, int row) {
            if (column == GridRows::KeyColumn)
                workflow.keyCommitted(row);
        });
        QObject::connect(&grid, &KeyValueGrid::OnGetPickList, &grid,
                         [this](const QByteArray &key, QList<QByteArray> &values) {
                             PickListFor(key, values, language);
                         });
        grid.resize(600, 400);
        grid.show();
        if (!QTest::qWaitForWindowExposed(&grid))
            qFatal("the grid was not shown");
        grid.activateWindow();
        grid.setFocus();
        QCoreApplication::processEvents();
    }

    void goTo(int row, int column) {
        workflow.rows().setCurrentCell(row, column);
        QCoreApplication::processEvents();
    }
};

QList<QByteArray> manyLines(int count) {
    QList<QByteArray> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append("KEY" + QByteArray::number(i) + "=value of line " + QByteArray::number(i));
    return lines;
}

void typeInto(benchmark::State &state, int column) {
    const int rows = int(state.range(0));
    Grid g(manyLines(rows));
    g.goTo(rows / 2, column);
    QWidget *editor = g.grid.cellEditor();
    if (!editor->hasFocus()) {
        state.SkipWithError("the cell editor has no focus");
        return;
    }
    editor->setProperty("cursorPosition", 3);
    bool letter = true;
    for (auto _ : state) {
        QTest::keyClick(editor, letter ? Qt::Key_X : Qt::Key_Backspace);
        QCoreApplication::processEvents();
        letter = !letter;
    }
    if (g.workflow.rows().lineCount() != rows || g.workflow.itemSaved())
        state.SkipWithError("the keystrokes were not stored");
}

void BM_KeystrokeInValue(benchmark::State &state) {
    typeInto(state, GridRows::ValueColumn);
}

void BM_KeystrokeInKey(benchmark::State &state) {
    typeInto(state, GridRows::KeyColumn);
}

// Repaints a grid whose visible rows include an ICON line of a 2 MB PNG (noise, so that it does
// not compress), the current cell elsewhere.
void BM_RepaintWithLargeIcon(benchmark::State &state) {
    QImage noise(1024, 512, QImage::Format_ARGB32);
    auto *random = QRandomGenerator::global();
    for (int y = 0; y < noise.height(); ++y) {
        auto *pixels = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            pixels[x] = random->generate();
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    Grid g({"TYP=Server", "NAZEV=Mail", "ICON=BASE64=" + png.toBase64(), "POPIS=x"});
    g.goTo(0, GridRows::ValueColumn);
    for (auto _ : state)
        g.grid.viewport()->repaint();
    state.counters["icon MB"] = double(png.size()) / (1024 * 1024);
}

void BM_KeystrokeInLongValue(benchmark::State &state) {
    Grid g({"TYP=Server", "POPIS=" + QByteArray(state.range(0), 'p')});
    g.goTo(1, GridRows::ValueColumn);
    QWidget *editor = g.grid.cellEditor();
    editor->setProperty("cursorPosition", 3);
    bool letter = true;
    for (auto _ : state) {
        QTest::keyClick(editor, letter ? Qt::Key_X : Qt::Key_Backspace);
        QCoreApplication::processEvents();
        letter = !letter;
    }
    if (g.workflow.itemSaved())
        state.SkipWithError("the keystrokes were not stored");
}

// From a short value onto the huge one and back; each move places the editor and repaints.
void BM_MoveOntoHugeValue(benchmark::State &state) {
    const qsizetype length = state.range(0) * 1024 * 1024;
    Grid g({"TYP=Server", "ICON=BASE64=" + QByteArray(length, 'Q')});
    g.goTo(0, GridRows::ValueColumn);
    int row = 1;
    for (auto _ : state) {
        g.goTo(row, GridRows::ValueColumn);
        row = 1 - row;
    }
    if (g.workflow.rows().value(1).size() != length + 7)
        state.SkipWithError("the value changed");
}

// count ICON rows of side x side pictures, each its own: one gradient, encoded once, with a
// different byte after its end (which a reader never looks at).
QList<QByteArray> iconLines(int count, int side) {
    QImage picture(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto *pixels = reinterpret_cast<quint32 *>(picture.scanLine(y));
        for (int x = 0; x < side; ++x)
            pixels[x] = qRgb(x * 255 / side, y * 255 / side, (x ^ y) & 0xff);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QList<QByteArray> lines;
    for (int i = 0; i < count; ++i)
        lines.append("ICON=BASE64=" + (png + char(i)).toBase64());
    return lines;
}

void BM_RepaintIconGrid(benchmark::State &state) {
    Grid g(iconLines(int(state.range(0)), 4000));
    g.grid.resize(600, int(state.range(0)) * g.grid.rowHeight(0) + 40);
    QCoreApplication::processEvents();
    g.grid.viewport()->repaint(); // the first paint decodes the pictures
    for (auto _ : state)
        g.grid.viewport()->repaint();
}

} // namespace

BENCHMARK(BM_KeystrokeInValue)->ArgName("rows")->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeInKey)->ArgName("rows")->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintWithLargeIcon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeInLongValue)
    ->ArgName("length")
    ->Arg(10000)
    ->Arg(65536)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveOntoHugeValue)->ArgName("MB")->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintIconGrid)->ArgName("icons")->Arg(32)->Unit(benchmark::kMillisecond);
