/*
 * Drives EditingWorkflow without a window. Each test builds a Session that gives the workflow a
 * ScriptedPrompter and a FixedClock, then runs commands such as load, select, new item, save item,
 * validate all, delete, add key and save, and checks the grid rows, the item list, the message log
 * and the state getters. Answers to questions are queued before a command and checked afterwards
 * to be used up; a question with no answer queued throws from the prompter.
 * QAbstractItemModelTester watches the grid, list and log models. verifyNotified compares the last
 * value each state signal carried with the getter, so a state change made without its signal
 * fails. Catalogues come from the workflow test data folder; catalogue.deu holds Mail, Intranet
 * and a third item.
 */
#include "editingworkflow.h"

#include "apperror.h"
#include "cataloguereader.h"
#include "clock.h"
#include "failingdevice.h"
#include "filebytes.h"
#include "fixedclock.h"
#include "plantedbackup.h"
#include "savebackup.h"
#include "scriptedprompter.h"
#include "valuesources.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>

using Lines = QList<QByteArray>;
using Answers = QList<Prompter::Answer>;
using Edit = std::function<void(GridRows &)>;
// These declarations let Prompter::Answer and Edit be columns of the data tables below.
Q_DECLARE_METATYPE(Prompter::Answer)
Q_DECLARE_METATYPE(Edit)

