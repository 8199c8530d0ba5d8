/*
 * Exercises GridRows, a two-column key/value table model over stored byte lines that also tracks a
 * current cell. Each case builds a Fixture that loads lines, sets the current cell, attaches the
 * model tester and records the model's signals. It then runs one operation or one typed setData
 * and checks four things: the resulting lines, how many rowsAboutToChange/rowsChanged pairs were
 * emitted, where the current cell went, and that every shown cell that changed was covered by a
 * dataChanged range. Separate tests cover the blank row an empty grid shows, display truncation
 * and current cells outside the table.
 */
#include "gridrows.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <tuple>

using Lines = QList<QByteArray>;
using Operation = std::function<void(GridRows &)>;
// Without this declaration, QTest::addColumn<Operation> and QFETCH cannot hold a std::function in
// the test data.
Q_DECLARE_METATYPE(Operation)

namespace {

// A grid with lines and a current cell, with the model tester attached, that records the lines
// as they stood at each rows-about-to-change report and which cells the model said changed.
struct Fixture {
    // Declared before the tester because members are built in declaration order: the tester needs
    // the model to exist when it is attached, and it is destroyed before the model.
    GridRows rows;
    // QtTest mode makes any model consistency failure found by the tester fail the running test
    // function instead of only logging it.
    QAbstractItemModelTester tester{&rows, QAbstractItemModelTester::FailureReportingMode::QtTest};
    // One entry per rowsAboutToChange, holding the lines as they stood before the change, so its
    // size is the number of announced changes.
    QList<Lines> reports;
    // The lines and the current cell at each rowsChanged().
    QList<std::tuple<Lines, int, int>> completions;
    // Top-left and bottom-right index of each dataChanged emission, searched later by
    // reportedChanged.
    QList<QPair<QModelIndex, QModelIndex>> changedRanges;

    // Lines are appended and the current cell is set before any connection exists, so the setup
    // itself adds nothing to reports, completions or changedRanges.
    Fixture(const Lines &lines, int currentRow = 0, int currentColumn = GridRows::ValueColumn) {
        for (const QByteArray &line : lines)
            rows.appendLine(line);
        rows.setCurrentCell(currentRow, currentColumn);
        // The grid is the context object, so these connections end with the grid, and the lambdas
        // can reach this fixture through the captured pointer.
        QObject::connect(&rows, &GridRows::rowsAboutToChange, &rows,
                         [this] { reports.append(rows.lines()); });
        QObject::connect(&rows, &GridRows::rowsChanged, &rows, [this] {
            completions.append({rows.lines(), rows.currentRow(), rows.currentColumn()});
        });
        QObject::connect(&rows, &GridRows::dataChanged, &rows,
                         [this](const QModelIndex &from, const QModelIndex &to) {
                             changedRanges.append({from, to});
                         });
    }

    // Collects the DisplayRole text of columns 0 and 1 for every row, including the single blank
    // row of an empty grid. This is the shown text, which can be shorter than the stored value.
    QList<QStringList> cells() const {
        QList<QStringList> out;
        for (int row = 0; row < rows.rowCount(); ++row) {
            out.append(
                {rows.index(row, 0).data().toString(), rows.index(row, 1).data().toString()});
        }
        return out;
    }

    // Returns true when any recorded range encloses the cell; for example, a range from (1,0) to
    // (1,1) covers (1,1) but not (2,0).
    bool reportedChanged(int row, int column) const {
        for (const auto &[from, to] : changedRanges) {
            if (row >= from.row() && row <= to.row() && column >= from.column() &&
                column <= to.column())
                return true;
        }
        return false;
    }

