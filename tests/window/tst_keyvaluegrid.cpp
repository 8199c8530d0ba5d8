/*
 * Drives a KeyValueGrid through real key presses and mouse clicks in a shown, active window, and
 * checks the result in three places at once: the workflow's rows, the grid's current cell and the
 * text of its cell editor. Each test builds a GridWindow, which fills the rows, wires the grid's
 * signals to the workflow as the main window does and records every report. The test then calls
 * enter() to forget the reports made while it moves in, acts, and compares. Keys always go to
 * whichever widget holds the focus, so a move of the focus out of the grid changes where later
 * keys land. The clipboard and the focus are shared by all tests in the process.
 */
#include "celleditor.h"
#include "clock.h"
#include "codepage.h"
#include "editingworkflow.h"
#include "gridrows.h"
#include "keyvaluedelegate.h"
#include "keyvaluegrid.h"
#include "languagefile.h"
#include "scriptedprompter.h"
#include "valuesources.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>

using Lines = QList<QByteArray>;
using Cell = std::pair<int, int>;        // row, column
using Keys = QList<std::pair<int, int>>; // key, modifiers

namespace {

// Short names for the two column numbers, used in Cell pairs, in data rows and in the column
// number that OnValidate reports.
constexpr int Key = GridRows::KeyColumn;
constexpr int Value = GridRows::ValueColumn;

// The exact text the grid hands to its error handler for an '=' in a key; the tests compare for
// equality, so this wording and the grid's must match character for character.
const QString kEqualsError = QStringLiteral("Key may not contain equals sign (\"=\")");

// A clock whose now() never changes, so the TIMESTAMP pick list is predictable; pickListRequests
// builds its expected entry with MakeTimestamp on a clock of this same type.
class FixedClock : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2005, 1, 1), QTime(12, 0)); }
};

// Returns an empty array when the file cannot be opened, instead of failing, so a data row built
// from a missing file carries no picture data.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Builds a line of the form KEY=BASE64=<Base64 of the bytes>; the key defaults to ICON, and tests
// pass another key to check that only that one key gets a picture.
QByteArray iconLine(const QByteArray &png, const QByteArray &key = "ICON") {
    return key + "=BASE64=" + png.toBase64();
}

// Encodes the image as PNG into memory through a QBuffer; whether the save succeeded is not
// checked.
QByteArray pngOf(const QImage &image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The grid in a window beside a list (a control that takes the focus when clicked) and a tool
// button (which does not), over the rows of a workflow wired as the main window wires them: the
// cell-left report of a key cell runs Key committed, Insert released runs Append empty row, and
// value lists come from PickListFor. Records the errors shown, the reports, and the order of the
// cell-left reports and the list's selections.
class GridWindow {
public:
    // Answers the questions the workflow asks; the workflow holds it by reference.
    ScriptedPrompter prompter;
    FixedClock clock;
    // The Types section that PickListFor draws the TYP entries from; pickListRequests expects the
    // names from Server to DNS, without the entry numbered 0.
    LanguageFile language = LanguageFile::parse("[Types]\nAny type=0\nServer=1\nWeb=2\nMail=3\n"
                                                "FTP=4\nDatabase=5\nPrinter=6\nScanner=7\n"
                                                "Router=8\nSwitch=9\nFirewall=10\nDNS=11\n");
    // Declared after prompter and clock because members are built in declaration order and the
    // workflow takes references to both; moved above them, it would bind to objects not yet
    // constructed.
    EditingWorkflow workflow{prompter, clock};
    // The layout in the constructor parents grid, list and button to this window, so the window
    // deletes them. It is declared after the workflow and so destroyed before it, which means the
    // grid never outlives the rows it points to.
    QWidget window;
    // Created without a parent; it gets the window as parent when the layout takes it.
    KeyValueGrid *grid = new KeyValueGrid;
    QListWidget *list = new QListWidget;
    QToolButton *button = new QToolButton;

    // Each text passed to the grid's error handler, in order; tests count them to see that one
    // refused action gives exactly one error.
    QStringList errors;
    // For example, "0 1 nazev x" is a report for column 0 (the key column), row 1, key nazev,
    // value x.
    QStringList validations; // "column row key value"
    // Each key for which the grid asked for a pick list, in order, including keys that got no
    // entries.
    QList<QByteArray> pickListKeys;
    // Characters reported by characterTyped; Ctrl+A arrives here as QChar(1).
    QString typed;
    // Lets cellLeftBeforeTheListSelection check that the cell-left report comes before the list's
    // change of row.
    QStringList order; // "validate" and "list" as they came
    // Counts OnStringsChanging signals; ctrlDelete and characterTheCodePageCannotHold reset or
    // read it to count changes to the lines.
    int stringsChanging = 0;

    // Appends the lines to the workflow's rows before the grid is given them, so the grid starts
    // with them shown. Every test relies on keyboard focus, so a window that never becomes active
    // ends the run with qFatal rather than letting tests fail for an unrelated reason.
    explicit GridWindow(const Lines &lines = {}) {
        for (const QByteArray &line : lines)
            rows().appendLine(line);
        list->addItems({QStringLiteral("first"), QStringLiteral("second")});
        // With click focus only, Tab never lands on the list, so Tab stays within the grid; a
        // click on the list still takes the focus away, which is how the tests leave the grid.
        list->setFocusPolicy(Qt::ClickFocus); // not a tab stop, as in the main window
        list->setMaximumWidth(160);
        button->setText(QStringLiteral("Save item"));
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(list);
        // The stretch factor gives the grid all spare width; the column widths checked in layout()
        // follow from it.
        layout->addWidget(grid, 1);
        layout->addWidget(button);

        // The grid keeps a pointer to the workflow's rows, so it and the tests see the same
        // object.
        grid->setRows(&rows());
        grid->setErrorHandler([this](const QString &text) { errors.append(text); });
        QObject::connect(grid, &KeyValueGrid::OnStringsChanging, grid,
                         [this] { ++stringsChanging; });
        // Records the report and, for the key column only, runs keyCommitted as the main window
        // does. That call turns a typed "nazev" into "NAZEV" once the key cell is left; without it
        // the tests that expect upper case would fail.
        QObject::connect(
            grid, &KeyValueGrid::OnValidate, grid,
            [this](int column, int row, const QByteArray &key, const QByteArray &value) {
                validations.append(QStringLiteral("%1 %2 %3 %4")
                                       .arg(QString::number(column), QString::number(row),
                                            QString::fromLatin1(key), QString::fromLatin1(value)));
                order.append(QStringLiteral("validate"));
                if (column == Key)
                    workflow.keyCommitted(row);
            });
        // The grid passes an empty list to be filled; PickListFor fills it from the language file
        // and the clock, so an unknown key leaves it empty.
        QObject::connect(grid, &KeyValueGrid::OnGetPickList, grid,
                         [this](const QByteArray &key, QList<QByteArray> &values) {
                             pickListKeys.append(key);
                             PickListFor(key, values, language, clock);
                         });
        QObject::connect(grid, &KeyValueGrid::characterTyped, grid,
                         [this](QChar ch) { typed.append(ch); });
        // The slot takes only the key, which Qt allows for a signal that also sends the modifiers.
        // Insert appends the empty row on release, not on press, as the main window does.
        QObject::connect(grid, &KeyValueGrid::keyReleased, grid, [this](int key) {
            if (key == Qt::Key_Insert)
                workflow.appendEmptyRow();
        });
        // Fires when the list's current row changes, which a click on a row causes; the entry is
        // matched against "validate" to check the order of the two.
        QObject::connect(list, &QListWidget::currentRowChanged, list,
                         [this] { order.append(QStringLiteral("list")); });

        // The layout test's widths are taken from the viewport after this size and then after a
        // resize to 900.
        window.resize(800, 420);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the test window did not become active");
    }

    // The same rows the grid shows; changes made here reach the grid through the rows' own
    // signals.
    GridRows &rows() { return workflow.rows(); }
    CellEditor *editor() const { return grid->cellEditor(); }
    // Reads the current cell from the rows, not from the view; verifyEditorOnCurrentCell checks
    // that the view agrees.
    Cell current() { return {rows().currentRow(), rows().currentColumn()}; }
    QString text() const { return editor()->text(); }

    // Sends to whichever widget has the focus, as a user's keyboard would; once the focus has left
    // the grid, keys go to that other widget.
    void keys(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Data rows store keys and modifiers as ints, hence the casts back to Qt::Key here and at
        // the callers.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }
    // Sets the system clipboard, which all tests share, and pastes with Ctrl+V into the focused
    // widget, so the paste goes through the editor's own key handling.
    void paste(const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        key(Qt::Key_V, Qt::ControlModifier);
    }
    // Clicks the centre of the cell's rectangle in the viewport; the cell is on screen in these
    // tests, so the click lands on it.
    void click(int row, int column) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(rows().index(row, column)).center());
    }
    void doubleClick(int row, int column) {
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                           grid->visualRect(rows().index(row, column)).center());
    }
    void clickList(int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    // Moves to cell the way a user does, and forgets the reports that came before.
    void enter(int row, int column) {
        // The click comes first and the clearing after it, so reports made while moving into the
        // cell do not count against the test.
        click(row, column);
        validations.clear();
        errors.clear();
        pickListKeys.clear();
        order.clear();
    }
    // The cell editor is a child of the grid, so focus on the editor counts as focus in the grid.
    bool focusInGrid() const {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == grid || grid->isAncestorOf(focus));
    }
    // The view, the rows and the editor agree on the current cell.
    void verifyEditorOnCurrentCell() {
        // Builds the index from the rows' current row and column, then requires the view's current
        // index, the editor's visibility and its geometry to match that cell's rectangle.
        const QModelIndex index = rows().index(rows().currentRow(), rows().currentColumn());
        QCOMPARE(grid->currentIndex(), index);
        QVERIFY(editor()->isVisible());
        QCOMPARE(editor()->geometry(), grid->visualRect(index));
    }
};

} // namespace