namespace {

constexpr auto Yes = Prompter::Answer::Yes;
constexpr auto No = Prompter::Answer::No;
constexpr auto Closed = Prompter::Answer::Closed;
constexpr int KeyColumn = GridRows::KeyColumn;
constexpr int ValueColumn = GridRows::ValueColumn;

// The tests compare the prompter's recorded questions with these exact texts.
const QString kSaveChanges = QStringLiteral("Save changes ?");
const QString kDiscard = QStringLiteral("Validation failed. Discard changes?");
// The log line a save ends with when validation fails.
const QByteArray kFailed = QByteArrayLiteral("Validate FAILED! Item NOT saved !");

// VANDREL_TEST_DATA is a string literal macro that is joined with the folder at compile time.
QString fixture(const char *name) {
    return QStringLiteral(VANDREL_TEST_DATA "/workflow/") + QString::fromLatin1(name);
}

// Reads the chosen file through a device that fails part-way.
class FailingReadWorkflow : public EditingWorkflow {
public:
    using EditingWorkflow::EditingWorkflow;
    // Passed to FailingDevice with the file's bytes; loadFailingPartWay sets it to an offset
    // inside the third block.
    qint64 failAfter = 0;

protected:
    // Replaces reading the chosen file with reading its bytes through a FailingDevice. Unbuffered
    // keeps QIODevice from reading ahead into its own buffer, so each read reaches the device.
    ReadOutcome readCatalogue(const QString &path, ItemList &items, MessageLog &log) override {
        FailingDevice device(fileBytes(path), failAfter);
        device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        return ReadCatalogue(device, items, log);
    }
};

// A workflow with a scripted prompter and a fixed clock, its models under test, and the last
// value each state signal reported.
template <typename Workflow = EditingWorkflow> struct Session {
    ScriptedPrompter prompter;
    FixedClock clock;
    // Members are built in declaration order: the prompter and clock exist before the workflow
    // takes them, and the testers come after the workflow whose models they watch.
    Workflow workflow{prompter, clock};
    // In QtTest mode, a model breaking the item-model rules fails the running test.
    QAbstractItemModelTester rowsTester{&workflow.rows(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester listTester{&workflow.itemListModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester logTester{&workflow.messageLogModel(),
                                       QAbstractItemModelTester::FailureReportingMode::QtTest};
    // The starting values equal what startState reads from a fresh workflow, so verifyNotified
    // also passes for a state whose signal never fired.
    qsizetype notifiedSelection = -1;
    bool notifiedSaved = false;
    qsizetype notifiedLast = -1;
    bool notifiedEnabled = true;

    // The workflow is the context object of each connection, so the lambdas are disconnected when
    // it goes.
    Session() {
        QObject::connect(&workflow, &EditingWorkflow::listSelectionChanged, &workflow,
                         [this](qsizetype i) { notifiedSelection = i; });
        QObject::connect(&workflow, &EditingWorkflow::itemSavedChanged, &workflow,
                         [this](bool saved) { notifiedSaved = saved; });
        QObject::connect(&workflow, &EditingWorkflow::lastItemIndexChanged, &workflow,
                         [this](qsizetype i) { notifiedLast = i; });
        QObject::connect(&workflow, &EditingWorkflow::saveItemEnabledChanged, &workflow,
                         [this](bool enabled) { notifiedEnabled = enabled; });
    }

    GridRows &rows() { return workflow.rows(); }
    const ItemList &items() const { return workflow.items(); }

    // Queues the path and then runs the Load command, which takes it as its open-file choice.
    void load(const QString &path) {
        prompter.openChoices.append(path);
        workflow.load();
    }
    // Sets the list selection and then runs Select item, which may ask about unsaved rows and so
    // take queued answers.
    void select(qsizetype index) {
        workflow.setListSelection(index);
        workflow.selectItem();
    }
    // Edits a cell through setData, the way the grid's editor does.
    void type(int row, int column, const QString &text) {
        QVERIFY(rows().setData(rows().index(row, column), text));
    }
    Lines names() const {
        Lines out;
        for (qsizetype i = 0; i < items().count(); ++i)
            out.append(items().name(i));
        return out;
    }
    Lines logLines() const { return workflow.log().lines(); }

    // Fails when any getter differs from the value its signal last reported.
    void verifyNotified() const {
        QCOMPARE(notifiedSelection, workflow.listSelection());
        QCOMPARE(notifiedSaved, workflow.itemSaved());
        QCOMPARE(notifiedLast, workflow.lastItemIndex());
        QCOMPARE(notifiedEnabled, workflow.saveItemEnabled());
    }
};

// The eight rows of a new item. TIMESTAMP comes from the fixed clock, so the expected rows can be
// rebuilt in any test.
Lines newItemLines(const Clock &clock) {
    return {"TYP=",   "NAZEV=",   "POPIS=",  "URL=",
            "URLIP=", "URLINET=", "OBLAST=", "TIMESTAMP=" + MakeTimestamp(clock)};
}

// Record 0 of catalogue.deu, as loaded and before any edit.
const Lines kMailLines = {"TYP=Server", "NAZEV=Mail", "POPIS=Posta pro celou firmu",
                          "URL=mail.example.org", "OBLAST=10.0.0.0/8"};

} // namespace

class TestEditingWorkflow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startState();
    void newItemRows();
    void unsavedChangesQuestion_data();
    void unsavedChangesQuestion();
    void saveNewItem_data();
    void saveNewItem();
    void newItemChangedAfterSavingIsAddedAgain();
    void saveNewItemFailing();
    void saveListedItem_data();
    void saveListedItem();
    void saveItemEnabledState();
    void validateAll_data();
    void validateAll();
    void validateAllOfNoItemsKeepsTheLog();
    void deleteItem_data();
    void deleteItem();
    void addKey_data();
    void addKey();
    void addKeyWithUnreadableIcon();
    void appendEmptyRow();
    void keyCommitted_data();
    void keyCommitted();
    void fileNew();
    void loadReplacesTheCatalogue();
    void loadCancelled();
    void loadStopsAtALineWithoutColon();
    void loadOfAMissingFile();
    void loadFailingPartWay();
    void loadOffersTheBackup_data();
    void loadOffersTheBackup();
    void saveWritesTheStoredItems();
    void saveFailing();
    void repeatedKeysSurviveSelectAndSave();
    void selectItemIsOneChange();
    void validateAllStopped_data();
    void validateAllStopped();
};

void TestEditingWorkflow::startState() {
    Session s;
    QCOMPARE(s.workflow.listSelection(), -1);
    QCOMPARE(s.workflow.itemSaved(), false);
    QCOMPARE(s.workflow.lastItemIndex(), -1);
    QCOMPARE(s.workflow.saveItemEnabled(), true);
    QCOMPARE(s.rows().lineCount(), 0);
    // With the selection at -1, Select item leaves the grid and lastItemIndex unchanged.
    s.workflow.selectItem(); // nothing selected: nothing happens
    QCOMPARE(s.rows().lineCount(), 0);
    QCOMPARE(s.workflow.lastItemIndex(), -1);
}

void TestEditingWorkflow::newItemRows() {
    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(1);
    // The cursor is put on row 3 to show that New moves it back to row 0.
    s.rows().setCurrentCell(3, KeyColumn);
    s.workflow.newItem();
    QCOMPARE(s.rows().lines(), newItemLines(s.clock));
    QCOMPARE(s.workflow.itemSaved(), true);
    QCOMPARE(s.workflow.listSelection(), -1);
    QCOMPARE(s.workflow.lastItemIndex(), -1);
    QCOMPARE(s.rows().currentRow(), 0);
    QCOMPARE(s.rows().currentColumn(), KeyColumn);
    // Selecting a listed item without changing it leaves nothing to ask, so New asks no question.
    QVERIFY(s.prompter.questions.isEmpty());
    s.verifyNotified();
}

// The question of Select item (to entry 2) and of New, from a listed item (entry 0) or from a new
// item, after a change that passes or fails validation.
void TestEditingWorkflow::unsavedChangesQuestion_data() {
    QTest::addColumn<bool>("fromNewItem");
    QTest::addColumn<QString>("change");  // "none", "valid", "invalid"
    QTest::addColumn<QString>("command"); // "select", "new"
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QString>("stored"); // "nowhere", "entry", "appended"
    // When the command keeps the rows, the grid still shows the edit and the selection still names
    // the starting item.
    QTest::addColumn<bool>("kept");      // the command stopped and the grid kept the rows
    QTest::addColumn<QByteArray>("logTail");
    QTest::addColumn<bool>("enabled");

    // The save question alone, or the save question followed by the discard question after a
    // failed validation.
    const QStringList save = {kSaveChanges};
    const QStringList both = {kSaveChanges, kDiscard};
    const QString select = QStringLiteral("select");
    const QString newItem = QStringLiteral("new");
    const QString none = QStringLiteral("none");
    const QString valid = QStringLiteral("valid");
    const QString invalid = QStringLiteral("invalid");
    const QString nowhere = QStringLiteral("nowhere");
    const QString entry = QStringLiteral("entry");
    const QString appended = QStringLiteral("appended");

    QTest::newRow("select, unchanged: nothing asked")
        << false << none << select << Answers{} << QStringList{} << nowhere << false << QByteArray()
        << true;
    QTest::newRow("select, No") << false << valid << select << Answers{No} << save << nowhere
                                << false << QByteArray() << true;
    // A closed box is taken the same way as No: nothing is stored and the command goes on.
    QTest::newRow("select, closed counts as No")
        << false << valid << select << Answers{Closed} << save << nowhere << false << QByteArray()
        << true;
    QTest::newRow("select, Yes updates the item")
        << false << valid << select << Answers{Yes} << save << entry << false
        << QByteArrayLiteral("Update OK") << true;
    // Clearing TYP makes the save fail, so a second question follows; No keeps the edited rows,
    // stops the command and leaves Save item disabled.
    QTest::newRow("select, invalid, Yes then No keeps the rows")
        << false << invalid << select << Answers{Yes, No} << both << nowhere << true << kFailed
        << false;
    QTest::newRow("select, invalid, Yes then Yes discards")
        << false << invalid << select << Answers{Yes, Yes} << both << nowhere << false << kFailed
        << false;
    QTest::newRow("select, invalid, Yes then closed discards")
        << false << invalid << select << Answers{Yes, Closed} << both << nowhere << false << kFailed
        << false;
    QTest::newRow("select from a new item, Yes adds an entry")
        << true << valid << select << Answers{Yes} << save << appended << false
        << QByteArrayLiteral("Save OK") << true;
    // The same No from a new item leaves Save item enabled, because a new item's failed save
    // enables it again.
    QTest::newRow("select from a new item, invalid, Yes then No")
        << true << invalid << select << Answers{Yes, No} << both << nowhere << true << kFailed
        << true;
    QTest::newRow("new, unchanged: nothing asked")
        << false << none << newItem << Answers{} << QStringList{} << nowhere << false
        << QByteArray() << true;
    QTest::newRow("new, No") << false << valid << newItem << Answers{No} << save << nowhere << false
                             << QByteArray() << true;
    QTest::newRow("new, Yes updates the item")
        << false << valid << newItem << Answers{Yes} << save << entry << false
        << QByteArrayLiteral("Update OK") << true;
    QTest::newRow("new, invalid, Yes then No keeps the rows")
        << false << invalid << newItem << Answers{Yes, No} << both << nowhere << true << kFailed
        << false;
    QTest::newRow("new, invalid, Yes then Yes discards")
        << false << invalid << newItem << Answers{Yes, Yes} << both << nowhere << false << kFailed
        << false;
    QTest::newRow("new from a new item, Yes adds an entry")
        << true << valid << newItem << Answers{Yes} << save << appended << false
        << QByteArrayLiteral("Save OK") << true;
}

void TestEditingWorkflow::unsavedChangesQuestion() {
    QFETCH(bool, fromNewItem);
    QFETCH(QString, change);
    QFETCH(QString, command);
    QFETCH(Answers, answers);
    QFETCH(QStringList, questions);
    QFETCH(QString, stored);
    QFETCH(bool, kept);
    QFETCH(QByteArray, logTail);
    QFETCH(bool, enabled);

    Session s;
    s.load(fixture("catalogue.deu"));
    // A new item has no list entry, so the expected selection and last index are -1.
    const qsizetype startIndex = fromNewItem ? -1 : 0;
    if (fromNewItem) {
        s.workflow.newItem();
        if (change == QStringLiteral("valid")) {
            s.type(0, ValueColumn, QStringLiteral("Server"));
            s.type(1, ValueColumn, QStringLiteral("Fresh"));
            // A new item has eight rows; deleting at index 2 five times removes POPIS, URL, URLIP,
            // URLINET and OBLAST in turn as each shifts up, leaving TYP, NAZEV and TIMESTAMP.
            for (int i = 0; i < 5; ++i)
                s.rows().deleteRow(2); // POPIS to OBLAST
        } else {
            // Only NAZEV is filled, so TYP stays empty and validation fails.
            s.type(1, ValueColumn, QStringLiteral("Fresh")); // the other values stay empty
        }
    } else {
        s.select(0);
        // Changing POPIS (row 2) keeps the item valid; clearing the TYP value (row 0) makes it
        // fail.
        if (change == QStringLiteral("valid"))
            s.type(2, ValueColumn, QStringLiteral("Nova posta"));
        else if (change == QStringLiteral("invalid"))
            s.type(0, ValueColumn, QString());
    }
    // Taken before the command, so the kept and stored cases can be compared with the edit.
    const Lines edited = s.rows().lines();
    const Lines logBefore = s.logLines();
    s.prompter.answers = answers;

    if (command == QStringLiteral("select"))
        s.select(2);
    else
        s.workflow.newItem();

    QCOMPARE(s.prompter.questions, questions);
    // Every queued answer must have been used, so a row cannot script more answers than questions
    // asked.
    QVERIFY(s.prompter.answers.isEmpty());

    if (kept) {
        QCOMPARE(s.rows().lines(), edited);
        QCOMPARE(s.workflow.listSelection(), startIndex);
        QCOMPARE(s.workflow.lastItemIndex(), startIndex);
        QCOMPARE(s.workflow.itemSaved(), false);
    } else if (command == QStringLiteral("select")) {
        QCOMPARE(s.rows().lines(), s.items().record(2).lines());
        QCOMPARE(s.workflow.listSelection(), 2);
        QCOMPARE(s.workflow.lastItemIndex(), 2);
        QCOMPARE(s.workflow.itemSaved(), true);
    } else {
        QCOMPARE(s.rows().lines(), newItemLines(s.clock));
        QCOMPARE(s.workflow.listSelection(), -1);
        QCOMPARE(s.workflow.lastItemIndex(), -1);
        QCOMPARE(s.workflow.itemSaved(), true);
    }

    if (stored == QStringLiteral("entry")) {
        // Updating an entry keeps three items, and entry 0 now holds the edited rows.
        QCOMPARE(s.items().count(), 3);
        QCOMPARE(s.items().record(0).lines(), edited);
    } else if (stored == QStringLiteral("appended")) {
        QCOMPARE(s.items().count(), 4);
        QCOMPARE(s.items().name(3), QByteArrayLiteral("Fresh"));
        QCOMPARE(s.items().record(3).lines(), edited);
    } else {
        // Nothing was stored: entry 0 still holds its loaded rows.
        QCOMPARE(s.items().count(), 3);
        QCOMPARE(s.items().record(0).lines(), kMailLines);
    }

    const Lines log = s.logLines();
    // An empty tail means the command must not have logged anything.
    if (logTail.isEmpty())
        QCOMPARE(log, logBefore);
    else
        QCOMPARE(log.last(), logTail);
    QCOMPARE(s.workflow.saveItemEnabled(), enabled);
    s.verifyNotified();
}

void TestEditingWorkflow::saveNewItem_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QByteArray>("name");

    // The entry's name comes from the NAZEV row's value.
    QTest::newRow("named by its NAZEV row")
        << Lines{"TYP=Server", "NAZEV=Fresh"} << QByteArray("Fresh");
    // A lower-case key is not yet upper-cased by keyCommitted, and it still names the entry.
    QTest::newRow("'nazev' typed and not yet left")
        << Lines{"TYP=Server", "nazev=Fresh"} << QByteArray("Fresh");
    // An exact NAZEV row wins over an earlier lower-case one, so the name is "b".
    QTest::newRow("exact NAZEV before an earlier 'nazev'")
        << Lines{"TYP=Server", "nazev=a", "NAZEV=b"} << QByteArray("b");
}

void TestEditingWorkflow::saveNewItem() {
    QFETCH(Lines, lines);
    QFETCH(QByteArray, name);

    Session s;
    s.load(fixture("catalogue.deu"));
    s.workflow.newItem();
    // The new item's eight rows are cleared so that the grid holds exactly the row's lines.
    s.rows().clear();
    for (const QByteArray &line : lines)
        s.rows().appendLine(line);

    s.workflow.saveItem();
    // Saving a new item does not set the list selection, so each save appends another entry with
    // the same lines.
    s.workflow.saveItem(); // still no list selection: a second entry

    QCOMPARE(s.names(), Lines({"Mail", "Intranet", "Tisk\xe1rna", name, name}));
    QCOMPARE(s.items().record(3).lines(), lines);
    QCOMPARE(s.items().record(4).lines(), lines);
    // Each save logs its check and then "Save OK".
    QCOMPARE(s.logLines(), Lines({"  Check OK", "Save OK", "  Check OK", "Save OK"}));
    QCOMPARE(s.workflow.itemListModel().rowCount(), 5);
    QCOMPARE(s.workflow.listSelection(), -1);
    QCOMPARE(s.workflow.lastItemIndex(), -1);
    QCOMPARE(s.workflow.itemSaved(), true);
    s.verifyNotified();
}

void TestEditingWorkflow::newItemChangedAfterSavingIsAddedAgain() {
    Session s;
    s.load(fixture("catalogue.deu"));
    s.workflow.newItem();
    s.rows().clear();
    s.rows().appendLine("TYP=Server");
    s.rows().appendLine("NAZEV=Fresh");
    s.workflow.saveItem();
    // After the save the rows change again, so the item counts as unsaved.
    s.type(1, ValueColumn, QStringLiteral("Fresher"));

    s.prompter.answers = {Yes};
    // Yes stores the rows as a fifth entry instead of updating the fourth, because the selection
    // stayed at -1 after the first save.
    s.select(0);

    QCOMPARE(s.names(), Lines({"Mail", "Intranet", "Tisk\xe1rna", "Fresh", "Fresher"}));
    QCOMPARE(s.items().record(3).lines(), Lines({"TYP=Server", "NAZEV=Fresh"}));
    QCOMPARE(s.rows().lines(), kMailLines);
    QCOMPARE(s.workflow.listSelection(), 0);
}

void TestEditingWorkflow::saveNewItemFailing() {
    Session s;
    // Nothing is loaded, so the new item is the only thing there is to save.
    s.workflow.newItem();
    s.type(1, ValueColumn, QStringLiteral("Fresh"));
    // With only NAZEV filled, validation fails, and the failure alone disables Save item.
    QVERIFY(!s.workflow.validate());
    QCOMPARE(s.workflow.saveItemEnabled(), false);

    s.workflow.saveItem();

    QCOMPARE(s.items().count(), 0);
    QCOMPARE(s.logLines().last(), kFailed);
    QCOMPARE(s.workflow.saveItemEnabled(), true); // a new item's failed save enables it again
    QCOMPARE(s.workflow.itemSaved(), false);
    s.verifyNotified();
}

void TestEditingWorkflow::saveListedItem_data() {
    // Each row carries the edit as a lambda run on the grid.
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("new name shown in place")
        << Edit([](GridRows &r) { r.setData(r.index(1, ValueColumn), QStringLiteral("Posta")); })
        << true << QByteArray("Posta");
    // The key is lower case and not committed, so the stored lines change while the listed name
    // stays Mail.
    QTest::newRow("'nazev' typed and not yet left keeps the old name") << Edit([](GridRows &r) {
        r.setData(r.index(1, KeyColumn), QStringLiteral("nazev"));
        r.setData(r.index(1, ValueColumn), QStringLiteral("Posta"));
    }) << true << QByteArray("Mail");
    // A second NAZEV row makes validation fail, so entry 0 keeps its loaded lines.
    QTest::newRow("two NAZEV rows fail")
        << Edit([](GridRows &r) { r.appendLine("NAZEV=Posta"); }) << false << QByteArray("Mail");
}

void TestEditingWorkflow::saveListedItem() {
    QFETCH(Edit, edit);
    QFETCH(bool, passes);
    QFETCH(QByteArray, name);

    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(0);
    edit(s.rows());
    const Lines edited = s.rows().lines();
    // A rename tells the list view through dataChanged; an unchanged name sends nothing, which the
    // check further down relies on.
    QSignalSpy renamed(&s.workflow.itemListModel(), &QAbstractItemModel::dataChanged);

    s.workflow.saveItem();

    QCOMPARE(s.items().count(), 3);
    QCOMPARE(s.items().name(0), name);
    QCOMPARE(s.workflow.itemListModel().index(0).data().toString(), QString::fromLatin1(name));
    QCOMPARE(s.items().record(0).lines(), passes ? edited : kMailLines);
    QCOMPARE(s.logLines().last(), passes ? QByteArray("Update OK") : kFailed);
    QCOMPARE(s.workflow.listSelection(), 0);
    QCOMPARE(s.workflow.lastItemIndex(), 0);
    // A failed save leaves the item unsaved and Save item disabled.
    QCOMPARE(s.workflow.itemSaved(), passes);
    QCOMPARE(s.workflow.saveItemEnabled(), passes);
    QCOMPARE(renamed.isEmpty(), name == "Mail");
    s.verifyNotified();
}

void TestEditingWorkflow::saveItemEnabledState() {
    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(0);
    s.rows().appendLine("NAZEV=Druhy");
    // The second NAZEV row fails validation, which disables Save item.
    s.workflow.saveItem();
    QCOMPARE(s.workflow.saveItemEnabled(), false);

    s.prompter.answers = {No};
    s.select(2);
    // The No answers the save question about the changed rows; the freshly selected item's rows
    // are not validated.
    QCOMPARE(s.workflow.saveItemEnabled(), false); // selecting another item does not enable it

    // Only a passing validation enables it again.
    QVERIFY(s.workflow.validate());
    QCOMPARE(s.workflow.saveItemEnabled(), true);

    s.type(0, ValueColumn, QString());
    // Clearing TYP fails validation, so it is disabled again before New.
    QVERIFY(!s.workflow.validate());
    s.prompter.answers = {No};
    s.workflow.newItem();
    QCOMPARE(s.workflow.saveItemEnabled(), false);
    // A failed save of a new item re-enables it, unlike a listed item's.
    s.workflow.saveItem(); // a new item failing validation
    QCOMPARE(s.workflow.saveItemEnabled(), true);
    s.verifyNotified();
}

void TestEditingWorkflow::validateAll_data() {
    QTest::addColumn<QString>("change"); // "none", "valid", "invalid" to entry 0 beforehand
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<Lines>("log");
    QTest::addColumn<bool>("kept"); // the walk ends on the kept rows instead of entry 2
    QTest::addColumn<bool>("enabled");

    // Intranet's check result in catalogue.deu.
    const QByteArray area = "  Spatny format oblasti: 10.0.0.0 /8";
    const QByteArray emptyType = "  Parametr TYP je nulovy";
    // Each item gets a "==" header line followed by its check result.
    const Lines plain = {"== Mail", "  Check OK",     "== Intranet",
                         area,      "== Tisk\xe1rna", "  Check OK"};

    QTest::newRow("nothing unsaved")
        << QStringLiteral("none") << Answers{} << plain << false << true;
    QTest::newRow("unsaved rows not saved")
        << QStringLiteral("valid") << Answers{No} << plain << false << true;
    // With Yes the edited Mail rows are checked and updated inside Mail's block, before Mail's own
    // stored rows are checked.
    QTest::newRow("unsaved rows saved")
        << QStringLiteral("valid") << Answers{Yes}
        << Lines{"== Mail",     "  Check OK", "Update OK",      "  Check OK",
                 "== Intranet", area,         "== Tisk\xe1rna", "  Check OK"}
        << false << true;
    // Each of the three items asks both questions: Yes tries the save, which fails, and No keeps
    // the invalid rows. Every step then checks the kept rows again, so the walk ends on entry 0
    // with Save item disabled.
    QTest::newRow("invalid rows kept throughout")
        << QStringLiteral("invalid") << Answers{Yes, No, Yes, No, Yes, No}
        << Lines{"== Mail", emptyType, kFailed,          emptyType, "== Intranet", emptyType,
                 kFailed,   emptyType, "== Tisk\xe1rna", emptyType, kFailed,       emptyType}
        << true << false;
    // Mail keeps the rows; at Intranet, Yes to the discard question drops them, so Intranet's own
    // rows are checked and the third item asks nothing.
    QTest::newRow("invalid rows kept once, then discarded")
        << QStringLiteral("invalid") << Answers{Yes, No, Yes, Yes}
        << Lines{"== Mail", emptyType, kFailed, emptyType,        "== Intranet",
                 emptyType, kFailed,   area,    "== Tisk\xe1rna", "  Check OK"}
        << false << true;
}

void TestEditingWorkflow::validateAll() {
    QFETCH(QString, change);
    QFETCH(Answers, answers);
    QFETCH(Lines, log);
    QFETCH(bool, kept);
    QFETCH(bool, enabled);

    Session s;
    s.load(fixture("catalogue.deu"));
    if (change != QStringLiteral("none")) {
        s.select(0);
        if (change == QStringLiteral("valid"))
            s.type(2, ValueColumn, QStringLiteral("Nova posta"));
        else
            s.type(0, ValueColumn, QString());
    }
    // The expected logs start with Mail's header, so the walk must have cleared the line this
    // validation adds.
    s.workflow.validate(); // a line the walk clears
    const Lines edited = s.rows().lines();
    s.prompter.answers = answers;

    s.workflow.validateAll();

    // All answers were used, so the number of questions in each step matches the script.
    QVERIFY(s.prompter.answers.isEmpty());
    QCOMPARE(s.logLines(), log);
    QCOMPARE(s.items().count(), 3);
    if (kept) {
        QCOMPARE(s.rows().lines(), edited);
        QCOMPARE(s.workflow.listSelection(), 0);
        QCOMPARE(s.workflow.lastItemIndex(), 0);
    } else {
        QCOMPARE(s.rows().lines(), s.items().record(2).lines());
        QCOMPARE(s.workflow.listSelection(), 2);
        QCOMPARE(s.workflow.lastItemIndex(), 2);
    }
    QCOMPARE(s.workflow.saveItemEnabled(), enabled);
    s.verifyNotified();
}

// With no items, the walk leaves the line the validation of the empty grid wrote.
void TestEditingWorkflow::validateAllOfNoItemsKeepsTheLog() {
    Session s;
    s.workflow.validate();
    s.workflow.validateAll();
    QCOMPARE(s.logLines(), Lines({"  Vybec nic tam neni..."}));
}

void TestEditingWorkflow::deleteItem_data() {
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("Yes") << Yes << true;
    QTest::newRow("No") << No << false;
    QTest::newRow("closed counts as No") << Closed << false;
}

void TestEditingWorkflow::deleteItem() {
    QFETCH(Prompter::Answer, answer);
    QFETCH(bool, deleted);

    Session s;
    s.load(fixture("catalogue.deu"));
    // With no selection, Delete asks nothing; a question would throw because no answer is queued
    // yet.
    s.workflow.deleteItem(); // nothing selected: nothing asked
    s.select(2);
    // The unsaved change brings no save question; the delete question is the only one.
    s.type(2, ValueColumn, QStringLiteral("10.1.2.4:631")); // unsaved, yet no other question
    s.prompter.answers = {answer};

    s.workflow.deleteItem();

    // The question names the item by its listed name.
    QCOMPARE(s.prompter.questions, QStringList({QStringLiteral("Delete \"Tiskárna\" ?")}));
    if (deleted) {
        QCOMPARE(s.names(), Lines({"Mail", "Intranet"}));
        QCOMPARE(s.rows().lineCount(), 0);
        QCOMPARE(s.workflow.listSelection(), -1);
        QCOMPARE(s.workflow.lastItemIndex(), -1);
        // After a delete, the grid is empty and ItemSaved reads false.
        QCOMPARE(s.workflow.itemSaved(), false);
        // An empty grid is selected away without a question, whatever ItemSaved says, so the
        // question count stays at one.
        s.select(0); // an empty grid asks nothing, whatever ItemSaved says
        QCOMPARE(s.rows().lines(), kMailLines);
        QCOMPARE(s.prompter.questions.size(), 1);
    } else {
        QCOMPARE(s.items().count(), 3);
        QCOMPARE(s.rows().value(2), QByteArrayLiteral("10.1.2.4:631"));
        QCOMPARE(s.workflow.listSelection(), 2);
        QCOMPARE(s.workflow.lastItemIndex(), 2);
    }
    s.verifyNotified();
}

// Rules shown by the rows: a chosen key goes into the current row when that row is empty,
// otherwise a new row is appended. Nothing chosen appends an empty row. The icon choice asks for a
// PNG and writes its bytes as base64. A cancelled PNG choice changes nothing and reports no
// change.
void TestEditingWorkflow::addKey_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QString>("png"); // the PNG choice; null: none asked, empty: cancelled
    QTest::addColumn<Lines>("expected");
    QTest::addColumn<int>("reports");