    // Every cell whose shown text changed while the row count stayed was announced.
    void verifyChangesAnnounced(const QList<QStringList> &before) const {
        // Cells are compared only when the row count is unchanged, because otherwise rows no
        // longer line up by position and dataChanged is not what announces the difference.
        const QList<QStringList> after = cells();
        if (after.size() != before.size())
            return;
        for (int row = 0; row < after.size(); ++row) {
            // Two columns, matching the pair of texts cells() stores per row.
            for (int column = 0; column < 2; ++column) {
                if (after[row][column] != before[row][column])
                    QVERIFY2(
                        reportedChanged(row, column),
                        qPrintable(
                            QStringLiteral("cell %1,%2 changed unannounced").arg(row).arg(column)));
            }
        }
    }
};

} // namespace

// Test object whose private slots QTest runs in declaration order; each _data slot feeds the slot
// of the same name without the suffix.
class TestGridRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void operations_data();
    void operations();
    void typedChange_data();
    void typedChange();
    void emptyGridShowsOneBlankRow();
    void longTextIsShownCutShort();
    void setCurrentCellIgnoresCellsOutsideTheTable();
};

// Columns are the starting lines and current cell, the operation, the lines expected afterwards,
// the expected number of reports, and the current cell expected afterwards.
void TestGridRows::operations_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<int>("currentColumn");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Lines>("expected");
    QTest::addColumn<int>("reportCount");
    QTest::addColumn<int>("expectedRow");
    QTest::addColumn<int>("expectedColumn");

    // Shared three-line start used by the operations that need a filled grid.
    const Lines three = {"TYP=Server", "NAZEV=Mail", "URL=x"};
    const int key = GridRows::KeyColumn;
    const int value = GridRows::ValueColumn;

    // Clearing three lines from row 2 gives one report and ends on row 0, which is then the blank
    // row, with the key column kept.
    QTest::newRow("clear moves to the first row, same column")
        << three << 2 << key << Operation([](GridRows &r) { r.clear(); }) << Lines{} << 1 << 0
        << key;
    // An empty grid has nothing to clear: no report and no move.
    QTest::newRow("clear of an empty grid is no change")
        << Lines{} << 0 << value << Operation([](GridRows &r) { r.clear(); }) << Lines{} << 0 << 0
        << value;
    QTest::newRow("append to an empty grid")
        << Lines{} << 0 << value << Operation([](GridRows &r) { r.appendLine("TYP=Server"); })
        << Lines{"TYP=Server"} << 1 << 0 << value;
    // Appending leaves the current cell where it was, here row 1 in the key column.
    QTest::newRow("append keeps the current cell")
        << three << 1 << key << Operation([](GridRows &r) { r.appendLine(""); })
        << Lines{"TYP=Server", "NAZEV=Mail", "URL=x", ""} << 1 << 1 << key;
    // A line of just "=" counts as an empty row, so insertRow writes into it in place instead of
    // adding a line, and the current row stays 1.
    QTest::newRow("insert-row fills an empty current row")
        << Lines{"TYP=Server", "=", "URL=x"} << 1 << value
        << Operation([](GridRows &r) { r.insertRow("POPIS", "abc"); })
        << Lines{"TYP=Server", "POPIS=abc", "URL=x"} << 1 << 1 << value;
    // An empty line without any '=' is also filled in place; the whole "BASE64=AA==" stays as the
    // value after the first '='.
    QTest::newRow("insert-row fills an empty line without '='")
        << Lines{"TYP=Server", ""} << 1 << key
        << Operation([](GridRows &r) { r.insertRow("ICON", "BASE64=AA=="); })
        << Lines{"TYP=Server", "ICON=BASE64=AA=="} << 1 << 1 << key;
    // When the current row already holds something, the new line goes to the end and the current
    // cell does not move.
    QTest::newRow("insert-row appends after a filled current row")
        << three << 0 << value << Operation([](GridRows &r) { r.insertRow("POPIS", ""); })
        << Lines{"TYP=Server", "NAZEV=Mail", "URL=x", "POPIS="} << 1 << 0 << value;
    // In an empty grid, the blank row becomes the first real line "URL=".
    QTest::newRow("insert-row into the blank row of an empty grid")
        << Lines{} << 0 << key << Operation([](GridRows &r) { r.insertRow("URL", ""); })
        << Lines{"URL="} << 1 << 0 << key;
    // Writing an empty key and value over "=" leaves identical bytes, yet it is still announced
    // once.
    QTest::newRow("insert-row of nothing into an empty row still reports")
        << Lines{"TYP=Server", "="} << 1 << value
        << Operation([](GridRows &r) { r.insertRow("", ""); }) << Lines{"TYP=Server", "="} << 1 << 1
        << value;
    // The search runs from the top and ignores case, so "typ=a" at row 0 is changed and "TYP=b" is
    // not. The stored key keeps its own spelling.
    QTest::newRow("set-value-by-key finds the first key ignoring case")
        << Lines{"typ=a", "TYP=b"} << 0 << value
        << Operation([](GridRows &r) { r.setValueByKey("TYP", "Web"); })
        << Lines{"typ=Web", "TYP=b"} << 1 << 0 << value;
    // The key passed in and the stored key are different bytes yet match; only the value is
    // replaced, and the stored key spelling remains.
    QTest::newRow("set-value-by-key folds accented letters")
        << Lines{"P\xd8\xcdKAZ=a"} << 0 << value
        << Operation([](GridRows &r) { r.setValueByKey("p\xf8\xedkaz", "b"); })
        << Lines{"P\xd8\xcdKAZ=b"} << 1 << 0 << value;
    // When no line has the key, it behaves like insertRow: the empty current row 1 is filled.
    QTest::newRow("set-value-by-key of a missing key fills an empty current row")
        << Lines{"TYP=Server", "="} << 1 << value
        << Operation([](GridRows &r) { r.setValueByKey("URL", "u"); })
        << Lines{"TYP=Server", "URL=u"} << 1 << 1 << value;
    // With no matching key and a filled current row, the line is appended.
    QTest::newRow("set-value-by-key of a missing key appends")
        << three << 0 << value << Operation([](GridRows &r) { r.setValueByKey("OBLAST", "1"); })
        << Lines{"TYP=Server", "NAZEV=Mail", "URL=x", "OBLAST=1"} << 1 << 0 << value;
    // Only the text before the first '=' is the key, so the value "a=b:c" passes through
    // unchanged.
    QTest::newRow("rewrite keeps a value holding '='")
        << Lines{"url=a=b:c"} << 0 << key << Operation([](GridRows &r) { r.rewriteKey(0, "URL"); })
        << Lines{"URL=a=b:c"} << 1 << 0 << key;
    // Rewriting a key with its own text still counts as one announced change.
    QTest::newRow("rewrite to the same text is a change")
        << three << 0 << key << Operation([](GridRows &r) { r.rewriteKey(1, "NAZEV"); }) << three
        << 1 << 0 << key;
    // Row 0 of an empty grid is the blank row, not a line, so there is nothing to rewrite and no
    // report.
    QTest::newRow("rewrite of a row that is no line")
        << Lines{} << 0 << key << Operation([](GridRows &r) { r.rewriteKey(0, "NAZEV"); })
        << Lines{} << 0 << 0 << key;
    // Removing a line above the current one moves the current row from 2 to 1, so it stays on
    // "URL=x". Since the number changes, currentCellChanged fires once.
    QTest::newRow("delete above the current row keeps it on its line")
        << three << 2 << value << Operation([](GridRows &r) { r.deleteRow(0); })
        << Lines{"NAZEV=Mail", "URL=x"} << 1 << 1 << value;
    QTest::newRow("delete below the current row")
        << three << 0 << key << Operation([](GridRows &r) { r.deleteRow(2); })
        << Lines{"TYP=Server", "NAZEV=Mail"} << 1 << 0 << key;
    // Deleting the current row keeps the number 1, which now shows "URL=x". The cell does not
    // move, so currentCellChanged is not emitted.
    QTest::newRow("delete of the current row keeps its number")
        << three << 1 << key << Operation([](GridRows &r) { r.deleteRow(1); })
        << Lines{"TYP=Server", "URL=x"} << 1 << 1 << key;
    // Deleting the current last row at index 2 leaves only rows 0 and 1, so the current row moves
    // up to 1.
    QTest::newRow("delete of the current last row moves up")
        << three << 2 << key << Operation([](GridRows &r) { r.deleteRow(2); })
        << Lines{"TYP=Server", "NAZEV=Mail"} << 1 << 1 << key;
    // Removing the only line leaves zero lines, and row 0 remains as the blank row.
    QTest::newRow("delete of the only line leaves the blank row")
        << Lines{"TYP=Server"} << 0 << value << Operation([](GridRows &r) { r.deleteRow(0); })
        << Lines{} << 1 << 0 << value;
    // The blank row is not a line, so deleting it changes nothing.
    QTest::newRow("delete of the blank row is no change")
        << Lines{} << 0 << value << Operation([](GridRows &r) { r.deleteRow(0); }) << Lines{} << 0
        << 0 << value;
}