// Slots are declared here and defined below, each _data slot feeding the test of the same name.
class TestKeyValueGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layout();
    void startsInTheValueCellOfTheFirstRow();
    void blankRowOfAnEmptyGrid();
    void typingStoresEachChange();
    void cellLeftAfterTyping_data();
    void cellLeftAfterTyping();
    void noCellLeftWithoutTyping();
    void typingOutlastsChangesToOtherLines();
    void cellLeftBeforeTheListSelection();
    void equalsInAKeyBlocks_data();
    void equalsInAKeyBlocks();
    void equalsInAValue();
    void emptyRowRemoval_data();
    void emptyRowRemoval();
    void emptyRowStaysWhenLeavingTheGrid();
    void insertAppendsARowThatGoesAgain();
    void escape_data();
    void escape();
    void ctrlDelete_data();
    void ctrlDelete();
    void tabWrapsAndStaysInTheGrid();
    void navigationKeys_data();
    void navigationKeys();
    void pageKeys();
    void movesMadeByTheGridSendNoReport();
    void pickListRequests_data();
    void pickListRequests();
    void pickListAskedAgain();
    void pickListChoosing();
    void pastedText_data();
    void pastedText();
    void characterTheCodePageCannotHold_data();
    void characterTheCodePageCannotHold();
    void characterTypedAndKeyReleased();
    void iconPictures_data();
    void iconPictures();
    void iconToolTipShowsThePicture();
    void longValues_data();
    void longValues();
    void manyPicturesDecodedOnce();
    void currentCellStaysOnItsLine_data();
    void currentCellStaysOnItsLine();
    void longValueCopiedWhole_data();
    void longValueCopiedWhole();
};

// The key column starts 144 pixels wide and can be resized by the user; the value column takes the
// rest of the viewport, for example 556 pixels in a viewport 700 wide.
void TestKeyValueGrid::layout() {
    GridWindow w({"TYP=Server", "NAZEV=Mail"});
    QHeaderView *header = w.grid->horizontalHeader();
    QCOMPARE(w.grid->model()->headerData(Key, Qt::Horizontal).toString(), QStringLiteral("Key"));
    QCOMPARE(w.grid->model()->headerData(Value, Qt::Horizontal).toString(),
             QStringLiteral("Value"));
    QVERIFY(header->isVisible());
    QVERIFY(!w.grid->verticalHeader()->isVisible());
    QCOMPARE(w.grid->columnWidth(Key), 144);
    QCOMPARE(header->sectionResizeMode(Key), QHeaderView::Interactive);
    QCOMPARE(w.grid->columnWidth(Value), w.grid->viewport()->width() - 144);
    QCOMPARE(w.grid->dragDropMode(), QAbstractItemView::NoDragDrop);

    // The value column takes the rest after a resize of the window and of the key column.
    w.window.resize(900, 420);
    // The value column follows only after the resize events are handled, so the comparison retries
    // until it holds.
    header->resizeSection(Key, 200);
    QTRY_COMPARE(w.grid->columnWidth(Value), w.grid->viewport()->width() - 200);
    w.verifyEditorOnCurrentCell();
}

// On opening, the focus is on the grid itself and the editor sits on the value cell of row 0
// showing "Server".
void TestKeyValueGrid::startsInTheValueCellOfTheFirstRow() {
    GridWindow w({"TYP=Server", "NAZEV=Mail"});
    QVERIFY(w.focusInGrid());
    QVERIFY(w.grid->hasFocus());
    QCOMPARE(w.current(), Cell(0, Value));
    QCOMPARE(w.text(), QStringLiteral("Server"));
    w.verifyEditorOnCurrentCell();
}

void TestKeyValueGrid::blankRowOfAnEmptyGrid() {
    GridWindow w;
    // The model shows one blank row even though the rows hold no line.
    QCOMPARE(w.grid->model()->rowCount(), 1);
    QCOMPARE(w.rows().lineCount(), 0);
    w.verifyEditorOnCurrentCell();

    // Moving in the blank row deletes nothing; typing into it makes the first line.
    w.key(Qt::Key_Tab);
    // From the value cell of the only row, Tab wraps round to the key cell of the same row.
    QCOMPARE(w.current(), Cell(0, Key));
    // Typing into the blank row creates the line, and the key keeps its case while the cell is
    // being typed into.
    w.keys(QStringLiteral("url"));
    QCOMPARE(w.rows().lines(), Lines{"url="});
    QCOMPARE(w.grid->model()->rowCount(), 1);
    // Leaving the key cell sends the report, and keyCommitted upper-cases the key, giving "URL=".
    w.key(Qt::Key_Tab);
    QCOMPARE(w.current(), Cell(0, Value));
    QCOMPARE(w.rows().lines(), Lines{"URL="});
    QVERIFY(w.errors.isEmpty());
}

// Each key press stores at once and emits OnStringsChanging first. The editor enters with "Mail"
// selected, so "P" replaces it; the three signals see the lines before P, before Po and before
// Pos.
void TestKeyValueGrid::typingStoresEachChange() {
    GridWindow w({"TYP=Server", "NAZEV=Mail"});
    w.enter(1, Value);
    QList<Lines> before;
    // Connected after the fixture's own slot; it records the lines at the moment of the signal,
    // which shows the signal comes before the change is stored.
    QObject::connect(w.grid, &KeyValueGrid::OnStringsChanging, w.grid,
                     [&] { before.append(w.rows().lines()); });
    w.keys(QStringLiteral("Pos"));
    QCOMPARE(w.rows().lines(), (Lines{"TYP=Server", "NAZEV=Pos"}));
    QCOMPARE(before, (QList<Lines>{{"TYP=Server", "NAZEV=Mail"},
                                   {"TYP=Server", "NAZEV=P"},
                                   {"TYP=Server", "NAZEV=Po"}}));
    // Any typed change marks the item as not saved.
    QVERIFY(!w.workflow.itemSaved());
    QCOMPARE(w.grid->model()->index(1, Value).data().toString(), QStringLiteral("Pos"));
    // Typing alone sends no report; reports come only when the cell is left.
    QVERIFY(w.validations.isEmpty());
}

// Each row leaves the key cell of row 1 after typing "nazev" into it, by keys or a click, and
// names the cell it must land on; for example Down goes to (2, Key) and Shift+Tab to the value
// cell of row 0.
void TestKeyValueGrid::cellLeftAfterTyping_data() {
    QTest::addColumn<Keys>("leave");
    QTest::addColumn<Cell>("click");
    QTest::addColumn<Cell>("landing");

    const Cell none(-1, -1);
    QTest::newRow("Tab") << Keys{{Qt::Key_Tab, 0}} << none << Cell(1, Value);
    QTest::newRow("Shift+Tab") << Keys{{Qt::Key_Backtab, Qt::ShiftModifier}} << none
                               << Cell(0, Value);
    QTest::newRow("Down") << Keys{{Qt::Key_Down, 0}} << none << Cell(2, Key);
    QTest::newRow("Up") << Keys{{Qt::Key_Up, 0}} << none << Cell(0, Key);
    // After typing, the caret is at the end of "nazev", so Right and End leave the key cell for
    // the value cell beside it.
    QTest::newRow("Right at the end") << Keys{{Qt::Key_Right, 0}} << none << Cell(1, Value);
    QTest::newRow("End at the end") << Keys{{Qt::Key_End, 0}} << none << Cell(1, Value);
    QTest::newRow("PgUp") << Keys{{Qt::Key_PageUp, 0}} << none << Cell(0, Key);
    QTest::newRow("PgDn") << Keys{{Qt::Key_PageDown, 0}} << none << Cell(2, Key);
    QTest::newRow("Ctrl+Up") << Keys{{Qt::Key_Up, Qt::ControlModifier}} << none << Cell(0, Key);
    QTest::newRow("Ctrl+Down") << Keys{{Qt::Key_Down, Qt::ControlModifier}} << none << Cell(2, Key);
    // Left and Home only move the caret inside the text; Ctrl+Home then leaves, to (0, Key), and
    // still only one report is sent.
    QTest::newRow("Left, Home and Ctrl+Home")
        << Keys{{Qt::Key_Left, 0}, {Qt::Key_Home, 0}, {Qt::Key_Home, Qt::ControlModifier}} << none
        << Cell(0, Key);
    QTest::newRow("click") << Keys{} << Cell(2, Value) << Cell(2, Value);
}