    // The expected icon line is built from the same file the prompter returns.
    const QByteArray icon = "ICON=BASE64=" + fileBytes(fixture("dot.png")).toBase64();
    QVERIFY(icon.size() > 20);
    const QByteArray iconChoice = "<BASE64-ICON>";
    const QString dot = fixture("dot.png");
    const Lines filled = {"TYP=Server", "NAZEV=Mail"};

    QTest::newRow("key into the empty current row")
        << Lines{"TYP=Server", "=", "NAZEV=Mail"} << 1 << QByteArray("URL") << QString()
        << Lines{"TYP=Server", "URL=", "NAZEV=Mail"} << 1;
    QTest::newRow("key after a filled current row")
        << filled << 0 << QByteArray("URL") << QString()
        << Lines{"TYP=Server", "NAZEV=Mail", "URL="} << 1;
    QTest::newRow("ICON as a plain key") << filled << 1 << QByteArray("ICON") << QString()
                                         << Lines{"TYP=Server", "NAZEV=Mail", "ICON="} << 1;
    QTest::newRow("nothing chosen appends an empty row")
        << filled << 0 << QByteArray() << QString() << Lines{"TYP=Server", "NAZEV=Mail", "="} << 1;
    // The lines end up the same, yet one change is still reported.
    QTest::newRow("nothing chosen on an empty row is still a change")
        << Lines{"TYP=Server", "="} << 1 << QByteArray() << QString() << Lines{"TYP=Server", "="}
        << 1;
    QTest::newRow("icon appended")
        << filled << 0 << iconChoice << dot << Lines{"TYP=Server", "NAZEV=Mail", icon} << 1;
    // A row of "" also counts as empty.
    QTest::newRow("icon into the empty current row")
        << Lines{"TYP=Server", ""} << 1 << iconChoice << dot << Lines{"TYP=Server", icon} << 1;
    QTest::newRow("icon choice cancelled")
        << filled << 0 << iconChoice << QStringLiteral("") << filled << 0;
}