// Runs one operation on the fixture and checks the lines, the signal counts and order, and the
// current cell.
void TestGridRows::operations() {
    QFETCH(Lines, lines);
    QFETCH(int, currentRow);
    QFETCH(int, currentColumn);
    QFETCH(Operation, operation);
    QFETCH(Lines, expected);
    QFETCH(int, reportCount);
    QFETCH(int, expectedRow);
    QFETCH(int, expectedColumn);

    Fixture f(lines, currentRow, currentColumn);
    // Confirms the fixture's setCurrentCell took effect, so the expected cell below is measured
    // from a real starting point.
    QCOMPARE(f.rows.currentRow(), currentRow);
    // The spy is created after the fixture, so the setCurrentCell in the fixture constructor is
    // not counted.
    QSignalSpy moved(&f.rows, &GridRows::currentCellChanged);
    const QList<QStringList> before = f.cells();

    operation(f.rows);

    QCOMPARE(f.rows.lines(), expected);
    QCOMPARE(f.reports.size(), reportCount);
    // The first report must still see the starting lines, which proves the change is announced
    // before it is made.
    if (reportCount > 0)
        QCOMPARE(f.reports.first(), lines); // reported before the change
    QCOMPARE(f.rows.currentRow(), expectedRow);
    QCOMPARE(f.rows.currentColumn(), expectedColumn);
    // Each change is followed by its completion, which sees the current cell already moved.
    QCOMPARE(f.completions.size(), reportCount);
    if (reportCount > 0)
        QCOMPARE(f.completions.last(), std::make_tuple(expected, expectedRow, expectedColumn));
    // currentCellChanged must fire exactly once when the row or column differs and not at all
    // otherwise. For example, deleting current row 1 keeps (1, key), so it gives 0 even though the
    // line under the cell changed.
    const bool cellMoved = expectedRow != currentRow || expectedColumn != currentColumn;
    QCOMPARE(moved.size(), cellMoved ? 1 : 0);
    f.verifyChangesAnnounced(before);
}