void TestKeyValueGrid::cellLeftAfterTyping() {
    QFETCH(Keys, leave);
    QFETCH(Cell, click);
    QFETCH(Cell, landing);

    GridWindow w({"TYP=Server", "POPIS=x", "URL=u"});
    w.enter(1, Key);
    w.keys(QStringLiteral("nazev"));
    QCOMPARE(w.rows().key(1), QByteArray("nazev"));
    // The keys run in the order listed, each as one press and release.
    for (const auto &[key, modifiers] : leave)
        w.key(key, Qt::KeyboardModifiers(modifiers));
    if (click.first >= 0)
        w.click(click.first, click.second);

    // Exactly one report, carrying the typed key and the untouched value "x" of row 1.
    QCOMPARE(w.validations, QStringList{QStringLiteral("0 1 nazev x")});
    QCOMPARE(w.rows().key(1), QByteArray("NAZEV"));
    QCOMPARE(w.current(), landing);
    w.verifyEditorOnCurrentCell();
    QVERIFY(w.errors.isEmpty());
}

void TestKeyValueGrid::noCellLeftWithoutTyping() {
    // The key of row 1 is lower case in the lines themselves; it stays so below because, without
    // typing, no report runs keyCommitted.
    GridWindow w({"TYP=Server", "nazev=Mail"});
    w.enter(1, Key);
    w.key(Qt::Key_Tab);
    w.key(Qt::Key_Up);
    w.click(1, Key);
    // The list takes the focus on a click, so the grid is left; still no report, since nothing was
    // typed.
    w.clickList(0);
    QVERIFY(!w.focusInGrid());
    w.click(1, Key);
    QVERIFY(w.focusInGrid());
    QVERIFY(w.validations.isEmpty());
    QCOMPARE(w.rows().key(1), QByteArray("nazev"));

    // A value typed and left through a toolbar button: buttons take no focus, so no report.
    w.key(Qt::Key_Tab);
    w.keys(QStringLiteral("Posta"));
    // The tool button takes no focus on a click, so the editor keeps the focus and the typed value
    // is not yet reported.
    QTest::mouseClick(w.button, Qt::LeftButton);
    QVERIFY(w.focusInGrid());
    QVERIFY(w.validations.isEmpty());
    w.key(Qt::Key_Up);
    // Column 1 is the value column; the key is still "nazev" because this report is for the value
    // cell and never committed the key.
    QCOMPARE(w.validations, QStringList{QStringLiteral("1 1 nazev Posta")});
}

// Lines appended while typing in row 1 leave the editor's text and the stored typing in place.
void TestKeyValueGrid::typingOutlastsChangesToOtherLines() {
    GridWindow w({"TYP=Server", "POPIS=x"});
    w.enter(1, Key);
    w.keys(QStringLiteral("nazev"));
    // Insert appends an empty line through the fixture's keyReleased slot, and addKey appends
    // "URL=" below it.
    w.key(Qt::Key_Insert);
    w.workflow.addKey("URL");
    QCOMPARE(w.rows().lines(), (Lines{"TYP=Server", "nazev=x", "", "URL="}));
    QCOMPARE(w.text(), QStringLiteral("nazev"));

    // Escape still goes back to the text the cell had when the user came to it.
    w.key(Qt::Key_Escape);
    // Escape goes back to "POPIS", the key when the cell was entered, despite the two lines
    // appended since.
    QCOMPARE(w.rows().key(1), QByteArray("POPIS"));
    w.keys(QStringLiteral("nazev"));
    // A line appended between typing and leaving does not lose the typed key; the report still
    // carries "nazev".
    w.workflow.appendEmptyRow();
    w.key(Qt::Key_Tab);
    QCOMPARE(w.validations, QStringList{QStringLiteral("0 1 nazev x")});
    QCOMPARE(w.rows().key(1), QByteArray("NAZEV"));
}

// A click on the list both leaves the grid and changes the list's row; the report must come first,
// so the key is committed before the list reacts.
void TestKeyValueGrid::cellLeftBeforeTheListSelection() {
    GridWindow w({"TYP=Server", "POPIS=x"});
    w.enter(1, Key);
    w.keys(QStringLiteral("nazev"));
    w.clickList(1);
    QVERIFY(!w.focusInGrid());
    QCOMPARE(w.order, (QStringList{QStringLiteral("validate"), QStringLiteral("list")}));
    QCOMPARE(w.validations, QStringList{QStringLiteral("0 1 nazev x")});
    QCOMPARE(w.rows().key(1), QByteArray("NAZEV"));
    // The editor shows the committed key even though the focus is now on the list.
    QCOMPARE(w.text(), QStringLiteral("NAZEV"));

    // Coming back without typing and leaving again reports nothing more.
    w.click(1, Key);
    w.clickList(0);
    // Entering the cell again without typing and leaving once more adds no second report.
    QCOMPARE(w.validations.size(), 1);
}

// The two ways out of a key holding '=': deleting the '=' or pressing Escape.
void TestKeyValueGrid::equalsInAKeyBlocks_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("the '=' deleted") << false;
    QTest::newRow("Escape") << true;
}

// The first '=' raises the error, and each later change while the text holds '=' raises it again.
// The stored key stays "A": the '=' and what follows are not stored.
void TestKeyValueGrid::equalsInAKeyBlocks() {
    QFETCH(bool, escape);

    GridWindow w({"TYP=Server", "POPIS=x", "URL=u"});
    w.enter(1, Key);
    w.keys(QStringLiteral("A"));
    QVERIFY(w.errors.isEmpty());
    w.keys(QStringLiteral("="));
    QCOMPARE(w.errors, QStringList{kEqualsError});
    w.keys(QStringLiteral("B"));
    QCOMPARE(w.errors, (QStringList{kEqualsError, kEqualsError}));
    QCOMPARE(w.text(), QStringLiteral("A=B"));
    QCOMPARE(w.rows().lines(), (Lines{"TYP=Server", "A=x", "URL=u"}));

    // Every way out is refused with the same error; nothing moves, the focus stays.
    const auto refused = [&](const char *what, const std::function<void()> &attempt) {
        const qsizetype errorsBefore = w.errors.size();
        attempt();
        QVERIFY2(w.errors.size() == errorsBefore + 1, what);
        QCOMPARE(w.errors.last(), kEqualsError);
        QCOMPARE(w.current(), Cell(1, Key));
        QVERIFY2(w.focusInGrid(), what);
        QCOMPARE(w.text(), QStringLiteral("A=B"));
    };
    refused("Tab", [&] { w.key(Qt::Key_Tab); });
    refused("Shift+Tab", [&] { w.key(Qt::Key_Backtab, Qt::ShiftModifier); });
    refused("Down", [&] { w.key(Qt::Key_Down); });
    refused("Ctrl+Up", [&] { w.key(Qt::Key_Up, Qt::ControlModifier); });
    refused("Right", [&] { w.key(Qt::Key_Right); });
    refused("a click on another cell", [&] { w.click(2, Value); });
    refused("a click on the list", [&] { w.clickList(1); });
    // Through the window, as the platform delivers it, the focus does not even move for a moment.
    QSignalSpy focusMoves(qApp, &QApplication::focusChanged);
    refused("a click on the list, through the window", [&] {
        const QPoint at =
            w.list->viewport()->mapTo(&w.window, w.list->visualItemRect(w.list->item(1)).center());
        // The press goes to the window's handle, as platform events do, not straight to the list's
        // viewport.
        QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, at);
    });
    QCOMPARE(focusMoves.size(), 0);
    // Ctrl+A, which elsewhere reports QChar(1) through characterTyped, is refused too, so that
    // character never reaches typed.
    refused("Ctrl+A (to the key chooser)", [&] { w.key(Qt::Key_A, Qt::ControlModifier); });
    // No refused click changed the list's row, so it still has none.
    QCOMPARE(w.list->currentRow(), -1);
    QVERIFY(!w.typed.contains(QChar(1)));
    QVERIFY(w.validations.isEmpty());

    // Toolbar buttons still work: they take no focus.
    const qsizetype errorsBefore = w.errors.size();
    // Counts the button's clicked signal to show the press got through while the key was blocked.
    QSignalSpy pressed(w.button, &QToolButton::clicked);
    QTest::mouseClick(w.button, Qt::LeftButton);
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(w.errors.size(), errorsBefore);

    // Escape restores the key the cell had on entry; otherwise two Backspaces remove "B" and "=",
    // leaving "A", which is the stored key.
    if (escape) {
        w.key(Qt::Key_Escape);
        QCOMPARE(w.text(), QStringLiteral("POPIS"));
        QCOMPARE(w.rows().key(1), QByteArray("POPIS"));
    } else {
        w.key(Qt::Key_Backspace);
        w.key(Qt::Key_Backspace);
        QCOMPARE(w.text(), QStringLiteral("A"));
        QCOMPARE(w.rows().key(1), QByteArray("A"));
    }
    w.errors.clear();
    // With the '=' gone, leaving to the list and clicking another cell both work without an error.
    w.clickList(1);
    QCOMPARE(w.list->currentRow(), 1);
    QVERIFY(w.errors.isEmpty());
    w.click(2, Value);
    QCOMPARE(w.current(), Cell(2, Value));
    QVERIFY(w.errors.isEmpty());
}