void TestEditingWorkflow::addKey() {
    QFETCH(Lines, lines);
    QFETCH(int, currentRow);
    QFETCH(QByteArray, chosen);
    QFETCH(QString, png);
    QFETCH(Lines, expected);
    QFETCH(int, reports);

    Session s;
    for (const QByteArray &line : lines)
        s.rows().appendLine(line);
    s.rows().setCurrentCell(currentRow, KeyColumn);
    // For a null png, nothing is queued, so a PNG question would throw.
    if (!png.isNull())
        s.prompter.pngChoices.append(png.isEmpty() ? std::nullopt : std::optional(png));
    // Counts how many changes the grid reports; a cancelled icon choice must report none.
    QSignalSpy reported(&s.rows(), &GridRows::rowsAboutToChange);

    s.workflow.addKey(chosen);

    QCOMPARE(s.rows().lines(), expected);
    QCOMPARE(reported.size(), reports);
    QCOMPARE(s.prompter.pngAsked, png.isNull() ? 0 : 1);
    // Whatever is added, the cursor stays on the same row in the key column.
    QCOMPARE(s.rows().currentRow(), currentRow);
    QCOMPARE(s.rows().currentColumn(), KeyColumn);
}

void TestEditingWorkflow::addKeyWithUnreadableIcon() {
    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(0);
    // The chosen file does not exist, so reading it raises an AppError.
    s.prompter.pngChoices = {fixture("missing.png")};
    try {
        s.workflow.addKey("<BASE64-ICON>");
        QFAIL("no error");
    } catch (const AppError &error) {
        QCOMPARE(error.text(), QStringLiteral("File not found"));
    }
    // The error leaves the rows and the saved state unchanged.
    QCOMPARE(s.rows().lines(), kMailLines);
    QCOMPARE(s.workflow.itemSaved(), true);
}