// Each row types text into one cell through setData and records whether the model accepts it, the
// lines expected afterwards and how many changes are reported.
void TestGridRows::typedChange_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<Lines>("expected");
    QTest::addColumn<int>("reportCount");

    const int key = GridRows::KeyColumn;
    const int value = GridRows::ValueColumn;
    const Lines mail = {"TYP=Server", "NAZEV=Mail"};

    QTest::newRow("value") << mail << 1 << value << QStringLiteral("Posta") << true
                           << Lines{"TYP=Server", "NAZEV=Posta"} << 1;
    QTest::newRow("key") << mail << 1 << key << QStringLiteral("nazev") << true
                         << Lines{"TYP=Server", "nazev=Mail"} << 1;
    QTest::newRow("value may hold '='") << mail << 0 << value << QStringLiteral("a=b") << true
                                        << Lines{"TYP=a=b", "NAZEV=Mail"} << 1;
    // A '=' in a key would split the line differently, so the edit is refused: setData returns
    // false, the lines are untouched and nothing is reported.
    QTest::newRow("key may not hold '='")
        << mail << 0 << key << QStringLiteral("A=B") << false << mail << 0;
    // Text is stored as code-page bytes, which is what the escaped expected line holds.
    QTest::newRow("text stored in the code page")
        << mail << 1 << value << QStringLiteral("Tiskárna €") << true
        << Lines{"TYP=Server", "NAZEV=Tisk\xe1rna \x80"} << 1;
    // One character the code page cannot hold refuses the whole edit, not just that character.
    QTest::newRow("character outside the code page refused")
        << mail << 1 << value << QStringLiteral("Tiskárna ✓") << false << mail << 0;
    // Accepted, but identical to what is stored, so there is no report.
    QTest::newRow("same text is no change")
        << mail << 1 << value << QStringLiteral("Mail") << true << mail << 0;
    // Emptying the key keeps the line, with nothing before the '='.
    QTest::newRow("emptied cell") << mail << 1 << key << QString() << true
                                  << Lines{"TYP=Server", "=Mail"} << 1;
    // Typing into the blank row of an empty grid creates the first line. A key alone gives "n=".
    QTest::newRow("key into the blank row makes the first line")
        << Lines{} << 0 << key << QStringLiteral("n") << true << Lines{"n="} << 1;
    // A value alone gives "=v".
    QTest::newRow("value into the blank row makes the first line")
        << Lines{} << 0 << value << QStringLiteral("v") << true << Lines{"=v"} << 1;
    // Empty text typed into the blank row is accepted, yet no line is created.
    QTest::newRow("nothing into the blank row")
        << Lines{} << 0 << value << QString() << true << Lines{} << 0;
    // Mending turns "\r\n" into one space and a lone "\n" or "\r" into one space each. So
    // "a\r\nb\nc\rd\n\re" becomes "a b c d  e", where "\n\r" is two breaks and gives two spaces.
    QTest::newRow("line breaks become spaces")
        << mail << 1 << value << QStringLiteral("a\r\nb\nc\rd\n\re") << true
        << Lines{"TYP=Server", "NAZEV=a b c d  e"} << 1;
    // The literal is split because a hex escape would otherwise absorb the following hex digits a
    // and b. After mending, "\x1aa\x1ab" keeps only "ab".
    QTest::newRow("code 26 is dropped") << mail << 1 << value
                                        << QStringLiteral("\x1a"
                                                          "a\x1a"
                                                          "b")
                                        << true << Lines{"TYP=Server", "NAZEV=ab"} << 1;
    // Keys are mended the same way, so the break becomes a space inside the key.
    QTest::newRow("line break in a key") << mail << 1 << key << QStringLiteral("NA\r\nZEV") << true
                                         << Lines{"TYP=Server", "NA ZEV=Mail"} << 1;
    // "a\nb" mends to "a b", which is already stored, so the edit is accepted with no report.
    QTest::newRow("mended to the same text is no change")
        << Lines{"TYP=Server", "NAZEV=a b"} << 1 << value << QStringLiteral("a\nb") << true
        << Lines{"TYP=Server", "NAZEV=a b"} << 0;
    // Text made only of code 26 mends to nothing, so the blank row stays blank.
    QTest::newRow("only code 26 into the blank row")
        << Lines{} << 0 << value << QStringLiteral("\x1a") << true << Lines{} << 0;
}