// An '=' in a value is allowed; the stored line holds both signs.
void TestKeyValueGrid::equalsInAValue() {
    GridWindow w({"URL=u"});
    // The editor starts on (0, Value) with "u" selected, so the typed text replaces it.
    w.keys(QStringLiteral("a=b"));
    w.key(Qt::Key_Tab);
    QVERIFY(w.errors.isEmpty());
    QCOMPARE(w.rows().lines(), Lines{"URL=a=b"});
    // Tab from the value cell of the last row wraps round to the key cell of row 0.
    QCOMPARE(w.current(), Cell(0, Key));
}

// Row 1 holds the empty line "="; leaving it for another row removes it, so a landing below shifts
// up by one. For example, Down from (1, Value) reaches NAZEV, which after the removal is row 1.
void TestKeyValueGrid::emptyRowRemoval_data() {
    QTest::addColumn<Cell>("from");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<Cell>("click");
    QTest::addColumn<Lines>("expected");
    QTest::addColumn<Cell>("landing");

    const Lines lines = {"TYP=Server", "=", "NAZEV=Mail", "URL=u"};
    const Lines without = {"TYP=Server", "NAZEV=Mail", "URL=u"};
    const Cell none(-1, -1);
    QTest::newRow("Down lands one higher")
        << Cell(1, Value) << Keys{{Qt::Key_Down, 0}} << none << without << Cell(1, Value);
    QTest::newRow("Up") << Cell(1, Key) << Keys{{Qt::Key_Up, 0}} << none << without << Cell(0, Key);
    QTest::newRow("Tab from the value cell")
        << Cell(1, Value) << Keys{{Qt::Key_Tab, 0}} << none << without << Cell(1, Key);
    QTest::newRow("Shift+Tab from the key cell")
        << Cell(1, Key) << Keys{{Qt::Key_Backtab, Qt::ShiftModifier}} << none << without
        << Cell(0, Value);
    // A click on URL at row 3 lands on URL at its new row 2.
    QTest::newRow("click below") << Cell(1, Key) << Keys{} << Cell(3, Value) << without
                                 << Cell(2, Value);
    QTest::newRow("click above") << Cell(1, Key) << Keys{} << Cell(0, Key) << without
                                 << Cell(0, Key);
    QTest::newRow("Ctrl+Down") << Cell(1, Key) << Keys{{Qt::Key_Down, Qt::ControlModifier}} << none
                               << without << Cell(2, Key);
    // A typed X erased again leaves the row empty, so it still goes, and no report is expected.
    QTest::newRow("typed and erased again")
        << Cell(1, Key) << Keys{{Qt::Key_X, 0}, {Qt::Key_Backspace, 0}, {Qt::Key_Down, 0}} << none
        << without << Cell(1, Key);
    // Moves within the empty row keep it, and so does arriving at it from a filled row.
    QTest::newRow("Tab within the row keeps it")
        << Cell(1, Key) << Keys{{Qt::Key_Tab, 0}} << none << lines << Cell(1, Value);
    QTest::newRow("click within the row keeps it")
        << Cell(1, Value) << Keys{} << Cell(1, Key) << lines << Cell(1, Key);
    QTest::newRow("a filled row stays")
        << Cell(2, Value) << Keys{{Qt::Key_Up, 0}} << none << lines << Cell(1, Value);
}

void TestKeyValueGrid::emptyRowRemoval() {
    QFETCH(Cell, from);
    QFETCH(Keys, keys);
    QFETCH(Cell, click);
    QFETCH(Lines, expected);
    QFETCH(Cell, landing);

    // The same four lines as the data's lines, with the empty one at row 1.
    GridWindow w({"TYP=Server", "=", "NAZEV=Mail", "URL=u"});
    w.enter(from.first, from.second);
    for (const auto &[key, modifiers] : keys)
        w.key(key, Qt::KeyboardModifiers(modifiers));
    if (click.first >= 0)
        w.click(click.first, click.second);
    QCOMPARE(w.rows().lines(), expected);
    QCOMPARE(w.current(), landing);
    QVERIFY(w.validations.isEmpty());
    w.verifyEditorOnCurrentCell();
    // The editor shows what the model holds for the landing cell, so it was not left on the
    // removed row's text.
    QCOMPARE(w.text(), w.grid->model()->index(landing.first, landing.second).data().toString());
}

// Leaving the grid from the empty row keeps it; only a move to another row inside the grid removes
// it.
void TestKeyValueGrid::emptyRowStaysWhenLeavingTheGrid() {
    GridWindow w({"TYP=Server", "="});
    w.enter(1, Key);
    w.clickList(0);
    QCOMPARE(w.rows().lines(), (Lines{"TYP=Server", "="}));
    // Back into the empty row, then to another row: now it goes.
    w.click(1, Value);
    w.key(Qt::Key_Up);
    QCOMPARE(w.rows().lines(), Lines{"TYP=Server"});
}

void TestKeyValueGrid::insertAppendsARowThatGoesAgain() {
    GridWindow empty;
    // Insert in a grid with no lines leaves no line.
    empty.key(Qt::Key_Insert);
    QCOMPARE(empty.rows().lineCount(), 0);

    GridWindow w({"TYP=Server", "NAZEV=Mail"});
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Down); // Down on the last row adds nothing
    QCOMPARE(w.rows().lineCount(), 2);
    QCOMPARE(w.current(), Cell(1, Value));
    // Insert appends the empty line below but does not move the current cell.
    w.key(Qt::Key_Insert);
    QCOMPARE(w.rows().lines(), (Lines{"TYP=Server", "NAZEV=Mail", ""}));
    QCOMPARE(w.current(), Cell(1, Value));
    w.key(Qt::Key_Down);
    QCOMPARE(w.current(), Cell(2, Value));
    // Leaving the appended empty row removes it again, and Up lands back on row 1.
    w.key(Qt::Key_Up);
    QCOMPARE(w.rows().lines(), (Lines{"TYP=Server", "NAZEV=Mail"}));
    QCOMPARE(w.current(), Cell(1, Value));
}

// Escape undoes typing without removing the row, even in an empty row; without typing it removes
// an empty row, but keeps a filled row and the grid's blank row.
void TestKeyValueGrid::escape_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<QString>("typing");
    QTest::addColumn<Lines>("expected");
    QTest::addColumn<QString>("shown");

    const Lines lines = {"TYP=Server", "NAZEV=Mail", "=", "URL=u"};
    QTest::newRow("undoes the typing")
        << lines << Cell(1, Value) << QStringLiteral("Posta") << lines << QStringLiteral("Mail");
    QTest::newRow("undoes the typing in an empty row")
        << lines << Cell(2, Key) << QStringLiteral("x") << lines << QString();
    // The current cell stays at (2, Key), which now shows the URL line.
    QTest::newRow("removes an empty row")
        << lines << Cell(2, Key) << QString() << Lines{"TYP=Server", "NAZEV=Mail", "URL=u"}
        << QStringLiteral("URL");
    QTest::newRow("keeps a filled row")
        << lines << Cell(1, Value) << QString() << lines << QStringLiteral("Mail");
    QTest::newRow("keeps the blank row")
        << Lines{} << Cell(0, Value) << QString() << Lines{} << QString();
}

// The current cell never moves on Escape; when a row is removed, the next line takes its place.
void TestKeyValueGrid::escape() {
    QFETCH(Lines, lines);
    QFETCH(Cell, cell);
    QFETCH(QString, typing);
    QFETCH(Lines, expected);
    QFETCH(QString, shown);

    GridWindow w(lines);
    w.enter(cell.first, cell.second);
    w.keys(typing);
    w.key(Qt::Key_Escape);
    QCOMPARE(w.rows().lines(), expected);
    QCOMPARE(w.text(), shown);
    QCOMPARE(w.current(), cell);
    w.verifyEditorOnCurrentCell();
    // The typing is undone: leaving reports nothing.
    w.key(Qt::Key_Tab);
    QVERIFY(w.validations.isEmpty());
}

// reports counts OnStringsChanging signals from Ctrl+Delete: one for each deleted line, none when
// there is no line to delete. On the last row the current cell moves up to the new last row.
void TestKeyValueGrid::ctrlDelete_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<Lines>("expected");
    QTest::addColumn<Cell>("landing");
    QTest::addColumn<int>("reports");

    const Lines lines = {"TYP=Server", "NAZEV=Mail", "URL=u"};
    QTest::newRow("a middle row") << lines << Cell(1, Key) << Lines{"TYP=Server", "URL=u"}
                                  << Cell(1, Key) << 1;
    QTest::newRow("the last row") << lines << Cell(2, Value) << Lines{"TYP=Server", "NAZEV=Mail"}
                                  << Cell(1, Value) << 1;
    QTest::newRow("the only row") << Lines{"TYP=Server"} << Cell(0, Value) << Lines{}
                                  << Cell(0, Value) << 1;
    QTest::newRow("no lines") << Lines{} << Cell(0, Key) << Lines{} << Cell(0, Key) << 0;
}

