#include "editingworkflow.h"
#include "filebytes.h"
#include "gridrows.h"
#include "problemsmodel.h"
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

} // namespace

class TestProblemsModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadListsEveryProblem() {
        Session s;
        s.load(kProblems);
        QVERIFY(!s.problems.isChecking());
        QCOMPARE(s.table(), loadedTable());
        QCOMPARE(s.problems.summary(), u"5 errors, 3 warnings"_qs);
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

        // The name stays, so the list reports nothing: the stored rows are checked all the same.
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
        QCOMPARE(s.table(),
                 (QStringList{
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
        QCOMPARE(s.problems.summary(), u"4 errors, 3 warnings"_qs);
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
        QCOMPARE(s.problems.summary(), u"0 errors, 0 warnings"_qs);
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
        // A change while the check runs starts it again.
        s.select(5);
        s.setValue(1, u"Item 6"_qs);
        s.workflow.saveItem();
        QTRY_VERIFY_WITH_TIMEOUT(!s.problems.isChecking(), 20000);
        QCOMPARE(
            s.table(),
            (QStringList{
                u"Item 0 | Warning | IDPOLOZKY \"0\" is also used by another item |  | 2"_qs,
                u"Item 6 | Warning | NAZEV \"Item 6\" is also used by another item |  | 1"_qs,
                u"Item 6 | Warning | NAZEV \"Item 6\" is also used by another item |  | 1"_qs,
                u"Item 29999 | Warning | IDPOLOZKY \"0\" is also used by another item |  | 2"_qs,
            }));
    }
};

QTEST_GUILESS_MAIN(TestProblemsModel)
#include "tst_problemsmodel.moc"