// Types into one cell of a fixture whose current cell is the default, checks the result, and then
// confirms that other roles are refused.
void TestGridRows::typedChange() {
    QFETCH(Lines, lines);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(Lines, expected);
    QFETCH(int, reportCount);

    Fixture f(lines);
    const QList<QStringList> before = f.cells();
    // setData uses EditRole by default; its return value must match the expected acceptance.
    QCOMPARE(f.rows.setData(f.rows.index(row, column), text), accepted);
    QCOMPARE(f.rows.lines(), expected);
    QCOMPARE(f.reports.size(), reportCount);
    QCOMPARE(f.completions.size(), reportCount);
    if (reportCount > 0)
        QCOMPARE(f.reports.first(), lines);
    // Reading back in EditRole gives the mended text, not the raw text that was typed.
    if (accepted)
        QCOMPARE(f.rows.index(row, column).data(Qt::EditRole).toString(),
                 GridRows::mendedText(text));
    f.verifyChangesAnnounced(before);

    // Only typed edits go through setData.
    QVERIFY(!f.rows.setData(f.rows.index(row, column), QStringLiteral("x"), Qt::DisplayRole));
    QCOMPARE(f.rows.lines(), expected);
}

// A grid with zero lines still shows one row so there is somewhere to type. That row is blank (not
// a line) and empty, and it is editable.
void TestGridRows::emptyGridShowsOneBlankRow() {
    Fixture f({"TYP=Server", "NAZEV=Mail"});
    f.rows.clear();
    QCOMPARE(f.rows.rowCount(), 1);
    QVERIFY(f.rows.isBlankRow(0));
    QVERIFY(f.rows.isEmptyRow(0));
    QCOMPARE(f.rows.lineCount(), 0);
    QCOMPARE(f.rows.index(0, GridRows::KeyColumn).data().toString(), QString());
    QVERIFY(f.rows.flags(f.rows.index(0, GridRows::ValueColumn)) & Qt::ItemIsEditable);
    QCOMPARE(f.rows.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Key"));
    QCOMPARE(f.rows.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));

    // An empty appended line replaces the blank row as row 0. It is now a line, though still
    // empty, and the row count stays 1.
    f.rows.appendLine("");
    QVERIFY(!f.rows.isBlankRow(0));
    QVERIFY(f.rows.isEmptyRow(0)); // a line, and an empty row
    QCOMPARE(f.rows.rowCount(), 1);
    // Only once a real line exists does the next one add a row.
    f.rows.appendLine("NAZEV=Mail");
    QCOMPARE(f.rows.rowCount(), 2);
}