void TestKeyValueGrid::ctrlDelete() {
    QFETCH(Lines, lines);
    QFETCH(Cell, cell);
    QFETCH(Lines, expected);
    QFETCH(Cell, landing);
    QFETCH(int, reports);

    GridWindow w(lines);
    w.enter(cell.first, cell.second);
    // Reset after entering so that only the signals from Ctrl+Delete count.
    w.stringsChanging = 0;
    w.key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(w.rows().lines(), expected);
    QCOMPARE(w.current(), landing);
    QCOMPARE(w.stringsChanging, reports);
    QCOMPARE(w.text(), w.grid->model()->index(landing.first, landing.second).data().toString());
    w.verifyEditorOnCurrentCell();
}

// From (0, Value), Tab visits (1, Key), (1, Value), then wraps to (0, Key) and (0, Value);
// Shift+Tab runs the same ring backwards, and the focus never leaves the grid.
void TestKeyValueGrid::tabWrapsAndStaysInTheGrid() {
    GridWindow w({"TYP=Server", "NAZEV=Mail"});
    QList<Cell> visited;
    for (int i = 0; i < 4; ++i) {
        w.key(Qt::Key_Tab);
        visited.append(w.current());
    }
    QCOMPARE(visited, (QList<Cell>{{1, Key}, {1, Value}, {0, Key}, {0, Value}}));
    visited.clear();
    for (int i = 0; i < 4; ++i) {
        w.key(Qt::Key_Backtab, Qt::ShiftModifier);
        visited.append(w.current());
    }
    QCOMPARE(visited, (QList<Cell>{{0, Key}, {1, Value}, {1, Key}, {0, Value}}));
    QVERIFY(w.focusInGrid());
    w.verifyEditorOnCurrentCell();
}

// A cursor of -1 keeps the editor's text wholly selected as placed. Left and Home leave the value
// cell only with all text selected or the caret at 0; Right and End leave the key cell only with
// the caret at the end. "NAZEV" has 5 characters, so caret 5 leaves while caret 4 stays. Enter
// moves nothing.
void TestKeyValueGrid::navigationKeys_data() {
    QTest::addColumn<Cell>("from");
    QTest::addColumn<int>("cursor"); // -1: the text as placed, wholly selected
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<Cell>("landing");

    const int plain = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Up") << Cell(2, Value) << -1 << int(Qt::Key_Up) << plain << Cell(1, Value);
    QTest::newRow("Up on the first row")
        << Cell(0, Key) << -1 << int(Qt::Key_Up) << plain << Cell(0, Key);
    QTest::newRow("Down") << Cell(0, Key) << -1 << int(Qt::Key_Down) << plain << Cell(1, Key);
    QTest::newRow("Down on the last row")
        << Cell(3, Value) << -1 << int(Qt::Key_Down) << plain << Cell(3, Value);
    QTest::newRow("Ctrl+Up") << Cell(2, Value) << 1 << int(Qt::Key_Up) << ctrl << Cell(0, Value);
    QTest::newRow("Ctrl+Down") << Cell(1, Key) << 1 << int(Qt::Key_Down) << ctrl << Cell(3, Key);
    QTest::newRow("Ctrl+Home") << Cell(2, Value) << 1 << int(Qt::Key_Home) << ctrl << Cell(0, Key);
    QTest::newRow("Ctrl+End") << Cell(1, Key) << 1 << int(Qt::Key_End) << ctrl << Cell(3, Value);
    QTest::newRow("Left, text selected")
        << Cell(1, Value) << -1 << int(Qt::Key_Left) << plain << Cell(1, Key);
    QTest::newRow("Left, caret at the start")
        << Cell(1, Value) << 0 << int(Qt::Key_Left) << plain << Cell(1, Key);
    QTest::newRow("Left, caret inside")
        << Cell(1, Value) << 2 << int(Qt::Key_Left) << plain << Cell(1, Value);
    QTest::newRow("Left in the key column")
        << Cell(1, Key) << 0 << int(Qt::Key_Left) << plain << Cell(1, Key);
    QTest::newRow("Right, caret at the end")
        << Cell(1, Key) << 5 << int(Qt::Key_Right) << plain << Cell(1, Value);
    QTest::newRow("Right, caret inside")
        << Cell(1, Key) << 4 << int(Qt::Key_Right) << plain << Cell(1, Key);
    QTest::newRow("Right in the value column")
        << Cell(1, Value) << -1 << int(Qt::Key_Right) << plain << Cell(1, Value);
    QTest::newRow("Home, caret at the start")
        << Cell(1, Value) << 0 << int(Qt::Key_Home) << plain << Cell(1, Key);
    QTest::newRow("Home, caret inside")
        << Cell(1, Value) << 2 << int(Qt::Key_Home) << plain << Cell(1, Value);
    QTest::newRow("End, text selected")
        << Cell(1, Key) << -1 << int(Qt::Key_End) << plain << Cell(1, Value);
    QTest::newRow("End, caret inside")
        << Cell(1, Key) << 2 << int(Qt::Key_End) << plain << Cell(1, Key);
    QTest::newRow("Enter") << Cell(1, Key) << -1 << int(Qt::Key_Return) << plain << Cell(1, Key);
}