void TestEditingWorkflow::appendEmptyRow() {
    Session s;
    // With an empty grid there is nothing to append to, so no row is added.
    s.workflow.appendEmptyRow();
    QCOMPARE(s.rows().lineCount(), 0);

    s.load(fixture("catalogue.deu"));
    s.select(0);
    s.rows().setCurrentCell(1, KeyColumn);
    s.workflow.appendEmptyRow();
    // The empty row goes to the end, while the cursor stays on row 1.
    QCOMPARE(s.rows().lines(), kMailLines + Lines{""});
    QCOMPARE(s.rows().currentRow(), 1);
    QCOMPARE(s.workflow.itemSaved(), false);
}

void TestEditingWorkflow::keyCommitted_data() {
    QTest::addColumn<QString>("typed"); // null: the key is left as loaded
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("lower case") << QStringLiteral("nazev") << QByteArray("NAZEV=Mail");
    QTest::newRow("mixed with digits") << QStringLiteral("Url2x") << QByteArray("URL2X=Mail");
    QTest::newRow("accented letters stay")
        << QStringLiteral("příkaz") << QByteArray("P\xf8\xedKAZ=Mail");
    // With a null value, nothing is typed and the key is already upper case; the commit still
    // reports one change and clears ItemSaved.
    QTest::newRow("upper case already is still a change") << QString() << QByteArray("NAZEV=Mail");
}

