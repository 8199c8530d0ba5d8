#include "editingworkflow.h"
#include "filebytes.h"
#include "filepath.h"
#include "gridrows.h"
#include "itemchecker.h"
#include "itemlist.h"
#include "problemsmodel.h"
#include "problemsproxymodel.h"
#include "scriptedprompter.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kProblems = QStringLiteral(VANDREL_TEST_DATA "/workflow/problems.deu");

// The workflow with a problems model following it.
struct Session {
    ScriptedPrompter prompter;
    EditingWorkflow workflow{prompter};
    ProblemsModel problems{workflow.items(), QLocale::c()};
    QAbstractItemModelTester tester{&problems,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest};

    Session() { problems.follow(workflow); }

    void load(const QString &path) {
        prompter.openChoices.append(path);
        workflow.load();
    }
    void select(qsizetype index) {
        workflow.setListSelection(index);
        workflow.selectItem();
    }
    void setValue(int row, const QString &text) {
        GridRows &rows = workflow.rows();
        QVERIFY(rows.setData(rows.index(row, GridRows::ValueColumn), text));
    }

    // One line per problem: "item | severity | message | line | record row".
    QStringList table() const {
        QStringList out;
        for (int r = 0; r < problems.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < problems.columnCount(); ++c)
                cells << problems.index(r, c).data().toString();
            cells << problems.index(r, 0).data(ProblemsModel::RecordRowRole).toString();
            out << cells.join(QStringLiteral(" | "));
        }
        return out;
    }
};

QStringList loadedTable() {
    return {
        u" | Error | PARSER: Line 16: Blok nema NAZEV | 16 | -1"_qs,
        u" | Error | PARSER: Line 18: No \":\", \"this line has no colon\" found... | 18 | -1"_qs,
        u"Mail | Warning | URL is not a well-formed URL: mail |  | 2"_qs,
        u"Mail | Warning | NAZEV \"Mail\" is also used by another item |  | 1"_qs,
        u"Intranet | Error | Spatny format oblasti: 10.0.0.0 /8 |  | 2"_qs,
        u"Mail | Error | Chybi parametr TYP |  | -1"_qs,
        u"Mail | Warning | NAZEV \"Mail\" is also used by another item |  | 0"_qs,
        u"[UNNAMED] | Error | Chybi parametr NAZEV |  | -1"_qs,
    };
}

ItemRecord record(const QList<QByteArray> &lines) {
    return ItemRecord::fromLines(lines);
}

// A model over a bare list, with its tester and the item names of its rows.
struct Bare {
    ItemList items;
    ProblemsModel problems{items, QLocale::c()};
    QAbstractItemModelTester tester{&problems,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest};

    void add(const QByteArray &name, const QList<QByteArray> &lines) {
        items.append(name, record(lines));
    }
};

// "item: message" of each row of model, in its order.
QStringList rowsOf(const QAbstractItemModel &model) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
        out << model.index(r, ProblemsModel::ItemColumn).data().toString() + u": "_qs +
                   model.index(r, ProblemsModel::MessageColumn).data().toString();
    }
    return out;
}

// "item: message" of every problem that a check of the whole of items gives, in its order.
QStringList checkedRows(const ItemList &items, const QList<Fault> &readerFaults = {}) {
    QList<qsizetype> itemOf;
    const QList<Problem> problems =
        ItemChecker(QLocale::c()).checkCatalogue(items, readerFaults, true, itemOf);
    QStringList out;
    for (qsizetype i = 0; i < problems.size(); ++i) {
        const qint64 count = problems[i].count;
        const QString countText = count == 1  ? u"1 item"_qs
                                  : count > 0 ? QStringLiteral("%1 items").arg(count)
                                              : QString();
        out << (itemOf[i] >= 0 ? QString::fromLatin1(items.name(itemOf[i])) : countText) +
                   u": "_qs + QString::fromLatin1(problems[i].message);
    }
    return out;
}

} // namespace

class TestProblemsModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadListsEveryProblem() {
        Session s;
        s.load(kProblems);
        QVERIFY(!s.problems.isChecking());
        QCOMPARE(s.table(), loadedTable());
        QCOMPARE(s.problems.summary(), u"5 errors, 3 warnings, 0 notes"_qs);
        // A dry run: the log still holds only the reader's messages, the grid nothing.
        QCOMPARE(s.workflow.log().count(), 2);
        QVERIFY(!s.workflow.rows().hasLines());
        QCOMPARE(s.workflow.lastItemIndex(), -1);
    }

    void saveItemChecksOnlyThatItemAgain() {
        Session s;
        s.load(kProblems);
        QSignalSpy resets(&s.problems, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&s.problems, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&s.problems, &QAbstractItemModel::rowsInserted);

        // The name stays: the stored record alone is reported, and checked again.
        s.select(1);
        s.setValue(2, u"10.0.0.0/8"_qs);
        s.workflow.saveItem();
        QCOMPARE(s.workflow.log().lines().last(), QByteArray("Update OK"));
        QStringList expected = loadedTable();
        expected.removeAt(4);
        QCOMPARE(s.table(), expected);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 4);
        QCOMPARE(removed.first().at(2).toInt(), 4);
        QCOMPARE(inserted.count(), 0);

        // Renaming the first "Mail" takes the duplicate warning from the second one too.
        s.select(0);
        s.setValue(1, u"Posta"_qs);
        s.prompter.answers << Prompter::Answer::Yes;
        s.select(3);
        QCOMPARE(s.table(), (QStringList{
                                expected[0],
                                expected[1],
                                u"Posta | Warning | URL is not a well-formed URL: mail |  | 2"_qs,
                                expected[4],
                                expected[6],
                            }));
        QCOMPARE(resets.count(), 0);

        // And naming it "Mail" again brings both back.
        s.select(0);
        s.setValue(1, u"Mail"_qs);
        s.workflow.saveItem();
        QCOMPARE(s.table(), expected);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(s.problems.summary(), u"4 errors, 3 warnings, 0 notes"_qs);
    }

    void deleteAndNewItemFollow() {
        Session s;
        s.load(kProblems);
        s.workflow.setListSelection(0);
        s.prompter.answers << Prompter::Answer::Yes;
        s.workflow.deleteItem();
        QCOMPARE(s.table(), (QStringList{
                                loadedTable()[0],
                                loadedTable()[1],
                                loadedTable()[4],
                                loadedTable()[5],
                                loadedTable()[7],
                            }));

        s.workflow.newItem();
        s.setValue(0, u"Web"_qs);
        s.setValue(1, u"Nove"_qs);
        s.workflow.saveItem(); // fails: empty values
        s.setValue(2, u"p"_qs);
        s.setValue(3, u"http://a.cz"_qs);
        s.setValue(4, u"a.cz"_qs);
        s.setValue(5, u"ftp://a.cz"_qs);
        s.setValue(6, u"10.0.0.0/8"_qs);
        s.setValue(7, u"1104580800 12:00:00 1 Jan 2005"_qs);
        s.workflow.saveItem();
        QCOMPARE(s.workflow.items().count(), 4);
        QCOMPARE(s.table().size(), 5);
        s.workflow.saveItem(); // the same rows once more: the same name
        QCOMPARE(s.table().mid(5),
                 (QStringList{
                     u"Nove | Warning | NAZEV \"Nove\" is also used by another item |  | 1"_qs,
                     u"Nove | Warning | NAZEV \"Nove\" is also used by another item |  | 1"_qs,
                 }));
    }

    void fileNewEndsTheReadersMessagesValidateAllKeepsThem() {
        Session s;
        s.load(kProblems);
        s.workflow.validateAll();
        QCOMPARE(s.table().mid(0, 2), loadedTable().mid(0, 2));
        s.workflow.fileNew();
        QCOMPARE(s.problems.rowCount(), 0);
        QCOMPARE(s.problems.summary(), u"0 errors, 0 warnings, 0 notes"_qs);
    }

    void readerMessagesOfALoadWithoutItems() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.deu"));
        QVERIFY(writeFile(path, "no colon here\n"));
        Session s;
        s.load(kProblems);
        s.load(path);
        QCOMPARE(
            s.table(),
            QStringList{
                u" | Error | PARSER: Line 1: No \":\", \"no colon here\" found... | 1 | -1"_qs});
    }

    // A dropped catalogue file lists its reader's messages as a Load of it does; Undo of a Load,
    // a drop or File New gives back the problems of the catalogue before, its reader's messages
    // among them.
    void readerMessagesFollowDropsAndUndo() {
        Session dropped;
        QCOMPARE(dropped.workflow.takeDroppedFile(FilePath::fromText(kProblems)),
                 EditingWorkflow::Replacement::Replaced);
        QCOMPARE(dropped.table(), loadedTable());

        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("other.deu"));
        QVERIFY(writeFile(other, "TYP: Web\r\nNAZEV: A\r\n\r\nTYP: Web\r\n\r\nno colon\r\n"));
        Session s;
        s.load(kProblems);
        s.load(other);
        const QStringList otherTable = s.table();
        QCOMPARE(otherTable,
                 (QStringList{
                     u" | Error | PARSER: Line 5: Blok nema NAZEV | 5 | -1"_qs,
                     u" | Error | PARSER: Line 6: No \":\", \"no colon\" found... | 6 | -1"_qs,
                     u"[UNNAMED] | Error | Chybi parametr NAZEV |  | -1"_qs,
                 }));
        s.workflow.undo();
        QCOMPARE(s.table(), loadedTable());
        QCOMPARE(s.workflow.takeDroppedFile(FilePath::fromText(other)),
                 EditingWorkflow::Replacement::Replaced);
        QCOMPARE(s.table(), otherTable);
        s.workflow.undo();
        QCOMPARE(s.table(), loadedTable());
        s.workflow.fileNew();
        QCOMPARE(s.problems.rowCount(), 0);
        s.workflow.undo();
        QCOMPARE(s.table(), loadedTable());
        s.workflow.redo();
        QCOMPARE(s.problems.rowCount(), 0);
        QVERIFY(s.prompter.unexpected.isEmpty());
    }

    // A problem that changes in place, and a name shown in the item column, reach the views as
    // dataChanged: a sorted view puts the row where its new text belongs.
    void changesInPlaceAreReported() {
        Bare b;
        b.add("A", {"NAZEV=A", "IDPOLOZKY=1"});
        b.add("B", {"NAZEV=B", "IDPOLOZKY=2"});
        b.problems.itemsReset();
        ProblemsProxyModel byMessage(b.problems);
        byMessage.sort(ProblemsModel::MessageColumn);
        QCOMPARE(rowsOf(byMessage),
                 (QStringList{u"A: Chybi parametr TYP"_qs, u"B: Chybi parametr TYP"_qs}));
        QSignalSpy changed(&b.problems, &QAbstractItemModel::dataChanged);
        QSignalSpy structure(&b.problems, &QAbstractItemModel::rowsInserted);

        // The list reports the record on its own; B now lacks its name instead of its type.
        b.items.setRecord(1, record({"TYP=Web", "IDPOLOZKY=2"}));
        QCOMPARE(structure.size(), 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
        QCOMPARE(rowsOf(byMessage),
                 (QStringList{u"B: Chybi parametr NAZEV"_qs, u"A: Chybi parametr TYP"_qs}));

        // A new name alone: the item column of the item's rows.
        b.items.setName(0, "Z");
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.last().at(0).toModelIndex(),
                 b.problems.index(0, ProblemsModel::ItemColumn));
        QCOMPARE(changed.last().at(1).toModelIndex(),
                 b.problems.index(0, ProblemsModel::ItemColumn));
        QCOMPARE(rowsOf(byMessage),
                 (QStringList{u"B: Chybi parametr NAZEV"_qs, u"Z: Chybi parametr TYP"_qs}));
        QCOMPARE(b.problems.summary(), u"2 errors, 0 warnings, 0 notes"_qs);
    }

    void countsReadAsEnglish_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("severity");
        QTest::addColumn<QString>("text");
        QTest::newRow("no errors") << 0 << 0 << u"0 errors"_qs;
        QTest::newRow("one error") << 1 << 0 << u"1 error"_qs;
        QTest::newRow("one warning") << 1 << 1 << u"1 warning"_qs;
        QTest::newRow("thousands of warnings") << 1176 << 1 << u"1,176 warnings"_qs;
        QTest::newRow("one note") << 1 << 2 << u"1 note"_qs;
        QTest::newRow("a million notes") << 1000000 << 2 << u"1,000,000 notes"_qs;
    }

    // Whatever the desktop's language: the words are English.
    void countsReadAsEnglish() {
        QFETCH(int, count);
        QFETCH(int, severity);
        QFETCH(QString, text);
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        const QString shown = ProblemsModel::countText(count, Problem::Severity(severity));
        QLocale::setDefault(before);
        QCOMPARE(shown, text);
    }

    // Errors first, then warnings, each in item order; notes only when asked for. Any column
    // sorts both ways, rows that compare equal staying in item order.
    void shownOrderAndFilter() {
        Bare b;
        b.add("Beta", {"TYP=Web", "NAZEV=Beta", "URL=a b", "OWNER=x", "IDPOLOZKY=1"});
        b.add("alfa", {"NAZEV=alfa", "IDPOLOZKY=2"});
        b.add("Beta", {"TYP=Web", "NAZEV=Beta", "IDPOLOZKY=3", "COLOUR=red"});
        b.problems.setReaderMessages({"PARSER: Line 9: Blok nema NAZEV"});
        b.problems.itemsReset();
        ProblemsProxyModel shown(b.problems);
        QAbstractItemModelTester tester(&shown,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString reader = u": PARSER: Line 9: Blok nema NAZEV"_qs;
        const QString url = u"Beta: URL is not a well-formed URL: a b"_qs;
        const QString name = u"Beta: NAZEV \"Beta\" is also used by another item"_qs;
        const QString type = u"alfa: Chybi parametr TYP"_qs;
        // An unknown key is one note about the whole catalogue.
        // The Item cell of a note says how many items it concerns.
        const QString owner = u"1 item: Key OWNER is not a known key (1 item)"_qs;
        const QString colour = u"1 item: Key COLOUR is not a known key (1 item)"_qs;
        QCOMPARE(rowsOf(shown), (QStringList{reader, type, url, name, name}));
        QCOMPARE(b.problems.summary(), u"2 errors, 3 warnings, 2 notes"_qs);

        shown.setShown(Problem::Severity::Information, true);
        QCOMPARE(rowsOf(shown), (QStringList{reader, type, url, name, name, colour, owner}));
        shown.setShown(Problem::Severity::Error, false);
        QCOMPARE(rowsOf(shown), (QStringList{url, name, name, colour, owner}));

        shown.setShown(Problem::Severity::Error, true);
        shown.sort(ProblemsModel::ItemColumn, Qt::AscendingOrder);
        QCOMPARE(rowsOf(shown), (QStringList{reader, colour, owner, type, url, name, name}));
        shown.sort(ProblemsModel::ItemColumn, Qt::DescendingOrder);
        QCOMPARE(rowsOf(shown), (QStringList{url, name, name, type, reader, colour, owner}));
        shown.sort(ProblemsModel::LineColumn, Qt::DescendingOrder);
        QCOMPARE(rowsOf(shown).first(), reader);
        QCOMPARE(rowsOf(shown).mid(1), (QStringList{colour, owner, url, name, type, name}));
        shown.sort(ProblemsModel::SeverityColumn, Qt::DescendingOrder);
        QCOMPARE(rowsOf(shown), (QStringList{colour, owner, url, name, name, reader, type}));

        // The severity as a word.
        QCOMPARE(b.problems.index(0, ProblemsModel::SeverityColumn).data().toString(), u"Error"_qs);
        // The reader's message, the two notes about the catalogue, then the items' problems.
        QCOMPARE(b.problems.index(1, ProblemsModel::SeverityColumn).data().toString(), u"Note"_qs);
        QCOMPARE(b.problems.index(3, ProblemsModel::SeverityColumn).data().toString(),
                 u"Warning"_qs);
    }

    // The notes about the whole catalogue follow every change of the list: a key that a changed,
    // added or removed item brings or takes away changes its note's count, or the note goes.
    void catalogueNotesFollowTheList() {
        Bare b;
        b.add("A", {"TYP=Web", "NAZEV=A", "OWNER=x"});
        b.add("B", {"TYP=Web", "NAZEV=B"});
        b.problems.itemsReset();
        const auto notes = [&b] {
            QStringList out;
            for (const QString &row : rowsOf(b.problems)) {
                if (row.contains(u": Key"_qs))
                    out << row;
            }
            return out;
        };
        QCOMPARE(notes(), QStringList{u"1 item: Key OWNER is not a known key (1 item)"_qs});
        b.items.setRecord(1, record({"TYP=Web", "NAZEV=B", "OWNER=y"}));
        QCOMPARE(notes(), QStringList{u"2 items: Key OWNER is not a known key (2 items)"_qs});
        b.items.append("C", record({"TYP=Web", "NAZEV=C", "OWNER=z", "COLOUR=red"}));
        QCOMPARE(notes(), (QStringList{u"1 item: Key COLOUR is not a known key (1 item)"_qs,
                                       u"3 items: Key OWNER is not a known key (3 items)"_qs}));
        b.items.remove(2);
        b.items.remove(0);
        QCOMPARE(notes(), QStringList{u"1 item: Key OWNER is not a known key (1 item)"_qs});
        b.items.setRecord(0, record({"TYP=Web", "NAZEV=B"}));
        QCOMPARE(notes().join(u'|'), QString());
        QCOMPARE(b.problems.summary(), u"0 errors, 0 warnings, 0 notes"_qs);
    }

    // A note that comes, goes or changes its count changes its own row only: the other rows keep
    // their place in a view (no reset), and every row's severity stays right whatever changed.
    void notesChangeTheirRowsOnly() {
        Bare b;
        b.add("A", {"TYP=Web", "NAZEV=A", "OWNER=x"});
        b.add("B", {"NAZEV=B", "OWNER=y"});
        b.add("C", {"TYP=Web", "NAZEV=C", "URL=a b"});
        Fault unnamed;
        unnamed.kind = Fault::Kind::NoName;
        unnamed.line = 9;
        b.problems.setReaderFaults({unnamed});
        b.problems.itemsReset();
        const auto agree = [&b, &unnamed] {
            for (int r = 0; r < b.problems.rowCount(); ++r) {
                if (b.problems.severity(r) != b.problems.problem(r).severity)
                    return false;
            }
            return rowsOf(b.problems) == checkedRows(b.items, {unnamed});
        };
        QVERIFY(agree());
        QSignalSpy reset(&b.problems, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&b.problems, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&b.problems, &QAbstractItemModel::rowsRemoved);
        const int bRow = int(rowsOf(b.problems).indexOf(u"B: Chybi parametr TYP"_qs));
        QVERIFY(bRow > 0);
        const QPersistentModelIndex bError = b.problems.index(bRow, ProblemsModel::MessageColumn);
        const QPersistentModelIndex readerRow = b.problems.index(0, ProblemsModel::MessageColumn);

        b.items.setRecord(0, record({"TYP=Web", "NAZEV=A"})); // OWNER: 2 items, then 1
        QVERIFY(agree());
        QCOMPARE(inserted.count() + removed.count(), 0);
        b.items.setRecord(2, record({"NAZEV=C"})); // C's warning becomes an error in its row
        QVERIFY(agree());
        b.items.setRecord(1, record({"NAZEV=B"})); // the OWNER note goes
        QVERIFY(agree());
        QCOMPARE(removed.count(), 1);
        b.items.setRecord(1, record({"NAZEV=B", "COLOUR=red", "SIZE=1"})); // two notes come
        QVERIFY(agree());
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 0);
        QVERIFY(bError.isValid());
        QCOMPARE(bError.data().toString(), u"Chybi parametr TYP"_qs);
        QCOMPARE(bError.sibling(bError.row(), ProblemsModel::ItemColumn).data().toString(),
                 u"B"_qs);
        QCOMPARE(readerRow.row(), 0);
        QCOMPARE(readerRow.data().toString(), u"PARSER: Line 9: Blok nema NAZEV"_qs);
    }

    // Duplicate NAZEV / IDPOLOZKY warnings are exact: values whose hashes are equal but whose
    // bytes differ are no duplicates, through changes, insertions and removals alike. Each step
    // gives the rows that check gives for the same list.
    void duplicatesAreExactWhateverTheHash_data() {
        QTest::addColumn<int>("hash");
        QTest::newRow("the model's own hash") << 0;
        QTest::newRow("every value one hash") << 1;
        QTest::newRow("hash of the first byte") << 2;
    }
    void duplicatesAreExactWhateverTheHash() {
        QFETCH(int, hash);
        Bare b;
        static const ProblemsModel::ValueHash hashes[] = {
            nullptr, [](QByteArrayView) { return quint64(7); },
            [](QByteArrayView v) { return quint64(static_cast<unsigned char>(v.front())); }};
        if (hashes[hash])
            b.problems.setValueHash(hashes[hash]);
        const auto item = [](const QByteArray &name, const QByteArray &id) {
            QList<QByteArray> lines{"TYP=Web", "NAZEV=" + name};
            if (!id.isNull())
                lines << "IDPOLOZKY=" + id;
            return record(lines);
        };
        const QList<QByteArray> names{"A", "B", "A", "a", "Ab", "C", "D"};
        for (const QByteArray &name : names)
            b.items.append(name, item(name, name == "C" || name == "D" ? "1" : QByteArray()));
        const auto expected = [&b] { return checkedRows(b.items); };
        b.problems.itemsReset();
        QCOMPARE(rowsOf(b.problems), expected());
        QCOMPARE(rowsOf(b.problems).filter(u"also used"_qs).size(), 4);

        const auto rename = [&](qsizetype index, const QByteArray &name, const QByteArray &id) {
            b.items.setName(index, name);
            b.items.setRecord(index, item(name, id));
        };
        rename(1, "A", {}); // three of one name
        QCOMPARE(rowsOf(b.problems), expected());
        rename(0, "Ab", "1"); // from three to two, and a duplicate of another value of its hash
        QCOMPARE(rowsOf(b.problems), expected());
        rename(4, "Z", {}); // the other "Ab" leaves
        QCOMPARE(rowsOf(b.problems), expected());
        b.items.remove(2); // one "A" is left: its warning goes
        QCOMPARE(rowsOf(b.problems), expected());
        b.items.append("a", item("a", "1"));
        QCOMPARE(rowsOf(b.problems), expected());
        b.items.remove(0);
        QCOMPARE(rowsOf(b.problems), expected());
        rename(b.items.count() - 1, "A", QByteArray());
        QCOMPARE(rowsOf(b.problems), expected());
        QCOMPARE(b.problems.warningCount(), int(expected().filter(u"also used"_qs).size()));
        // Inserted before the others and in the middle: the entries after move down one, in the
        // chains too, and the rows follow without a new check of every item.
        QSignalSpy reset(&b.problems, &QAbstractItemModel::modelReset);
        b.items.insert(0, "A", item("A", "1"));
        QCOMPARE(rowsOf(b.problems), expected());
        b.items.insert(2, "C", item("C", {}));
        QCOMPARE(rowsOf(b.problems), expected());
        b.items.insert(b.items.count() - 1, "Q", item("Q", "1"));
        QCOMPARE(rowsOf(b.problems), expected());
        // Entries found through the chains after the shift: renamed, removed, renamed back.
        rename(1, "C", "1");
        QCOMPARE(rowsOf(b.problems), expected());
        b.items.remove(0);
        QCOMPARE(rowsOf(b.problems), expected());
        rename(b.items.count() - 2, "A", {});
        QCOMPARE(rowsOf(b.problems), expected());
        QCOMPARE(reset.count(), 0);
        // Many more items than the buckets were made for: each name twice.
        for (int i = 0; i < 150; ++i) {
            const QByteArray name = "G" + QByteArray::number(i % 75);
            b.items.append(name, item(name, QByteArray::number(i)));
        }
        QCOMPARE(rowsOf(b.problems), expected());
        QCOMPARE(b.problems.warningCount(), int(expected().filter(u"also used"_qs).size()));
    }

    // An item of n lines of one key has n(n-1)/2 duplicate keys: the first 100 are rows of their
    // own, the rest one row that counts them, after the item's last error; a change of the item
    // counts again.
    void duplicatePairsAreSummed_data() {
        QTest::addColumn<int>("same");
        QTest::addColumn<int>("changedTo");
        QTest::newRow("3 pairs") << 3 << 15;
        QTest::newRow("105 pairs") << 15 << 3;
        QTest::newRow("100 pairs, less one") << 14 << 15;
        QTest::newRow("79,800 pairs") << 400 << 2000;
    }
    void duplicatePairsAreSummed() {
        QFETCH(int, same);
        QFETCH(int, changedTo);
        const auto lines = [](int n) {
            QList<QByteArray> out{"TYP=Web", "NAZEV=A"};
            for (int i = 0; i < n; ++i)
                out << "POPIS=" + QByteArray::number(i);
            return out << "KONTAKT="
                       << "URL=mail";
        };
        // The rows expected, and the record's row of each duplicate key listed.
        const auto expected = [](int n, QList<int> &pairRows) {
            QStringList out;
            pairRows.clear();
            qint64 pairs = 0;
            for (int i = 0; i < n; ++i) {
                for (int later = n - 1 - i; later > 0; --later, ++pairs) {
                    if (pairRows.size() < 100)
                        pairRows << 2 + i;
                }
            }
            for (qsizetype k = 0; k < pairRows.size(); ++k)
                out << u"A: Duplicitni parametr POPIS - v zaznamu muze byt jen jednou"_qs;
            out << u"A: Parametr KONTAKT je nulovy"_qs;
            if (pairs > 100) {
                out << QStringLiteral("A: Duplicitni parametr: %1 more pairs not listed")
                           .arg(QLocale(QLocale::English).toString(pairs - 100));
            }
            return out << u"A: URL is not a well-formed URL: mail"_qs;
        };
        Bare b;
        b.add("A", lines(same));
        b.problems.itemsReset();
        for (const int n : {same, changedTo}) {
            QList<int> pairRows;
            const QStringList rows = expected(n, pairRows);
            QCOMPARE(rowsOf(b.problems), rows);
            QCOMPARE(b.problems.rowCount(), int(rows.size()));
            QCOMPARE(b.problems.errorCount(), int(rows.size()) - 1);
            for (qsizetype k = 0; k < pairRows.size(); ++k) {
                QCOMPARE(b.problems.index(int(k), 0).data(ProblemsModel::RecordRowRole).toInt(),
                         pairRows[k]);
            }
            const Problem last = b.problems.problem(int(pairRows.size()) + 1);
            if (rows.size() > pairRows.size() + 2) {
                QCOMPARE(last.kind, Problem::Kind::DuplicateKey);
                QCOMPARE(last.count, qint64(n) * (n - 1) / 2 - 100);
                QCOMPARE(last.row, -1);
            }
            b.items.setRecord(0, record(lines(changedTo)));
        }
    }

    // A record changed so that its problems keep their kinds and rows still shows what it holds
    // now: the rows are reported changed.
    void valuesChangedInPlaceAreReported() {
        Bare b;
        b.add("A", {"TYP=Web", "NAZEV=A", "URL=bad one"});
        b.problems.itemsReset();
        QCOMPARE(rowsOf(b.problems), QStringList{u"A: URL is not a well-formed URL: bad one"_qs});
        QSignalSpy changed(&b.problems, &QAbstractItemModel::dataChanged);
        b.items.setRecord(0, record({"TYP=Web", "NAZEV=A", "URL=bad two"}));
        QCOMPARE(rowsOf(b.problems), QStringList{u"A: URL is not a well-formed URL: bad two"_qs});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
    }

    void largeCatalogueIsCheckedBetweenEvents() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.deu"));
        const int items = 30000;
        QByteArray bytes;
        for (int i = 0; i < items; ++i)
            bytes += "TYP: Web\nNAZEV: Item " + QByteArray::number(i) +
                     "\nIDPOLOZKY: " + QByteArray::number(i % (items - 1)) + "\n\n";
        QVERIFY(writeFile(path, bytes));
        Session s;
        s.load(path);
        QVERIFY(s.problems.isChecking());
        QCOMPARE(s.problems.rowCount(), 0);
        QCOMPARE(s.problems.summary(), u"Checking..."_qs);
        // Changes while the check runs: an item checked already, and one removed before it.
        QCoreApplication::processEvents();
        QVERIFY(s.problems.isChecking());
        s.select(5);
        s.setValue(1, u"Item 6"_qs);
        s.workflow.saveItem();
        s.workflow.setListSelection(3);
        s.prompter.answers << Prompter::Answer::Yes;
        s.workflow.deleteItem();
        // And a copy of an item checked already, inserted after it.
        s.workflow.setListSelection(1);
        s.workflow.duplicateItem();
        QTRY_VERIFY_WITH_TIMEOUT(!s.problems.isChecking(), 20000);
        QCOMPARE(
            s.table(),
            (QStringList{
                u"Item 0 | Warning | IDPOLOZKY \"0\" is also used by another item |  | 2"_qs,
                u"Item 1 | Warning | NAZEV \"Item 1\" is also used by another item |  | 1"_qs,
                u"Item 1 | Warning | IDPOLOZKY \"1\" is also used by another item |  | 2"_qs,
                u"Item 1 | Warning | NAZEV \"Item 1\" is also used by another item |  | 1"_qs,
                u"Item 1 | Warning | IDPOLOZKY \"1\" is also used by another item |  | 2"_qs,
                u"Item 6 | Warning | NAZEV \"Item 6\" is also used by another item |  | 1"_qs,
                u"Item 6 | Warning | NAZEV \"Item 6\" is also used by another item |  | 1"_qs,
                u"Item 29999 | Warning | IDPOLOZKY \"0\" is also used by another item |  | 2"_qs,
            }));
    }
};

QTEST_GUILESS_MAIN(TestProblemsModel)
#include "tst_problemsmodel.moc"