void TestKeyValueGrid::navigationKeys() {
    QFETCH(Cell, from);
    QFETCH(int, cursor);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(Cell, landing);

    GridWindow w({"TYP=Server", "NAZEV=Mail", "POPIS=x", "URL=u"});
    w.enter(from.first, from.second);
    // Setting the caret drops the whole-text selection the editor starts with.
    if (cursor >= 0)
        w.editor()->setCursorPosition(cursor);
    w.key(key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(w.current(), landing);
    w.verifyEditorOnCurrentCell();
    // No navigation key adds or removes a line.
    QCOMPARE(w.rows().lineCount(), 4);
    if (landing != from)
        QVERIFY(w.editor()->hasSelectedText()); // placed anew, its text selected
}

// The page size depends on the viewport's height, so it is taken from the first Page Down rather
// than fixed. Each later Page Down or Up moves by that many rows, Ctrl+Down goes to row 59, and
// Page Down on the last row stays; the editor stays within the viewport throughout.
void TestKeyValueGrid::pageKeys() {
    Lines lines;
    for (int i = 0; i < 60; ++i)
        lines.append("K" + QByteArray::number(i) + "=v");
    GridWindow w(lines);
    w.key(Qt::Key_PageDown);
    const int page = w.rows().currentRow();
    QVERIFY(page > 1);
    QCOMPARE(w.rows().currentColumn(), Value);
    QVERIFY(w.grid->viewport()->rect().contains(w.editor()->geometry()));
    w.key(Qt::Key_PageDown);
    QCOMPARE(w.rows().currentRow(), 2 * page);
    w.key(Qt::Key_PageUp);
    QCOMPARE(w.rows().currentRow(), page);
    w.key(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(w.rows().currentRow(), 59);
    QVERIFY(w.grid->viewport()->rect().contains(w.editor()->geometry()));
    w.key(Qt::Key_PageDown);
    QCOMPARE(w.rows().currentRow(), 59);
    w.verifyEditorOnCurrentCell();
}

// fileNew clears the lines while "popis" is being typed into row 2; the typing is dropped with
// them, so the later Tab reports nothing.
void TestKeyValueGrid::movesMadeByTheGridSendNoReport() {
    GridWindow w({"TYP=Server", "NAZEV=Mail", "URL=u"});
    w.enter(2, Key);
    w.keys(QStringLiteral("popis"));
    w.workflow.fileNew(); // clears the lines
    QCOMPARE(w.current(), Cell(0, Key));
    QCOMPARE(w.text(), QString());
    w.verifyEditorOnCurrentCell();
    w.key(Qt::Key_Tab);
    QVERIFY(w.validations.isEmpty());

    // After New the current cell is in the first row, in its column.
    w.workflow.newItem();
    QCOMPARE(w.current(), Cell(0, Value));
    QCOMPARE(w.rows().key(0), QByteArray("TYP"));
    QVERIFY(w.validations.isEmpty());
}

// Only exact upper-case keys have entries: TYP from the language file and TIMESTAMP from the
// clock. A lower-case "typ" and other keys are still asked for, an empty key is not asked for, and
// nothing is asked for a key cell.
void TestKeyValueGrid::pickListRequests_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<Lines>("requests");
    QTest::addColumn<QStringList>("entries");

    const QStringList types = {
        QStringLiteral("Server"),   QStringLiteral("Web"),      QStringLiteral("Mail"),
        QStringLiteral("FTP"),      QStringLiteral("Database"), QStringLiteral("Printer"),
        QStringLiteral("Scanner"),  QStringLiteral("Router"),   QStringLiteral("Switch"),
        QStringLiteral("Firewall"), QStringLiteral("DNS")};
    const FixedClock clock;
    QTest::newRow("TYP") << QByteArray("TYP=Web") << Value << Lines{"TYP"} << types;
    QTest::newRow("TIMESTAMP") << QByteArray("TIMESTAMP=1") << Value << Lines{"TIMESTAMP"}
                               << QStringList{CodePage::toUnicode(MakeTimestamp(clock))};
    QTest::newRow("typ") << QByteArray("typ=Web") << Value << Lines{"typ"} << QStringList();
    QTest::newRow("other key") << QByteArray("URL=u") << Value << Lines{"URL"} << QStringList();
    QTest::newRow("empty key") << QByteArray("=Web") << Value << Lines{} << QStringList();
    QTest::newRow("key cell") << QByteArray("TYP=Web") << Key << Lines{} << QStringList();
}

void TestKeyValueGrid::pickListRequests() {
    QFETCH(QByteArray, line);
    QFETCH(int, column);
    QFETCH(Lines, requests);
    QFETCH(QStringList, entries);

    GridWindow w({"NAZEV=Mail", line});
    // Entering row 0 first clears the records, so the requests counted are those of the click on
    // row 1.
    w.enter(0, Key);
    w.click(1, column);
    QCOMPARE(w.pickListKeys, requests);
    QCOMPARE(w.editor()->pickList(), entries);
    // The drop-down button is shown only when the pick list has entries.
    auto *button = w.editor()->findChild<QToolButton *>(QStringLiteral("dropDown"));
    QVERIFY(button);
    QCOMPARE(button->isVisible(), !entries.isEmpty());

    // Typing stays free, and asks nothing.
    w.keys(QStringLiteral("Other"));
    // In the key column the typing changes the key, so the value expected is the original one
    // after the first '='.
    const QByteArray value =
        column == Value ? QByteArray("Other") : line.mid(line.indexOf('=') + 1);
    QCOMPARE(w.rows().value(1), value);
    QCOMPARE(w.pickListKeys, requests);
}

// enter() clears the request made by its own click. A change of the lines not made by typing asks
// again, typing and leaving the grid do not, and coming back into the cell does.
void TestKeyValueGrid::pickListAskedAgain() {
    GridWindow w({"NAZEV=Mail", "TYP=Web"});
    w.enter(1, Value);
    QCOMPARE(w.pickListKeys, Lines{});

    w.workflow.appendEmptyRow(); // a change of the lines not made by typing
    QCOMPARE(w.pickListKeys, Lines{"TYP"});
    w.keys(QStringLiteral("x"));
    QCOMPARE(w.pickListKeys, Lines{"TYP"});

    w.clickList(0);
    QCOMPARE(w.pickListKeys, Lines{"TYP"});
    w.click(1, Value); // the focus comes back
    QCOMPARE(w.pickListKeys, (Lines{"TYP", "TYP"}));
    QCOMPARE(w.current(), Cell(1, Value));
}

// The entries run Server, Web, Mail and so on; the cell starts at Web.
void TestKeyValueGrid::pickListChoosing() {
    GridWindow w({"NAZEV=Mail", "TYP=Web", "URL=u"});
    w.enter(1, Value);

    // Alt+Down opens the list at the cell's entry, eight entries to a page; Enter chooses.
    w.key(Qt::Key_Down, Qt::AltModifier);
    auto *popup = qobject_cast<QListWidget *>(QApplication::activePopupWidget());
    QVERIFY(popup);
    QVERIFY(w.editor()->isPickListOpen());
    QCOMPARE(popup->currentItem()->text(), QStringLiteral("Web"));
    // The list is scrolled so that the current entry is at its top.
    QCOMPARE(popup->indexAt(QPoint(4, 4)).data().toString(), QStringLiteral("Web"));
    // The viewport is exactly eight rows tall, and the popup is at least as wide as the editor.
    QCOMPARE(popup->viewport()->height(), 8 * popup->sizeHintForRow(0));
    QVERIFY(popup->width() >= w.editor()->width());
    w.key(Qt::Key_Down);
    // Down moves from Web to Mail, and Enter stores it and returns the focus to the grid.
    w.key(Qt::Key_Return);
    QTRY_VERIFY(!w.editor()->isPickListOpen());
    QVERIFY(w.focusInGrid());
    QCOMPARE(w.rows().value(1), QByteArray("Mail"));
    QCOMPARE(w.text(), QStringLiteral("Mail"));

    // Escape closes the list without a choice; Alt+Up opens it too.
    w.key(Qt::Key_Up, Qt::AltModifier);
    QVERIFY(w.editor()->isPickListOpen());
    w.key(Qt::Key_Escape);
    QTRY_VERIFY(!w.editor()->isPickListOpen());
    QCOMPARE(w.rows().value(1), QByteArray("Mail"));

    // The button opens it; a click chooses.
    QTest::mouseClick(w.editor()->findChild<QToolButton *>(QStringLiteral("dropDown")),
                      Qt::LeftButton);
    popup = qobject_cast<QListWidget *>(QApplication::activePopupWidget());
    QVERIFY(popup);
    // Item 0 is Server.
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {},
                      popup->visualItemRect(popup->item(0)).center());
    QTRY_VERIFY(!w.editor()->isPickListOpen());
    QCOMPARE(w.rows().value(1), QByteArray("Server"));

    // A double-click puts in the next entry, and after the last the first.
    w.doubleClick(1, Value);
    // From Server the next entry is Web; typed DNS is the last entry, so the next double-click
    // wraps to Server.
    QCOMPARE(w.rows().value(1), QByteArray("Web"));
    w.keys(QStringLiteral("DNS"));
    w.doubleClick(1, Value);
    QCOMPARE(w.rows().value(1), QByteArray("Server"));

    // Chosen entries are the user's changes.
    w.key(Qt::Key_Down);
    // The chosen value is reported when the cell is left, as typed values are: column 1, row 1,
    // key TYP, value Server.
    QCOMPARE(w.validations, QStringList{QStringLiteral("1 1 TYP Server")});
}

// Each CR and each LF becomes one space, except a CR LF pair, which becomes one; code 26 is
// dropped. A tab stays, and accented letters are stored as the code page's bytes and shown as
// typed.
void TestKeyValueGrid::pastedText_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");

    // "first\r\nsecond" gives one space, while "a\n\rb" below gives two because LF then CR is not
    // a pair.
    QTest::newRow("CR LF") << Value << QStringLiteral("first\r\nsecond")
                           << QByteArray("first second") << QStringLiteral("first second");
    QTest::newRow("LF") << Value << QStringLiteral("a\nb\n") << QByteArray("a b ")
                        << QStringLiteral("a b ");
    QTest::newRow("CR") << Value << QStringLiteral("a\rb") << QByteArray("a b")
                        << QStringLiteral("a b");
    QTest::newRow("LF CR is two breaks")
        << Value << QStringLiteral("a\n\rb") << QByteArray("a  b") << QStringLiteral("a  b");
    QTest::newRow("code 26") << Value
                             << QStringLiteral("a\x1a"
                                               "b")
                             << QByteArray("ab") << QStringLiteral("ab");
    QTest::newRow("in a key") << Key << QStringLiteral("NA\r\nZEV\x1a") << QByteArray("NA ZEV")
                              << QStringLiteral("NA ZEV");
    QTest::newRow("tab and accents stay") << Value << QStringLiteral("P\u0159\u00edkaz\tv\u0161e")
                                          << QByteArray("P\xf8\xedkaz\tv\x9a"
                                                        "e")
                                          << QStringLiteral("P\u0159\u00edkaz\tv\u0161e");
}

void TestKeyValueGrid::pastedText() {
    QFETCH(int, column);
    QFETCH(QString, pasted);
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);

    GridWindow w({"TYP=Server", "POPIS=x"});
    w.enter(1, column);
    w.paste(pasted);
    // The stored bytes are read from the key or the value of row 1, matching the column pasted
    // into.
    QCOMPARE(column == Key ? w.rows().key(1) : w.rows().value(1), stored);
    QCOMPARE(w.text(), shown);
    QVERIFY(w.errors.isEmpty());
    // The caret stays after the pasted text, so typing goes on there.
    w.keys(QStringLiteral("!"));
    QCOMPARE(w.text(), shown + QLatin1Char('!'));
}

// The error names the character in quotes with its U+ code; for the character outside the basic
// plane only the code is required.
void TestKeyValueGrid::characterTheCodePageCannotHold_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("named");

    QTest::newRow("check mark") << QStringLiteral("ok \u2713")
                                << QStringLiteral("\"\u2713\" (U+2713)");
    QTest::newRow("outside the basic plane")
        << QString::fromUtf8("\xf0\x9f\x98\x80") << QStringLiteral("(U+1F600)");
    QTest::newRow("Cyrillic") << QStringLiteral("\u0416") << QStringLiteral("\"\u0416\" (U+0416)");
}

void TestKeyValueGrid::characterTheCodePageCannotHold() {
    QFETCH(QString, pasted);
    QFETCH(QString, named);

    GridWindow w({"TYP=Server", "POPIS=abc"});
    w.enter(1, Value);
    // The caret goes to the end, so a successful paste would append; instead the whole paste is
    // refused with one error, nothing stored and no OnStringsChanging, and typing still works
    // afterwards.
    w.key(Qt::Key_End);
    w.paste(pasted);
    QCOMPARE(w.errors.size(), 1);
    QVERIFY2(w.errors.first().contains(named), qPrintable(w.errors.first()));
    QCOMPARE(w.text(), QStringLiteral("abc"));
    QCOMPARE(w.rows().lines(), (Lines{"TYP=Server", "POPIS=abc"}));
    QCOMPARE(w.stringsChanging, 0);
    w.keys(QStringLiteral("d"));
    QCOMPARE(w.rows().value(1), QByteArray("abcd"));
}