void TestEditingWorkflow::keyCommitted() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, line);

    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(0);
    if (!typed.isNull())
        s.type(1, KeyColumn, typed);
    QSignalSpy reported(&s.rows(), &GridRows::rowsAboutToChange);

    // Committing row 1 upper-cases its key; the value is kept.
    s.workflow.keyCommitted(1);

    QCOMPARE(s.rows().lines().at(1), line);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(s.workflow.itemSaved(), false);
}

void TestEditingWorkflow::fileNew() {
    Session s;
    s.load(fixture("stops.deu"));
    s.select(1);
    // An unsaved change, which File New discards without asking.
    s.type(0, ValueColumn, QStringLiteral("Intranet"));

    s.workflow.fileNew();

    QVERIFY(s.prompter.questions.isEmpty());
    QCOMPARE(s.items().count(), 0);
    QCOMPARE(s.rows().lineCount(), 0);
    // File New also empties the log, unlike Select item.
    QCOMPARE(s.workflow.log().count(), 0);
    QCOMPARE(s.workflow.listSelection(), -1);
    QCOMPARE(s.workflow.lastItemIndex(), -1);
    s.verifyNotified();
}

void TestEditingWorkflow::loadReplacesTheCatalogue() {
    Session s;
    s.load(fixture("stops.deu"));
    s.select(1);
    s.type(0, ValueColumn, QStringLiteral("Intranet"));
    // Replacing the catalogue must reach the list as a single reset, with no row-by-row inserts.
    QSignalSpy resets(&s.workflow.itemListModel(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&s.workflow.itemListModel(), &QAbstractItemModel::rowsInserted);

    s.load(fixture("catalogue.deu"));

    QVERIFY(s.prompter.questions.isEmpty());
    // The first Load's dialog starts with an empty name, and the second one starts at the file
    // loaded before.
    QCOMPARE(s.prompter.openStarts, QStringList({QString(), fixture("stops.deu")}));
    QCOMPARE(s.names(), Lines({"Mail", "Intranet", "Tisk\xe1rna"}));
    QCOMPARE(s.workflow.itemListModel().index(2).data().toString(), QStringLiteral("Tiskárna"));
    QCOMPARE(resets.size(), 1);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(s.workflow.log().count(), 0);
    QCOMPARE(s.rows().lineCount(), 0);
    QCOMPARE(s.workflow.listSelection(), -1);
    QCOMPARE(s.workflow.lastItemIndex(), -1);
    // Both the open and save names follow the file just loaded.
    QCOMPARE(s.workflow.openFileName(), fixture("catalogue.deu"));
    QCOMPARE(s.workflow.saveFileName(), fixture("catalogue.deu"));
    s.verifyNotified();
}

void TestEditingWorkflow::loadCancelled() {
    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(0);
    // A cancelled choice (nullopt) leaves the items, the grid and the file name as they were.
    s.prompter.openChoices = {std::nullopt};
    s.workflow.load();
    QCOMPARE(s.items().count(), 3);
    QCOMPARE(s.rows().lines(), kMailLines);
    QCOMPARE(s.workflow.lastItemIndex(), 0);
    QCOMPARE(s.workflow.openFileName(), fixture("catalogue.deu"));
}

void TestEditingWorkflow::loadStopsAtALineWithoutColon() {
    Session s;
    s.load(fixture("stops.deu"));
    QCOMPARE(s.names(), Lines({"Mail", "Intranet"}));
    // Reading stops at the first line without a colon; the two items before it are kept, and the
    // log holds a single line.
    QCOMPARE(s.logLines(), Lines({"PARSER: Line 7: No \":\", \"garbage\" found..."}));
    QCOMPARE(s.workflow.messageLogModel().rowCount(), 1);
}

void TestEditingWorkflow::loadOfAMissingFile() {
    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(0);
    // Adds a log line, so the empty log checked below shows that Load cleared it.
    s.workflow.validate();
    const QString missing = fixture("missing.deu");
    try {
        s.load(missing);
        QFAIL("no error");
    } catch (const AppError &error) {
        QCOMPARE(error.text(), QStringLiteral("File not found"));
    }
    // What Load did before the error stays.
    QCOMPARE(s.items().count(), 0);
    QCOMPARE(s.workflow.itemListModel().rowCount(), 0);
    QCOMPARE(s.workflow.log().count(), 0);
    QCOMPARE(s.rows().lineCount(), 0);
    QCOMPARE(s.workflow.lastItemIndex(), -1);
    QCOMPARE(s.workflow.saveFileName(), missing);
    s.verifyNotified();
}

void TestEditingWorkflow::loadFailingPartWay() {
    Session<FailingReadWorkflow> s;
    const QByteArray bytes = fileBytes(fixture("catalogue.deu"));
    // The device fails after "TYP:" of the third block: with the line at offset n, it delivers n +
    // 4 bytes.
    s.workflow.failAfter = bytes.indexOf("TYP: Tisk") + 4; // inside the third block
    try {
        s.load(fixture("catalogue.deu"));
        QFAIL("no error");
    } catch (const AppError &error) {
        // The error text carries the system's EIO number.
        QCOMPARE(error.text(), QStringLiteral("I/O error %1").arg(EIO));
    }
    // The two blocks read before the failure stay in the list and can be selected.
    QCOMPARE(s.names(), Lines({"Mail", "Intranet"}));
    QCOMPARE(s.workflow.itemListModel().rowCount(), 2);
    QCOMPARE(s.workflow.itemListModel().index(1).data().toString(), QStringLiteral("Intranet"));
    s.select(1);
    QCOMPARE(s.rows().value(0), QByteArrayLiteral("Web"));
}

void TestEditingWorkflow::loadOffersTheBackup_data() {
    QTest::addColumn<QString>("file"); // what the file holds: "old", "new" or "cut"
    // True writes a backup made by backupBytes from the old and new contents; false writes plain
    // old bytes at the backup's name.
    QTest::addColumn<bool>("ours");    // the backup has our journal
    QTest::addColumn<QList<Prompter::Answer>>("answers"); // the question's, when it is asked
    QTest::addColumn<QString>("after");                   // what the file then holds
    QTest::addColumn<bool>("backupLeft");
    QTest::addColumn<QString>("report"); // in the status line's report of the Load
    using Answers = QList<Prompter::Answer>;
    // A cut file with our backup asks, and Yes writes the old contents back and removes the
    // backup.
    QTest::newRow("damaged, Yes restores")
        << "cut" << true << Answers{Yes} << "old" << false << "was restored from its backup";
    QTest::newRow("damaged, No loads the file as it is")
        << "cut" << true << Answers{No} << "cut" << true << "stays in";
    QTest::newRow("damaged, box closed loads the file as it is")
        << "cut" << true << Answers{Closed} << "cut" << true << "stays in";
    // The save finished before its backup went: nothing to ask, and the save is kept.
    QTest::newRow("complete save") << "new" << true << Answers{} << "new" << false
                                   << "The last save of %1 was complete; its backup was removed";
    QTest::newRow("save not begun") << "old" << true << Answers{} << "old" << false << "Loaded";
    // Another program's file at the backup's name is never taken for ours.
    QTest::newRow("another program's file")
        << "cut" << false << Answers{} << "cut" << true << "is a file of another program";
}

// What an interrupted save left beside the file is settled before the file is read.
void TestEditingWorkflow::loadOffersTheBackup() {
    QFETCH(QString, file);
    QFETCH(bool, ours);
    QFETCH(QList<Prompter::Answer>, answers);
    QFETCH(QString, after);
    QFETCH(bool, backupLeft);
    QFETCH(QString, report);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("catalogue.deu"));
    // "cut" ends in the middle of a record, which the question treats as a damaged file.
    const QMap<QString, QByteArray> contents{{u"old"_qs, fileBytes(fixture("catalogue.deu"))},
                                             {u"new"_qs, "NAZEV: New\r\nTYP: Server\r\n\r\n"},
                                             {u"cut"_qs, "NAZEV: Half\r\nTYP: Se"}};
    // The backup's name comes from SaveBackup::pathFor, the same as the workflow's own.
    const QString backup = SaveBackup::pathFor(path);
    QVERIFY(writeFile(backup, ours ? backupBytes(contents[u"old"_qs], contents[u"new"_qs])
                                   : contents[u"old"_qs]));
    QVERIFY(writeFile(path, contents[file]));

    Session s;
    s.prompter.answers = answers;
    QStringList reports;
    QObject::connect(&s.workflow, &EditingWorkflow::fileActionReported,
                     [&](const QString &text) { reports.append(text); });
    s.workflow.load(path);

    const QStringList asked =
        answers.isEmpty() ? QStringList()
                          : QStringList{QStringLiteral("A save of %1 was interrupted and the file "
                                                       "is damaged; restore the previous content "
                                                       "from the backup?")
                                            .arg(path)};
    // The question is asked only when answers are queued, that is, for our backup beside a damaged
    // file.
    QCOMPARE(s.prompter.questions, asked);
    // Enter keeps the file as it is: the question's default is No.
    QCOMPARE(s.prompter.defaultNoQuestions, asked);
    QCOMPARE(fileBytes(path), contents[after]);
    QCOMPARE(QFileInfo::exists(backup), backupLeft);
    // Only the complete-save report names the file, so only that text has %1 to fill.
    if (report.contains(u"%1"_qs))
        report = report.arg(path);
    QVERIFY2(!reports.isEmpty() && reports.last().contains(report),
             qPrintable(reports.join(u'\n')));
    QCOMPARE(s.workflow.openFileName(), path);

    // Once settled, the next Load asks nothing; a damaged file's kept backup is offered again.
    s.prompter.questions.clear();
    s.prompter.answers = {No};
    s.workflow.load(path);
    // A second question comes only for a damaged file whose backup was kept, the rows answered No
    // or closed.
    QCOMPARE(s.prompter.questions.size(), answers.isEmpty() || !backupLeft ? 0 : 1);
    // The unused No is dropped when nothing was asked.
    if (s.prompter.questions.isEmpty())
        s.prompter.answers.clear();
}