void TestGridRows::longTextIsShownCutShort() {
    // Builds a value three times DisplayLength long for row 0, and a value exactly DisplayLength
    // long for row 1, to test both sides of the cut.
    const QByteArray icon = "BASE64=" + QByteArray(3 * GridRows::DisplayLength, 'A');
    Fixture f({"ICON=" + icon, "NAZEV=" + QByteArray(GridRows::DisplayLength, 'n')});
    const QString shown = f.rows.index(0, GridRows::ValueColumn).data().toString();
    // The shown text is the first DisplayLength characters of the value plus U+2026; EditRole
    // still gives the whole value.
    QCOMPARE(shown, QString::fromLatin1(icon.first(GridRows::DisplayLength)) + QChar(0x2026));
    QCOMPARE(f.rows.index(0, GridRows::ValueColumn).data(Qt::EditRole).toString(),
             QString::fromLatin1(icon));
    // A value exactly DisplayLength long is shown whole, with no ellipsis.
    QCOMPARE(f.rows.index(1, GridRows::ValueColumn).data().toString(),
             QString(GridRows::DisplayLength, QLatin1Char('n')));
}

// With two lines, rows 2 and -1 are outside the table, and so is column 2 with only two columns.
// None of them moves the cell or emits. A valid cell emits once, carrying the row and column as
// arguments.
void TestGridRows::setCurrentCellIgnoresCellsOutsideTheTable() {
    Fixture f({"TYP=Server", "NAZEV=Mail"}, 1, GridRows::KeyColumn);
    QSignalSpy moved(&f.rows, &GridRows::currentCellChanged);
    f.rows.setCurrentCell(2, GridRows::KeyColumn);
    f.rows.setCurrentCell(-1, GridRows::KeyColumn);
    f.rows.setCurrentCell(0, 2);
    QCOMPARE(moved.size(), 0);
    QCOMPARE(f.rows.currentRow(), 1);
    f.rows.setCurrentCell(0, GridRows::ValueColumn);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.first(), QVariantList({0, int(GridRows::ValueColumn)}));
}

QTEST_GUILESS_MAIN(TestGridRows)
#include "tst_gridrows.moc"