// Plain keys and Ctrl+A both report characters, Ctrl+A as QChar(1). Releases are reported for
// every key, Control included: A, B, then A and Control for Ctrl+A.
void TestKeyValueGrid::characterTypedAndKeyReleased() {
    GridWindow w({"TYP=Server"});
    QList<int> released;
    QList<Qt::KeyboardModifiers> releasedWith;
    QObject::connect(w.grid, &KeyValueGrid::keyReleased, w.grid,
                     [&](int key, Qt::KeyboardModifiers modifiers) {
                         released.append(key);
                         releasedWith.append(modifiers);
                     });
    // The editor starts with "Server" selected, so "ab" replaces it.
    w.keys(QStringLiteral("ab"));
    w.key(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w.typed, QStringLiteral("ab") + QChar(1));
    QCOMPARE(released, (QList<int>{Qt::Key_A, Qt::Key_B, Qt::Key_A, Qt::Key_Control}));

    // A slot that takes the focus away (to the key chooser) ends the key there.
    QObject::connect(w.grid, &KeyValueGrid::characterTyped, w.list, [&](QChar ch) {
        if (ch == QChar(1))
            w.list->setFocus(Qt::OtherFocusReason);
    });
    w.key(Qt::Key_A, Qt::ControlModifier);
    QVERIFY(w.list->hasFocus());
    QCOMPARE(w.rows().value(0), QByteArray("ab"));

    // Insert is reported when released, with the modifiers held; auto-repeat reports nothing.
    w.click(0, Value);
    released.clear();
    releasedWith.clear();
    // Ctrl+Insert appends a line through the fixture's slot, and the release reports Control as
    // held.
    w.key(Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(released, (QList<int>{Qt::Key_Insert, Qt::Key_Control}));
    QCOMPARE(releasedWith.first(), Qt::ControlModifier);
    QCOMPARE(w.rows().lineCount(), 2);
    // A release flagged as auto-repeat, sent straight to the editor, adds no report.
    QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_Insert, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(w.editor(), &repeated);
    QCOMPARE(released.size(), 2);
}

// Only a line with the key ICON in upper case whose value starts with "BASE64=" and holds a valid
// PNG gets a picture. Pictures wider or taller than 256 are scaled to fit with their proportions
// kept, so 512 by 128 shows as 256 by 64; smaller ones keep their size.
void TestKeyValueGrid::iconPictures_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QSize>("shown"); // empty: no picture

    const QByteArray dot = fileBytes(QStringLiteral(VANDREL_TEST_DATA "/workflow/dot.png"));
    QImage wide(512, 128, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::blue);
    QTest::newRow("1 pixel") << iconLine(dot) << QSize(1, 1);
    QTest::newRow("small") << iconLine(pngOf(small)) << QSize(40, 30);
    QTest::newRow("larger than 256") << iconLine(pngOf(wide)) << QSize(256, 64);
    QTest::newRow("key in lower case") << iconLine(dot, "icon") << QSize();
    QTest::newRow("another key") << iconLine(dot, "POPIS") << QSize();
    QTest::newRow("without BASE64=") << QByteArray("ICON=" + dot.toBase64()) << QSize();
    QTest::newRow("not a PNG") << QByteArray("ICON=BASE64=R0lGODlhAQABAAAAACw=") << QSize();
    QTest::newRow("PNG cut short") << QByteArray("ICON=BASE64=iVBORw0KGgoAAAANSUhEUg==") << QSize();
    QTest::newRow("not Base64") << QByteArray("ICON=BASE64=iVBORw0KGgo*AAAANSUhEUg==") << QSize();
    // The case's file gives no picture.
    QTest::newRow("header asking for 13 GB")
        << iconLine(fileBytes(QStringLiteral(VANDREL_TEST_DATA "/window/huge-header.png")))
        << QSize();
}

void TestKeyValueGrid::iconPictures() {
    QFETCH(QByteArray, line);
    QFETCH(QSize, shown);

    GridWindow w({"NAZEV=Mail", line});
    auto *delegate = qobject_cast<KeyValueDelegate *>(w.grid->itemDelegate());
    QVERIFY(delegate);
    // The delegate returns a pointer to a cached preview, or null when the value has none.
    const IconPreviewCache::Preview *picture = delegate->preview(w.rows().index(1, Value));
    QCOMPARE(picture != nullptr, !shown.isEmpty());
    QVERIFY(!delegate->preview(w.rows().index(1, Key)));
    if (picture) {
        QVERIFY(!picture->thumbnail.isNull());
        // The tooltip's HTML states the shown size as width and height attributes.
        QVERIFY(picture->toolTip.contains(QStringLiteral("width=\"%1\"").arg(shown.width())));
        QVERIFY(picture->toolTip.contains(QStringLiteral("height=\"%1\"").arg(shown.height())));
        // Looked up again, the picture is the one decoded before.
        QCOMPARE(delegate->preview(w.rows().index(1, Value)), picture);
    }

    // The cell shows its text either way; the editor on it has the picture as well.
    const QString value = QString::fromLatin1(line.mid(line.indexOf('=') + 1));
    QCOMPARE(w.grid->model()->index(1, Value).data().toString(), value);
    w.click(1, Value);
    QCOMPARE(w.text(), value);
    // The editor's tooltip is set only when the value has a picture.
    QCOMPARE(w.editor()->toolTip().isEmpty(), shown.isEmpty());
    // Forces painting of both kinds of cell; the test asserts nothing about the pixels.
    w.grid->viewport()->repaint(); // paints with and without the picture
}

// 300 by 150 is scaled by 256/300 to fit, giving 256 by 128; the green pixels' bounding rectangle
// gives the size actually drawn.
void TestKeyValueGrid::iconToolTipShowsThePicture() {
    QImage image(300, 150, QImage::Format_RGB32);
    image.fill(Qt::green);
    GridWindow w({iconLine(pngOf(image))});
    auto *delegate = qobject_cast<KeyValueDelegate *>(w.grid->itemDelegate());
    const IconPreviewCache::Preview *picture = delegate->preview(w.rows().index(0, Value));
    QVERIFY(picture);
    // Shown as a tooltip shows rich text, the picture comes out at 256 by 128 pixels.
    QLabel label(picture->toolTip);
    QImage shown(label.sizeHint(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    label.resize(shown.size());
    label.render(&shown);
    QRect green;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixelColor(x, y) == QColor(Qt::green))
                green |= QRect(x, y, 1, 1);
        }
    }
    QCOMPARE(green.size(), QSize(256, 128));
}

// The boundary of the editor's limit: a value exactly MaxEditLength long is editable, one byte
// more is not.
void TestKeyValueGrid::longValues_data() {
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<bool>("tooLong");

    QTest::newRow("as long as the editor takes") << CellEditor::MaxEditLength << false;
    QTest::newRow("one longer") << CellEditor::MaxEditLength + 1 << true;
    QTest::newRow("20 MB") << qsizetype(20 * 1024 * 1024) << true;
}

// A value too long for a line edit is shown read-only and stays byte for byte through moves,
// typing and Save item; one the editor takes is typed into as any other.
void TestKeyValueGrid::longValues() {
    QFETCH(qsizetype, length);
    QFETCH(bool, tooLong);

    // A byte above 0x7F at the start and an '=' at the end check that the value comes back byte
    // for byte.
    QByteArray value(length, 'v');
    value[0] = '\xe1';
    value[length - 1] = '=';
    const QByteArray line = "POPIS=" + value;
    GridWindow w({"TYP=Server", "NAZEV=Mail", line});
    w.click(2, Value);
    auto *note = w.editor()->findChild<QLabel *>(QStringLiteral("tooLong"));
    QVERIFY(note);
    QCOMPARE(w.editor()->isReadOnly(), tooLong);
    QCOMPARE(note->isVisible(), tooLong);
    if (tooLong) {
        // The read-only editor shows at most DisplayLength characters and an ellipsis (U+2026).
        QVERIFY(w.text().endsWith(QChar(0x2026)));
        QVERIFY(w.text().size() <= GridRows::DisplayLength + 1);
        // The note gives the full length formatted for the current locale.
        QVERIFY(note->text().contains(QLocale().toString(length)));
    } else {
        QCOMPARE(w.text().size(), length);
    }

    w.key(Qt::Key_End);
    w.keys(QStringLiteral("x"));
    // A read-only value ignores the typed "x"; an editable one gets it appended.
    QCOMPARE(w.rows().lines().at(2), tooLong ? line : line + "x");
    QCOMPARE(w.workflow.itemSaved(), false); // the rows were built by hand, never saved

    // Back and forth, and an edit of its key: the value stays as it was.
    w.click(0, Value);
    QVERIFY(!w.editor()->isReadOnly());
    QVERIFY(!note->isVisible());
    // Home then X in the key cell makes the key "XPOPIS" while the long value is untouched.
    w.click(2, Key);
    w.key(Qt::Key_Home);
    w.keys(QStringLiteral("X"));
    w.click(2, Value);
    // Typed one longer, a value the editor took is shown read-only from now on.
    QCOMPARE(w.editor()->isReadOnly(), true);
    const QByteArray stored = "XPOPIS=" + value + (tooLong ? "" : "x");
    QCOMPARE(w.rows().lines().at(2), stored);

    // Save item copies the lines into the record unchanged.
    w.workflow.saveItem();
    QCOMPARE(w.workflow.items().count(), 1);
    QCOMPARE(w.workflow.items().record(0).lines().at(2), stored);
}