void TestEditingWorkflow::saveWritesTheStoredItems() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first.deu"));
    const QString second = dir.filePath(QStringLiteral("second.deu"));

    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(0);
    // This edit stays in the grid and is never stored.
    s.type(1, ValueColumn, QStringLiteral("Not stored"));
    // The second save is cancelled with nullopt, and the third writes to a second file.
    s.prompter.saveChoices = {first, std::nullopt, second};

    s.workflow.save();
    s.workflow.save(); // cancelled
    s.workflow.save();

    // The first dialog starts at the loaded file, and each later one starts at the last file
    // saved; the cancel does not change it.
    QCOMPARE(s.prompter.saveStarts, QStringList({fixture("catalogue.deu"), first, first}));
    // Saving the file does not store the grid's rows, so the item is still unsaved.
    QCOMPARE(s.workflow.itemSaved(), false);
    QCOMPARE(fileBytes(second), fileBytes(first));
    ItemList back;
    MessageLog log;
    // The written file is read back into a fresh list and compared item by item.
    ReadCatalogue(first, back, log);
    QCOMPARE(back.count(), 3);
    for (qsizetype i = 0; i < back.count(); ++i) {
        QCOMPARE(back.name(i), s.items().name(i));
        QCOMPARE(back.record(i), s.items().record(i));
    }
    // The typed "Not stored" did not reach the file.
    QCOMPARE(back.record(0).lines(), kMailLines);

    // A later Load names the save dialog's start again.
    s.load(fixture("stops.deu"));
    s.prompter.saveChoices = {std::nullopt};
    s.workflow.save();
    QCOMPARE(s.prompter.saveStarts.last(), fixture("stops.deu"));
}