// More pictures than a grid shows at once are all remembered: looked up again, none is decoded
// anew (a new decoding gives a new icon).
void TestKeyValueGrid::manyPicturesDecodedOnce() {
    // Forty distinct lines are made by appending a different byte after the same PNG data.
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QByteArray png = pngOf(image);
    Lines lines;
    for (int i = 0; i < 40; ++i)
        lines.append(
            iconLine(png + char(i))); // each its own line; the byte after the end is not read
    GridWindow w(lines);
    auto *delegate = qobject_cast<KeyValueDelegate *>(w.grid->itemDelegate());
    QList<qint64> first;
    for (int row = 0; row < lines.size(); ++row) {
        const IconPreviewCache::Preview *picture = delegate->preview(w.rows().index(row, Value));
        QVERIFY(picture);
        // A QImage's cacheKey changes for a new image, so an equal key on the second pass shows
        // each thumbnail was not decoded anew.
        first.append(picture->thumbnail.cacheKey());
    }
    for (int row = 0; row < lines.size(); ++row)
        QCOMPARE(delegate->preview(w.rows().index(row, Value))->thumbnail.cacheKey(), first[row]);
}

void TestKeyValueGrid::currentCellStaysOnItsLine_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<QString>("change");
    QTest::addColumn<Lines>("expected");
    QTest::addColumn<Cell>("landing");

    const Lines lines = {"TYP=Server", "NAZEV=Mail", "POPIS=x", "URL=u"};
    const Lines withEmpty = {"TYP=Server", "NAZEV=Mail", "=", "URL=u"};
    // Adds one data row from plain arguments to keep the table short.
    const auto row = [](const char *name, Lines before, Cell cell, const char *change, Lines after,
                        Cell landing) {
        QTest::newRow(name) << before << cell << QString::fromLatin1(change) << after << landing;
    };
    // Lines added, filled or rewritten, above or below: the current cell does not move.
    row("Insert released: a line appended below", lines, {2, Key}, "insert", lines + Lines{""},
        {2, Key});
    row("Add key: a line appended below", lines, {2, Value}, "add key", lines + Lines{"OBLAST="},
        {2, Value});
    row("Add key fills the current empty row", withEmpty, {2, Key}, "add key",
        {"TYP=Server", "NAZEV=Mail", "OBLAST=", "URL=u"}, {2, Key});
    row("a value set above", lines, {2, Value}, "set TYP",
        {"TYP=Web", "NAZEV=Mail", "POPIS=x", "URL=u"}, {2, Value});
    row("a key rewritten above", {"typ=Server", "NAZEV=Mail", "POPIS=x"}, {1, Key},
        "commit first key", {"TYP=Server", "NAZEV=Mail", "POPIS=x"}, {1, Key});
    // Lines deleted: the current cell stays on its line, or at its row number when it was the
    // line deleted (the last row when none is left there).
    row("a line deleted above", lines, {2, Key}, "delete first", {"NAZEV=Mail", "POPIS=x", "URL=u"},
        {1, Key});
    row("a line deleted below", lines, {2, Key}, "delete last",
        {"TYP=Server", "NAZEV=Mail", "POPIS=x"}, {2, Key});
    row("Ctrl+Delete on a middle line", lines, {1, Value}, "Ctrl+Delete",
        {"TYP=Server", "POPIS=x", "URL=u"}, {1, Value});
    // When the deleted line was the last, the current cell goes to the new last row.
    row("Ctrl+Delete on the last line", lines, {3, Key}, "Ctrl+Delete",
        {"TYP=Server", "NAZEV=Mail", "POPIS=x"}, {2, Key});
    row("Escape removes the current empty row", withEmpty, {2, Value}, "Escape",
        {"TYP=Server", "NAZEV=Mail", "URL=u"}, {2, Value});
    // Cleared: the first row, in the column it was in.
    row("File New clears", lines, {3, Key}, "file new", {}, {0, Key});
    // Moved by the workflow (going to an item's line).
    row("the workflow moves it", lines, {0, Value}, "workflow moves", lines, {3, Key});
}

// Wherever the lines change, the view, the rows and the editor agree on the current cell, which
// stays on its line.
void TestKeyValueGrid::currentCellStaysOnItsLine() {
    QFETCH(Lines, lines);
    QFETCH(Cell, cell);
    QFETCH(QString, change);
    QFETCH(Lines, expected);
    QFETCH(Cell, landing);

    GridWindow w(lines);
    w.enter(cell.first, cell.second);
    // Maps each data row's change name to the action; at() throws std::out_of_range for a name not
    // listed.
    const std::map<QString, std::function<void()>> changes = {
        {QStringLiteral("insert"), [&] { w.key(Qt::Key_Insert); }},
        {QStringLiteral("add key"), [&] { w.workflow.addKey("OBLAST"); }},
        {QStringLiteral("set TYP"), [&] { w.rows().setValueByKey("TYP", "Web"); }},
        {QStringLiteral("commit first key"), [&] { w.workflow.keyCommitted(0); }},
        {QStringLiteral("delete first"), [&] { w.rows().deleteRow(0); }},
        {QStringLiteral("delete last"), [&] { w.rows().deleteRow(w.rows().lineCount() - 1); }},
        {QStringLiteral("Ctrl+Delete"), [&] { w.key(Qt::Key_Delete, Qt::ControlModifier); }},
        {QStringLiteral("Escape"), [&] { w.key(Qt::Key_Escape); }},
        {QStringLiteral("file new"), [&] { w.workflow.fileNew(); }},
        {QStringLiteral("workflow moves"), [&] { w.rows().setCurrentCell(3, Key); }},
    };
    changes.at(change)();

    QCOMPARE(w.rows().lines(), expected);
    QCOMPARE(w.current(), landing);
    w.verifyEditorOnCurrentCell();
    QCOMPARE(w.text(), w.grid->model()->index(landing.first, landing.second).data().toString());
    QVERIFY(w.focusInGrid());
    QVERIFY(w.validations.isEmpty());
    QVERIFY(w.errors.isEmpty());

    // The user goes on from there: a move down and back lands on the same line again.
    const QByteArray line =
        landing.first < w.rows().lineCount() ? w.rows().lines().at(landing.first) : QByteArray();
    // Tab and Shift+Tab out and back must return to the same cell on the same line, so the grid's
    // notion of the current line was not left stale.
    w.key(Qt::Key_Tab);
    w.key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(w.current(), landing);
    QCOMPARE(landing.first < w.rows().lineCount() ? w.rows().lines().at(landing.first)
                                                  : QByteArray(),
             line);
    w.verifyEditorOnCurrentCell();
}

// selectedFromStart 3 means the first three shown characters are selected, so only "vvv" is
// copied; -1 copies everything.
void TestKeyValueGrid::longValueCopiedWhole_data() {
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<bool>("byMenu");
    QTest::addColumn<int>("selectedFromStart"); // -1: all of it

    const qsizetype editable = CellEditor::MaxEditLength;
    const qsizetype tooLong = CellEditor::MaxEditLength + 1;
    QTest::newRow("editable, Ctrl+C") << editable << false << -1;
    QTest::newRow("read-only, Ctrl+C") << tooLong << false << -1;
    QTest::newRow("read-only, menu") << tooLong << true << -1;
    QTest::newRow("read-only, 3 characters") << tooLong << false << 3;
    QTest::newRow("read-only, 3 characters, menu") << tooLong << true << 3;
}

// Copying a value shown only in part takes the whole value; a selection short of the end of what
// is shown takes just that.
void TestKeyValueGrid::longValueCopiedWhole() {
    QFETCH(qsizetype, length);
    QFETCH(bool, byMenu);
    QFETCH(int, selectedFromStart);

    QByteArray value(length, 'v');
    // The last byte differs, so a copy of only the shown part cannot pass as whole.
    value[length - 1] = 'z';
    GridWindow w({"TYP=Server", "NAZEV=Mail", "POPIS=" + value});
    w.click(2, Value);
    // Cleared first, so text left from an earlier test cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    if (selectedFromStart >= 0)
        w.editor()->setSelection(0, selectedFromStart);
    if (byMenu) {
        // Qt's standard menu for the editor; the Copy entry is found by its text starting with
        // "&Copy", and the test fails if none matches.
        std::unique_ptr<QMenu> menu(w.editor()->createStandardContextMenu());
        QAction *copy = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text().startsWith(u"&Copy"_qs))
                copy = action;
        }
        QVERIFY(copy);
        copy->trigger();
    } else {
        w.key(Qt::Key_C, Qt::ControlModifier);
    }
    const QString copied = QGuiApplication::clipboard()->text();
    if (selectedFromStart >= 0) {
        QCOMPARE(copied, QString(selectedFromStart, QLatin1Char('v')));
    } else {
        // A copy with no partial selection holds every byte of the value, including the last one,
        // which is not shown.
        QCOMPARE(copied.size(), length);
        QVERIFY(copied.endsWith(QLatin1Char('z')));
    }
}

// Creates the application the tests need for windows, focus and the clipboard, then runs every
// private slot in order.
QTEST_MAIN(TestKeyValueGrid)
#include "tst_keyvaluegrid.moc"