void TestEditingWorkflow::saveFailing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder does not exist, so opening the file for writing fails.
    const QString target = dir.filePath(QStringLiteral("no/such/folder/out.deu"));
    Session s;
    s.load(fixture("catalogue.deu"));
    s.prompter.saveChoices = {target};
    try {
        s.workflow.save();
        QFAIL("no error");
    } catch (const AppError &error) {
        QCOMPARE(error.text(), QStringLiteral("Invalid filename"));
    }
    // The save name is kept even though the save failed, and the items are untouched.
    QCOMPARE(s.workflow.saveFileName(), target);
    QCOMPARE(s.items().count(), 3);
}

// Every line of a record is a row of its own, so repeated keys and keys differing only in case
// come back unchanged through Save item, Save and a new Load.
void TestEditingWorkflow::repeatedKeysSurviveSelectAndSave() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out.deu"));
    const Lines record = {"TYP=Kamera",
                          "NAZEV=Vrata",
                          "ICON=BASE64=iVBORw0KGgoAAAANSUhEUg==",
                          "ICON=BASE64=R0lGODlhAQABAAAAACw=",
                          "popis=mala",
                          "POPIS=velka"};

    Session s;
    s.load(fixture("icons.deu"));
    QCOMPARE(s.items().record(0).lines(), record);
    s.select(0);
    QCOMPARE(s.rows().lines(), record);
    QCOMPARE(s.rows().rowCount(), 6);
    // The value column holds everything after the first "=", so the icon's own "=" stays in the
    // value.
    QCOMPARE(s.rows().index(3, ValueColumn).data().toString(),
             QStringLiteral("BASE64=R0lGODlhAQABAAAAACw="));

    s.workflow.saveItem();
    // Saving the unchanged listed item logs its check and an update.
    QCOMPARE(s.logLines(), Lines({"  Check OK", "Update OK"}));
    QCOMPARE(s.items().record(0).lines(), record);

    s.prompter.saveChoices = {out};
    s.workflow.save();
    s.load(out);
    QCOMPARE(s.items().count(), 1);
    QCOMPARE(s.items().record(0).lines(), record);
}

// A view lays the grid out again for every change it is told of: a whole item arrives as one.
void TestEditingWorkflow::selectItemIsOneChange() {
    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(1);
    QSignalSpy reported(&s.rows(), &GridRows::rowsAboutToChange);
    QSignalSpy resets(&s.rows(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&s.rows(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&s.rows(), &QAbstractItemModel::rowsRemoved);
    // A cursor on row 2 shows that Select item moves it back to row 0.
    s.rows().setCurrentCell(2, KeyColumn);

    s.select(0);
    QCOMPARE(s.rows().lines(), s.items().record(0).lines());
    // One change report and one reset, with no inserts or removals, so a view lays the grid out
    // once.
    QCOMPARE(reported.size(), 1);
    QCOMPARE(resets.size(), 1);
    QCOMPARE(inserted.size() + removed.size(), 0);
    QCOMPARE(s.rows().currentRow(), 0);
    QCOMPARE(s.rows().currentColumn(), int(KeyColumn));
    QVERIFY(s.workflow.itemSaved());
}

void TestEditingWorkflow::validateAllStopped_data() {
    QTest::addColumn<qsizetype>("stopAfter");
    QTest::addColumn<Lines>("log");

    const QByteArray area = "  Spatny format oblasti: 10.0.0.0 /8";
    QTest::newRow("after the first") << qsizetype(1) << Lines{"== Mail", "  Check OK"};
    QTest::newRow("after the second")
        << qsizetype(2) << Lines{"== Mail", "  Check OK", "== Intranet", area};
}

// Stopped, the walk leaves the state as if the list had ended after the item it had just done.
void TestEditingWorkflow::validateAllStopped() {
    QFETCH(qsizetype, stopAfter);
    QFETCH(Lines, log);

    Session s;
    s.load(fixture("catalogue.deu"));
    QList<std::pair<qsizetype, qsizetype>> told; // done, count
    // The hook is called after each item with the items done and the total; returning false stops
    // the walk. With stopAfter 2, it gets (1, 3) and returns true, then (2, 3) and returns false,
    // so the third item is never done.
    s.workflow.validateAll([&](qsizetype done, qsizetype count) {
        told.append({done, count});
        return done < stopAfter;
    });

    QList<std::pair<qsizetype, qsizetype>> expected;
    for (qsizetype done = 1; done <= stopAfter; ++done)
        expected.append({done, 3});
    QCOMPARE(told, expected);
    QCOMPARE(s.logLines(), log);
    // The grid holds the last item done, and the selection points at it.
    QCOMPARE(s.rows().lines(), s.items().record(stopAfter - 1).lines());
    QCOMPARE(s.workflow.listSelection(), stopAfter - 1);
    QCOMPARE(s.workflow.lastItemIndex(), stopAfter - 1);
    // Save item stays enabled only when the walk stopped after Mail, which passes; Intranet's area
    // failure disables it.
    QCOMPARE(s.workflow.saveItemEnabled(), stopAfter == 1);
    s.verifyNotified();
}

QTEST_GUILESS_MAIN(TestEditingWorkflow)
#include "tst_editingworkflow.moc"
