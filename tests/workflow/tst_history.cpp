/*
 * Exercises the EditingWorkflow history: undo, redo and jumping to a step for each kind of
 * catalogue change, what each action reports, the history list model, and clipboard and text
 * paste. Session bundles a scripted prompter, a fixed clock, the workflow and a tester on its item
 * list model. Snapshot captures the catalogue as WriteCatalogue would write it, together with the
 * display names and the list selection, so two states can be compared exactly. Before a call that
 * asks a question, a test sets the prompter's answers; afterwards it checks that the script was
 * used up and that no unexpected question was asked.
 */
#include "editingworkflow.h"

#include "apperror.h"
#include "cataloguereader.h"
#include "cataloguewriter.h"
#include "codepage.h"
#include "filepath.h"
#include "fixedclock.h"
#include "historymodel.h"
#include "itemclipboard.h"
#include "itemlistwatcher.h"
#include "messagelog.h"
#include "problemsmodel.h"
#include "scriptedprompter.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Lines = QList<QByteArray>;
using Answers = QList<Prompter::Answer>;

namespace {

// Short names for the prompter answers the tests script.
constexpr auto Yes = Prompter::Answer::Yes;
constexpr auto No = Prompter::Answer::No;
constexpr int ValueColumn = GridRows::ValueColumn;
// The exact texts of the two questions the workflow asks, compared against the questions the
// prompter recorded.
const QString kSaveChanges = QStringLiteral("Save changes ?");
const QString kDiscard = QStringLiteral("Validation failed. Discard changes?");

// Builds the path of a fixture file under the test data directory given by VANDREL_TEST_DATA.
QString fixture(const char *name) {
    return QStringLiteral(VANDREL_TEST_DATA "/workflow/") + QString::fromLatin1(name);
}

// The catalogue as a file would hold it, the display names (which the file does not hold) and
// the list selection: what every step must give back exactly.
struct Snapshot {
    // What WriteCatalogue produces for the items, so that two snapshots with equal bytes would
    // write the same file.
    QByteArray bytes;
    Lines names;
    // -1 stands for no selection, matching listSelection() when nothing is selected.
    qsizetype selection = -1;
    // Two states count as equal only when all three parts match.
    friend bool operator==(const Snapshot &a, const Snapshot &b) {
        return a.bytes == b.bytes && a.names == b.names && a.selection == b.selection;
    }
};

// QCOMPARE finds this overload by argument-dependent lookup, so a failed comparison prints the
// selection, the names joined with '|', and the written bytes.
char *toString(const Snapshot &s) {
    return QTest::toString(QByteArray::number(s.selection) + " [" + s.names.join('|') + "]\n" +
                           s.bytes);
}

// The prompter and clock are declared first because the workflow is built with references to them;
// the list tester comes after the workflow whose model it watches.
struct Session {
    ScriptedPrompter prompter;
    FixedClock clock;
    EditingWorkflow workflow{prompter, clock};
    QAbstractItemModelTester listTester{&workflow.itemListModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest};

    GridRows &rows() { return workflow.rows(); }
    const ItemList &items() const { return workflow.items(); }
    void load(const QString &path) { workflow.load(path); }
    // Sets the list selection and then runs Select item, so the grid shows that entry as a user's
    // choice would.
    void select(qsizetype index) {
        workflow.setListSelection(index);
        workflow.selectItem();
    }
    // A refused edit fails the test; QVERIFY returns from this helper only, so the caller
    // continues.
    void type(int row, int column, const QString &text) {
        QVERIFY(rows().setData(rows().index(row, column), text));
    }
    // Writes the items to an in-memory buffer; names come from the list because the written file
    // does not hold them.
    Snapshot snapshot() const {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        WriteCatalogue(buffer, items());
        Snapshot s{buffer.data(), {}, workflow.listSelection()};
        for (qsizetype i = 0; i < items().count(); ++i)
            s.names.append(items().name(i));
        return s;
    }
    // The grid shows the selected entry as Select item shows it, or nothing for none.
    void verifyGridShowsSelection() {
        // With no selection, the grid must hold no lines and lastItemIndex must be -1. Otherwise,
        // the grid must equal the stored record of the selected entry, with nothing unsaved.
        const qsizetype selected = workflow.listSelection();
        if (selected < 0) {
            QVERIFY(!rows().hasLines());
            QCOMPARE(workflow.lastItemIndex(), -1);
            return;
        }
        QCOMPARE(rows().lines(), items().record(selected).lines());
        QCOMPARE(workflow.lastItemIndex(), selected);
        QVERIFY(workflow.itemSaved());
    }
    // A new item that passes validation, in the grid.
    void fillNewItem(const QString &name) {
        // Starts a new item, types a value into rows 0 and 1, and then deletes row 2 five times.
        // Each delete removes the row that moved up into index 2, which leaves two lines that pass
        // validation.
        workflow.newItem();
        type(0, ValueColumn, QStringLiteral("Server"));
        type(1, ValueColumn, name);
        for (int i = 0; i < 5; ++i)
            rows().deleteRow(2); // POPIS to OBLAST
    }
};

// Clipboard data holding only plain text, as another program would offer it.
std::unique_ptr<QMimeData> textData(const QString &text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// Copies every name and record of the list into the entry form ItemClipboard takes.
QList<ItemList::Entry> entries(const ItemList &list) {
    QList<ItemList::Entry> out;
    for (qsizetype i = 0; i < list.count(); ++i)
        out.append({list.name(i), list.record(i)});
    return out;
}

} // namespace

// Lets Snapshot values be stored in QVariant.
Q_DECLARE_METATYPE(Snapshot)

class TestHistory : public QObject {
    Q_OBJECT

private slots:
    // Every test that writes files uses this directory, so it must have been created.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void eachStepUndoesAndRedoes_data();
    void eachStepUndoesAndRedoes();
    void randomWalkUndoesBackToTheFile();
    void unsavedRowsAreSettledFirst_data();
    void unsavedRowsAreSettledFirst();
    void historyPositionMarksWhatIsWritten();
    void loadAndNewAreSteps_data();
    void loadAndNewAreSteps();
    void replacingAFreshStartIsNoStep();
    void actionsSayWhatTheyDid_data();
    void actionsSayWhatTheyDid();
    void historyModelListsTheSteps();
    void insertReachesEveryObserver_data();
    void insertReachesEveryObserver();
    void clipboardKeepsEntriesExactly();
    void clipboardTakesOnlyWhatReadsBack_data();
    void clipboardTakesOnlyWhatReadsBack();
    void textPastesAsItems_data();
    void textPastesAsItems();
    void changeRecordsFollowsTheGrid();
    void changedRecordsNameTheirEntries_data();
    void changedRecordsNameTheirEntries();

private:
    // Writes a two-item JSON export into the temporary directory and returns its path. It returns
    // an empty path if the file cannot be opened.
    QString importFile() {
        const QString path = m_dir.filePath(QStringLiteral("export.json"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(R"({"decoding":"windows-1250","items":[[["TYP","Web"],["NAZEV","J"]],)"
                   R"([["TYP","Server"],["NAZEV","K"],["URL","k.example.org"]]]})");
        return path;
    }

    // A single temporary directory is shared by all test functions and removed when the test
    // object is destroyed.
    QTemporaryDir m_dir;
};

// Each kind of step, from entry 0 (Mail) selected and shown: the step, then Undo, Redo and
// Undo again, each compared with the catalogue as written, the names and the selection.
void TestHistory::eachStepUndoesAndRedoes_data() {
    // Each row names the step to run, the undo text it must add to the history, and whether the
    // catalogue still counts as modified after that step is undone.
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<bool>("modifiedAfterUndo");

    QTest::newRow("Save item into an entry") << u"save"_qs << u"Save item \"Mail\""_qs << false;
    QTest::newRow("Save item renaming the entry")
        << u"rename"_qs << u"Save item \"Mail 2\""_qs << false;
    QTest::newRow("Save item of a new entry") << u"add"_qs << u"Save item \"Fresh\""_qs << false;
    QTest::newRow("Delete") << u"delete"_qs << u"Delete \"Mail\""_qs << false;
    QTest::newRow("Cut") << u"cut"_qs << u"Cut \"Mail\""_qs << false;
    QTest::newRow("Paste of an entry copied") << u"paste"_qs << u"Paste \"Mail\""_qs << false;
    // The pasted text holds two blocks, so the step names two items.
    QTest::newRow("Paste of text") << u"paste text"_qs << u"Paste 2 items"_qs << false;
    QTest::newRow("Duplicate") << u"duplicate"_qs << u"Duplicate \"Mail\""_qs << false;
    QTest::newRow("Change of records") << u"change"_qs << u"Change 2 items"_qs << false;
    // 300 records, so the undo text summarises the whole list instead of a count.
    QTest::newRow("Change of 300 records") << u"bulk change"_qs << u"Change all"_qs << false;
    // Import is the only step still marked as modified after its undo.
    QTest::newRow("Import JSON") << u"import"_qs << u"Import JSON"_qs << true;
    QTest::newRow("Valitate all storing the rows")
        << u"validate all"_qs << u"Save item \"Mail\""_qs << false;
}

// Runs one step from entry 0 selected, then undoes, redoes and undoes again, comparing snapshots
// and checking the grid each time.
void TestHistory::eachStepUndoesAndRedoes() {
    QFETCH(QString, step);
    QFETCH(QString, undoText);
    QFETCH(bool, modifiedAfterUndo);

    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(0);
    // What the step needs that is no step of its own.
    std::unique_ptr<QMimeData> data;
    // Anything the step needs but that is not part of it is prepared here, before the
    // before-snapshot and the history position are taken.
    if (step == u"add")
        s.fillNewItem(QStringLiteral("Fresh"));
    else if (step == u"paste")
        data = ItemClipboard::mimeData({{s.items().name(0), s.items().record(0)}});
    else if (step == u"paste text")
        data = textData(u"TYP: A\r\nNAZEV: X\r\n\r\nTYP: B\r\nNAZEV: Y\r\nPOPIS: \u010d\r\n"_qs);
    else if (step == u"bulk change") {
        QList<ItemList::Entry> many;
        for (int i = 0; i < 300; ++i)
            many.append({"M" + QByteArray::number(i), ItemRecord::fromLines({"NAZEV=M"})});
        s.workflow.pasteItems(*ItemClipboard::mimeData(many));
        s.select(0);
    } else if (step == u"validate all") {
        s.type(2, ValueColumn, QStringLiteral("Nova posta"));
    }
    // Only the bulk setup has already changed the catalogue before the step.
    QCOMPARE(s.workflow.modified(), step == u"bulk change");
    const int position = s.workflow.history().index();
    const Snapshot before = s.snapshot();

    if (step == u"save" || step == u"validate all") {
        if (step == u"save")
            s.type(2, ValueColumn, QStringLiteral("Nova posta"));
        if (step == u"validate all") {
            // Yes answers the question validateAll asks about the unsaved rows.
            s.prompter.answers = {Yes};
            s.workflow.validateAll();
        } else {
            s.workflow.saveItem();
        }
    } else if (step == u"rename") {
        s.type(1, ValueColumn, QStringLiteral("Mail 2"));
        s.workflow.saveItem();
    } else if (step == u"add") {
        s.workflow.saveItem();
    } else if (step == u"delete") {
        // Yes confirms the deletion.
        s.prompter.answers = {Yes};
        s.workflow.deleteItem();
    } else if (step == u"cut") {
        QVERIFY(s.workflow.cutItem());
    } else if (step == u"paste" || step == u"paste text") {
        s.workflow.pasteItems(*data);
    } else if (step == u"duplicate") {
        s.workflow.duplicateItem();
    } else if (step == u"change") {
        // Changes entries 0 and 2 in one step, with the undo text given by the caller.
        s.workflow.changeRecords(u"Change 2 items"_qs,
                                 {{0, ItemRecord::fromLines({"NAZEV=Mail", "A=1"})},
                                  {2, ItemRecord::fromLines({"B=2"})}});
    } else if (step == u"bulk change") {
        RecordChanges all;
        for (qsizetype i = 0; i < s.items().count(); ++i)
            all.append({i, ItemRecord::fromLines({"NAZEV=" + QByteArray::number(i)})});
        s.workflow.changeRecords(u"Change all"_qs, all);
    } else if (step == u"import") {
        // The import must replace the catalogue, not merely be offered.
        QCOMPARE(s.workflow.importJson(FilePath::fromText(importFile())),
                 EditingWorkflow::Replacement::Replaced);
    }
    // Valitate all moves on after its store; the step ends where the store left the list.
    Snapshot after = s.snapshot();
    // validateAll moves the selection on after storing the rows; the step is compared at the point
    // where the store left the list.
    if (step == u"validate all")
        after.selection = 0;
    // Each step must change the written bytes, the names or the selection.
    QVERIFY(after != before);
    QVERIFY(s.prompter.scriptUsedUp());
    // Exactly one step is added, whatever the step did internally.
    QCOMPARE(s.workflow.history().count(), position + 1);
    QCOMPARE(s.workflow.history().undoText(), undoText);
    QVERIFY(s.workflow.modified());

    s.workflow.undo();
    // Undo must restore the written bytes, the names and the selection exactly, and the grid must
    // show the restored selection as stored.
    QCOMPARE(s.snapshot(), before);
    s.verifyGridShowsSelection();
    // After the bulk setup the catalogue was already modified before the step, so undoing the step
    // alone leaves it modified.
    QCOMPARE(s.workflow.modified(), modifiedAfterUndo || step == u"bulk change");
    s.workflow.redo();
    QCOMPARE(s.snapshot(), after);
    s.verifyGridShowsSelection();
    QVERIFY(s.workflow.modified());
    s.workflow.undo();
    QCOMPARE(s.snapshot(), before);
    // The prompter recorded no question it had no scripted answer for.
    QVERIFY(s.prompter.unexpected.isEmpty());
}

// 1,000 random actions of every kind, Undo and Redo among them; then Undo all the way back gives
// the file's bytes, and going to the last position again gives the state at the end.
void TestHistory::randomWalkUndoesBackToTheFile() {
    // Plays back 1000 random actions on the catalogue fixture, then checks that undoing everything
    // gives back the loaded state and that jumping forward again gives back the final state.
    Session s;
    s.load(fixture("catalogue.deu"));
    const Snapshot original = s.snapshot();
    // A fixed seed makes the walk the same on every run, so a failure can be reproduced.
    QRandomGenerator random(20261214);
    // The clipboard starts as whatever copyItem gives; case 5 pastes only while it holds data.
    std::unique_ptr<QMimeData> clipboard = s.workflow.copyItem();
    for (int action = 0; action < 1000; ++action) {
        const qsizetype count = s.items().count();
        // bounded is given at least 1, so an empty list still picks 0 instead of calling
        // bounded(0).
        const auto pick = [&] { return qsizetype(random.bounded(int(qMax<qsizetype>(count, 1)))); };
        // Keeps an entry selected whenever there is one, so edits, deletes and copies have a
        // target.
        if (count > 0 && s.workflow.listSelection() < 0)
            s.select(pick());
        const QByteArray tag = QByteArray::number(action);
        // Eleven outcomes, with 0 and 1 both editing, so an edit is twice as likely as any other
        // action.
        switch (random.bounded(11)) {
        case 0:
        case 1:
            if (count > 0) {
                s.select(pick());
                const qsizetype chosen = s.workflow.listSelection();
                s.type(1, ValueColumn, QString::fromLatin1("W" + tag));
                s.workflow.saveItem();
                // When the edited entry fails validation, moving away raises a question. No drops
                // the rows, and the entry is then shown again as stored.
                if (!s.workflow.itemSaved()) { // an entry that fails validation: discarded
                    s.prompter.answers = {No};
                    s.workflow.setListSelection(-1);
                    s.select(chosen);
                }
            }
            break;
        case 2:
            s.fillNewItem(QString::fromLatin1("N" + tag));
            s.workflow.saveItem();
            break;
        case 3:
            if (count > 0) {
                s.prompter.answers = {Yes};
                s.workflow.deleteItem();
            }
            break;
        case 4:
            // Only a cut that happened replaces the clipboard.
            if (std::unique_ptr<QMimeData> cut = s.workflow.cutItem())
                clipboard = std::move(cut);
            break;
        case 5:
            if (std::unique_ptr<QMimeData> copied = s.workflow.copyItem())
                clipboard = std::move(copied);
            if (clipboard)
                s.workflow.pasteItems(*clipboard);
            break;
        case 6:
            // Pastes text in block form, tagged with the action number so every pasted name is
            // distinct.
            s.workflow.pasteItems(*textData(QString::fromLatin1("NAZEV: T" + tag + "\nX: 1\n")));
            break;
        case 7:
            s.workflow.duplicateItem();
            break;
        case 8:
            if (count > 0) {
                RecordChanges changes;
                // Starts at index 0 or 1 and moves ahead by 1 to 3 each time, so each change hits
                // a scattered subset of the entries.
                for (qsizetype i = random.bounded(2); i < count; i += 1 + random.bounded(3))
                    changes.append({i, ItemRecord::fromLines({"NAZEV=C" + tag, "K=" + tag})});
                s.workflow.changeRecords(QStringLiteral("Change"), changes);
            }
            break;
        case 9:
            s.workflow.undo();
            break;
        case 10:
            s.workflow.redo();
            break;
        }
        // After any action, either the grid holds no unsaved rows or it shows nothing; the action
        // number is printed if this fails.
        QVERIFY2(s.workflow.itemSaved() || !s.rows().hasLines(), tag.constData());
    }
    QVERIFY(s.prompter.unexpected.isEmpty());
    const Snapshot last = s.snapshot();
    const int position = s.workflow.history().index();
    // Makes sure the walk built a real history, not one that undo and redo kept near the start.
    QVERIFY(position > 100);
    // Undoing all the way back must give the file's bytes and names, and must clear the modified
    // mark.
    while (s.workflow.history().canUndo())
        s.workflow.undo();
    QCOMPARE(s.snapshot().bytes, original.bytes);
    QCOMPARE(s.snapshot().names, original.names);
    QVERIFY(!s.workflow.modified());
    // Jumping straight to the last position must rebuild the final catalogue.
    s.workflow.goToHistoryStep(position);
    QCOMPARE(s.snapshot().bytes, last.bytes);
    QCOMPARE(s.snapshot().names, last.names);
}

// Undo while the grid holds unsaved rows of entry 0: the unsaved-changes question first.
void TestHistory::unsavedRowsAreSettledFirst_data() {
    // valid decides whether the typed rows pass validation; an empty value in row 0 makes them
    // fail.
    QTest::addColumn<bool>("valid");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<bool>("undone"); // the Delete was taken back
    QTest::addColumn<bool>("stored"); // the rows became a step of their own

    QTest::newRow("No discards the rows and undoes")
        << true << Answers{No} << QStringList{kSaveChanges} << true << false;
    QTest::newRow("Yes stores the rows, and the move ends there")
        << true << Answers{Yes} << QStringList{kSaveChanges} << false << true;
    QTest::newRow("invalid, Yes then No keeps the rows")
        << false << Answers{Yes, No} << QStringList{kSaveChanges, kDiscard} << false << false;
    QTest::newRow("invalid, Yes then Yes discards and undoes")
        << false << Answers{Yes, Yes} << QStringList{kSaveChanges, kDiscard} << true << false;
}

// Deletes entry 2 as one step, then types unsaved rows into entry 0. An Undo is then tried, and
// the answers decide whether the rows are stored, kept or dropped before the Delete is undone.
void TestHistory::unsavedRowsAreSettledFirst() {
    QFETCH(bool, valid);
    QFETCH(Answers, answers);
    QFETCH(QStringList, questions);
    QFETCH(bool, undone);
    QFETCH(bool, stored);

    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(2);
    s.prompter.answers = {Yes};
    s.workflow.deleteItem();
    s.select(0);
    s.type(0, ValueColumn, valid ? QStringLiteral("Web") : QString());
    const Lines edited = s.rows().lines();
    // Clears the questions recorded during setup, so only the questions asked by Undo are
    // compared.
    s.prompter.questions.clear();
    s.prompter.answers = answers;
    s.workflow.undo();
    QCOMPARE(s.prompter.questions, questions);
    // The fixture has three entries, so a taken-back Delete brings the count back to 3.
    QCOMPARE(s.items().count(), undone ? 3 : 2);
    // Storing the rows adds their own step after the Delete, and the move ends there.
    QCOMPARE(s.workflow.history().count(), stored ? 2 : 1);
    QCOMPARE(s.items().record(0).line(0), QByteArray(stored ? "TYP=Web" : "TYP=Server"));
    if (undone) {
        // The restored entry 2 becomes the selection and is shown as stored.
        QCOMPARE(s.workflow.listSelection(), 2);
        s.verifyGridShowsSelection();
    } else {
        // When the Delete stays in place, the grid keeps the rows as typed and the selection stays
        // on 0.
        QCOMPARE(s.rows().lines(), edited);
        QCOMPARE(s.workflow.listSelection(), 0);
    }
    QVERIFY(s.prompter.scriptUsedUp());

    // Redo goes through the same question: with the rows stored, nothing is asked.
    s.prompter.answers = stored ? Answers{} : undone ? Answers{} : Answers{Yes, Yes};
    s.workflow.redo();
    QCOMPARE(s.items().count(), 2);
}

// The "not yet written" mark follows the position: gone at the step last written, back
// elsewhere, and for good once the written step is dropped by a new one.
void TestHistory::historyPositionMarksWhatIsWritten() {
    // Follows the modified mark and modifiedChanged through a save, moves around the history and a
    // new step that drops the written one.
    Session s;
    s.load(fixture("catalogue.deu"));
    QSignalSpy modified(&s.workflow, &EditingWorkflow::modifiedChanged);
    // After loading, nothing is selected, so duplicating adds no step.
    s.workflow.duplicateItem(); // nothing selected: nothing happens
    QCOMPARE(s.workflow.history().count(), 0);
    s.select(0);
    s.workflow.duplicateItem();
    s.workflow.duplicateItem();
    const QString path = m_dir.filePath(QStringLiteral("written.deu"));
    // The save happens at position 2, which becomes the written position.
    QCOMPARE(s.workflow.save(path), EditingWorkflow::SaveResult::Saved);
    QVERIFY(!s.workflow.modified());
    QCOMPARE(s.workflow.history().count(), 2); // a save keeps the history
    s.workflow.undo();
    QVERIFY(s.workflow.modified());
    s.workflow.redo();
    QVERIFY(!s.workflow.modified());
    s.workflow.goToHistoryStep(0);
    QVERIFY(s.workflow.modified());
    s.workflow.goToHistoryStep(2);
    QVERIFY(!s.workflow.modified());
    // Six changes in total: the first duplicate sets the mark; then save, undo, redo, goTo 0 and
    // goTo 2 each flip it once. The second duplicate finds it already set and does not emit.
    QCOMPARE(modified.size(), 6);
    s.workflow.goToHistoryStep(1);
    // A new step from position 1 replaces step 2, so no position matches the file any more, and
    // the mark stays set at every position.
    s.workflow.duplicateItem(); // drops the step written
    s.workflow.undo();
    s.workflow.redo();
    QVERIFY(s.workflow.modified());
    s.workflow.goToHistoryStep(1);
    QVERIFY(s.workflow.modified());
}

// File New, Load (also one that fails or stops early) and a dropped catalogue file replace the
// catalogue as a step: Undo gives back the items, names and selection, the "not yet written" mark,
// the file the catalogue belonged to and the position last written there.
void TestHistory::loadAndNewAreSteps_data() {
    // pathAfter is also the file to load or drop; countAfter and partlyReadAfter describe the
    // catalogue that results.
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<QString>("pathAfter"); // empty: the file before stays
    QTest::addColumn<int>("countAfter");
    QTest::addColumn<bool>("partlyReadAfter");

    QTest::newRow("File New") << u"new"_qs << u"File New"_qs << QString() << 0 << false;
    QTest::newRow("Load") << u"load"_qs << u"Load \"icons.deu\""_qs << fixture("icons.deu") << 1
                          << false;
    QTest::newRow("Load stopping early")
        << u"load"_qs << u"Load \"stops.deu\""_qs << fixture("stops.deu") << 2 << true;
    QTest::newRow("Load of a missing file")
        << u"load"_qs << u"Load \"none.deu\""_qs << fixture("none.deu") << 0 << false;
    QTest::newRow("a catalogue file dropped")
        << u"drop"_qs << u"Load \"problems.deu\""_qs << fixture("problems.deu") << 4 << true;
}

// Builds a history of two duplicates with a save after the first, then replaces the catalogue. It
// checks both undo and redo of the replacement and how each keeps its own file and written
// position.
void TestHistory::loadAndNewAreSteps() {
    QFETCH(QString, step);
    QFETCH(QString, undoText);
    QFETCH(QString, pathAfter);
    QFETCH(int, countAfter);
    QFETCH(bool, partlyReadAfter);

    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(0);
    s.workflow.duplicateItem();
    const QString written = m_dir.filePath(QStringLiteral("steps.deu"));
    QCOMPARE(s.workflow.save(written), EditingWorkflow::SaveResult::Saved);
    s.select(1);
    // Duplicating entry 1 puts the copy at index 2 and selects it, as the check on the selection
    // below confirms.
    s.workflow.duplicateItem();
    QVERIFY(s.workflow.modified());
    // The save came after the first step, so position 1 is the one written.
    QCOMPARE(s.workflow.writtenPosition(), 1);
    const Snapshot before = s.snapshot();
    QCOMPARE(before.selection, 2);
    const EditingWorkflow::CatalogueFile fileBefore = s.workflow.file();
    QSignalSpy fileChanged(&s.workflow, &EditingWorkflow::fileChanged);

    if (step == u"new") {
        s.workflow.fileNew();
    } else if (step == u"drop") {
        // Dropping a file asks the replace question with No as the default; Yes lets it go ahead.
        s.prompter.answers = {Yes}; // the catalogue holds changes not yet written
        QCOMPARE(s.workflow.takeDroppedFile(FilePath::fromText(pathAfter)),
                 EditingWorkflow::Replacement::Replaced);
        QCOMPARE(s.prompter.defaultNoQuestions, QStringList{EditingWorkflow::replaceQuestion()});
    } else if (pathAfter.endsWith(u"none.deu")) {
        // A missing file throws AppError, yet the replacement is still recorded as a step, with
        // zero items.
        QVERIFY_THROWS_EXCEPTION(AppError, s.workflow.load(pathAfter));
    } else {
        s.workflow.load(pathAfter);
    }
    const Snapshot after = s.snapshot();
    QCOMPARE(s.items().count(), countAfter);
    // The two duplicates plus the replacement.
    QCOMPARE(s.workflow.history().count(), 3);
    QCOMPARE(s.workflow.history().undoText(), undoText);
    QVERIFY(!s.workflow.modified());
    // File New keeps the file, and with it the position last written there.
    QCOMPARE(s.workflow.writtenPosition(), step == u"new" ? 1 : -1);
    const QString expectedPath = pathAfter.isEmpty() ? fileBefore.path : pathAfter;
    QCOMPARE(s.workflow.saveFileName(), expectedPath);
    QCOMPARE(s.workflow.partialRead().has_value(), partlyReadAfter);

    s.workflow.undo();
    QCOMPARE(s.snapshot(), before);
    s.verifyGridShowsSelection();
    QVERIFY(s.workflow.modified());
    QCOMPARE(s.workflow.writtenPosition(), 1);
    QCOMPARE(s.workflow.saveFileName(), fileBefore.path);
    QCOMPARE(s.workflow.openFileName(), fileBefore.loadedPath);
    // Undo also restores which file on disk the catalogue belonged to.
    QCOMPARE(s.workflow.file().onDisk->native, fileBefore.onDisk->native);
    QVERIFY(!s.workflow.partialRead());
    QVERIFY(fileChanged.size() >= 1);

    s.workflow.redo();
    QCOMPARE(s.snapshot(), after);
    QVERIFY(!s.workflow.modified());
    QCOMPARE(s.workflow.saveFileName(), expectedPath);
    QCOMPARE(s.workflow.partialRead().has_value(), partlyReadAfter);

    // Back past the replacement to the position written before it: nothing left to write.
    s.workflow.goToHistoryStep(1);
    QCOMPARE(s.items().count(), 4);
    QVERIFY(!s.workflow.modified());
    QCOMPARE(s.workflow.saveFileName(), written);
    // A save there belongs to that file; the replacement, done again, keeps its own.
    s.workflow.redo();
    QVERIFY(s.workflow.modified());
    // A save at step 2 sets that file's written position to 2; redoing the replacement then uses
    // the replacement's own file, which is still not modified.
    QCOMPARE(s.workflow.save(written), EditingWorkflow::SaveResult::Saved);
    s.workflow.redo();
    QVERIFY(!s.workflow.modified());
    QCOMPARE(s.workflow.saveFileName(), expectedPath);
    s.workflow.undo();
    QVERIFY(!s.workflow.modified());
    QCOMPARE(s.workflow.writtenPosition(), 2);
    QVERIFY(s.prompter.unexpected.isEmpty());
}

// Before anything is loaded or changed there is nothing to give back: no step.
void TestHistory::replacingAFreshStartIsNoStep() {
    // Checks that File New or a load replacing a state with nothing to give back adds no step, and
    // that later ones do.
    Session s;
    s.workflow.fileNew();
    QCOMPARE(s.workflow.history().count(), 0);
    s.load(fixture("catalogue.deu"));
    QCOMPARE(s.workflow.history().count(), 0);
    QVERIFY(!s.workflow.modified());
    s.workflow.fileNew();
    QCOMPARE(s.workflow.history().count(), 1);
    // A second File New still adds a step, because undoing it gives back the file name that was
    // kept.
    s.workflow.fileNew(); // the file's name is kept: the step gives it back
    QCOMPARE(s.workflow.history().count(), 2);
}

// Each change of the catalogue and each move in its history says what it did, in place of what
// was said before.
void TestHistory::actionsSayWhatTheyDid_data() {
    // Each row names an action and the exact text of the last actionReported emission it must
    // produce.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("said");

    QTest::newRow("Delete") << u"delete"_qs << u"Deleted \"Intranet\""_qs;
    QTest::newRow("Cut") << u"cut"_qs << u"Cut \"Intranet\" to the clipboard"_qs;
    QTest::newRow("Duplicate") << u"duplicate"_qs << u"Duplicated \"Intranet\""_qs;
    QTest::newRow("Change items") << u"change"_qs << u"Change items: set \"A\": 2 items changed"_qs;
    QTest::newRow("Save item") << u"save"_qs << u"Saved item \"Mail\""_qs;
    QTest::newRow("Save item of a new entry") << u"save new"_qs << u"Saved new item \"Fresh\""_qs;
    QTest::newRow("Save item failing")
        << u"save failing"_qs << u"Item not saved: it fails validation"_qs;
    QTest::newRow("Undo") << u"undo"_qs << u"Undone: Duplicate \"Intranet\""_qs;
    QTest::newRow("Redo") << u"redo"_qs << u"Redone: Duplicate \"Intranet\""_qs;
    QTest::newRow("Undo of two steps")
        << u"back two"_qs << u"Undone 2 steps, back to before: Duplicate \"Mail\""_qs;
    QTest::newRow("Redo of two steps")
        << u"forward two"_qs << u"Redone 2 steps, up to: Duplicate \"Intranet\""_qs;
    QTest::newRow("File New") << u"new"_qs << u"New catalogue; Undo brings back the one before"_qs;
}

// Starts from four entries with the copy of Mail selected at index 2, runs one action, and
// compares the last report.
void TestHistory::actionsSayWhatTheyDid() {
    QFETCH(QString, action);
    QFETCH(QString, said);

    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(0);
    s.workflow.duplicateItem(); // Mail, Mail, Intranet, Tiskarna
    s.select(2);
    QSignalSpy reported(&s.workflow, &EditingWorkflow::actionReported);
    if (action == u"delete") {
        s.prompter.answers = {Yes};
        s.workflow.deleteItem();
    } else if (action == u"cut") {
        QVERIFY(s.workflow.cutItem());
    } else if (action == u"duplicate") {
        s.workflow.duplicateItem();
    } else if (action == u"change") {
        s.workflow.changeRecords(u"Change items: set \"A\""_qs,
                                 {{0, ItemRecord::fromLines({"NAZEV=Mail", "A=1"})},
                                  {2, ItemRecord::fromLines({"NAZEV=Intranet", "A=1"})}});
    } else if (action == u"save") {
        s.select(0);
        s.type(2, ValueColumn, QStringLiteral("http://new.example.org"));
        s.workflow.saveItem();
    } else if (action == u"save new") {
        s.fillNewItem(QStringLiteral("Fresh"));
        s.workflow.saveItem();
    } else if (action == u"save failing") {
        // Emptying the value in row 1 makes the entry fail validation, so Save item reports that
        // nothing was saved.
        s.type(1, ValueColumn, QString());
        s.workflow.saveItem();
    } else if (action == u"undo" || action == u"redo" || action == u"forward two") {
        s.workflow.duplicateItem();
        s.workflow.undo();
        if (action == u"redo")
            s.workflow.redo();
        if (action == u"forward two") {
            s.workflow.undo();
            // Undo, then a jump to position 2, redoes two steps in one move.
            s.workflow.goToHistoryStep(2);
        }
    } else if (action == u"back two") {
        s.workflow.duplicateItem();
        // From position 2, a jump to 0 undoes both duplicates at once.
        s.workflow.goToHistoryStep(0);
    } else if (action == u"new") {
        s.workflow.fileNew();
    }
    QVERIFY(!reported.isEmpty());
    QCOMPARE(reported.constLast().constFirst().toString(), said);
    QVERIFY(s.prompter.unexpected.isEmpty());
}

// Checks the history model: a start row plus one numbered row per step, the current position in
// bold, and the written position marked.
void TestHistory::historyModelListsTheSteps() {
    Session s;
    HistoryModel model(s.workflow);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    s.load(fixture("catalogue.deu"));
    // A fresh load has no steps, so only the start row is shown.
    QCOMPARE(model.rowCount(), 1);
    s.select(0);
    s.workflow.duplicateItem();
    s.select(2);
    s.prompter.answers = {Yes};
    s.workflow.deleteItem();
    const auto texts = [&] {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out.append(model.index(row).data().toString());
        return out;
    };
    QCOMPARE(texts(), (QStringList{u"<start>"_qs, u"1. Duplicate \"Mail\""_qs,
                                   u"2. Delete \"Intranet\""_qs}));
    const auto bold = [&](int row) {
        return model.index(row).data(Qt::FontRole).value<QFont>().bold();
    };
    // Two steps are done, so row 2 is the current position and the only bold row.
    QVERIFY(bold(2) && !bold(1) && !bold(0));
    s.workflow.goToHistoryStep(0);
    QVERIFY(bold(0) && !bold(2));
    QCOMPARE(model.rowCount(), 3);
    // Steps of one name stay apart by their numbers; the position last written says so, also
    // once File New has emptied the catalogue (its file is still the one written).
    s.workflow.goToHistoryStep(1);
    s.workflow.duplicateItem();
    QCOMPARE(s.workflow.save(m_dir.filePath(QStringLiteral("model.deu"))),
             EditingWorkflow::SaveResult::Saved);
    s.workflow.fileNew();
    QCOMPARE(texts(), (QStringList{u"<start>"_qs, u"1. Duplicate \"Mail\""_qs,
                                   u"2. Duplicate \"Mail\" (written)"_qs, u"3. File New"_qs}));
    s.workflow.undo();
    s.workflow.undo();
    // From position 1 again, a new step drops step 2, and with it the written mark.
    s.workflow.duplicateItem(); // drops the step written
    QCOMPARE(texts(), (QStringList{u"<start>"_qs, u"1. Duplicate \"Mail\""_qs,
                                   u"2. Duplicate \"Mail\""_qs}));
}

// An entry inserted anywhere (a Delete undone) reaches every observer of the list at its place.
void TestHistory::insertReachesEveryObserver_data() {
    // Each row gives the index of the entry that is deleted and then restored by Undo.
    QTest::addColumn<int>("index");
    QTest::newRow("first") << 0;
    QTest::newRow("middle") << 1;
    QTest::newRow("last") << 2;
}

// Deletes one entry of the problems fixture and undoes it. The list model, the problems model and
// the watcher must all see the entry back at its index, and the problems model must equal one
// built from scratch.
void TestHistory::insertReachesEveryObserver() {
    QFETCH(int, index);
    Session s;
    s.load(fixture("problems.deu"));
    ProblemsModel problems(s.workflow.items(), QLocale::c());
    problems.follow(s.workflow);
    // The first check is finished before anything is compared, so the baseline rows are complete.
    problems.finishCheck();
    ItemListWatcher watcher(s.workflow.items());
    QSignalSpy changed(&watcher, &ItemListWatcher::listChanged);
    const auto problemRows = [](const ProblemsModel &model) {
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            QString text;
            for (int column = 0; column < model.columnCount(); ++column)
                text += model.index(row, column).data().toString() + u'|';
            rows.append(text);
        }
        return rows;
    };
    const QStringList problemsBefore = problemRows(problems);
    QVERIFY(s.items().count() > index);
    s.select(index);
    s.prompter.answers = {Yes};
    s.workflow.deleteItem();
    // The delete's own signals are cleared, so exactly one listChanged must come from the undo.
    changed.clear();
    s.workflow.undo();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(s.workflow.itemListModel().rowCount(), int(s.items().count()));
    QCOMPARE(s.workflow.itemListModel().index(index).data().toString(),
             QString::fromLatin1(s.items().name(index)));
    QCOMPARE(problemRows(problems), problemsBefore);
    ProblemsModel fresh(s.workflow.items(), QLocale::c());
    fresh.follow(s.workflow);
    fresh.finishCheck();
    // A model built from scratch on the restored list must agree with the one that followed the
    // changes.
    QCOMPARE(problemRows(problems), problemRows(fresh));
}

// The exact entries survive the clipboard byte for byte, bytes no code page assigns and a NUL
// included; the text is the writer's.
void TestHistory::clipboardKeepsEntriesExactly() {
    // Checks that entries pass through ItemClipboard unchanged, including unusual bytes and an
    // unnamed entry, and that damaged clipboard data falls back to the text.
    ItemList list;
    // The size argument keeps the NUL byte and the byte after it, which construction from the
    // literal alone would cut off at the NUL.
    list.append("Other", ItemRecord::fromLines({"NAZEV=Other", QByteArray("K=\x81\x98\x00z", 6),
                                                "LONG=" + QByteArray(100, 'x') + "\\"}));
    list.append("[UNNAMED]", ItemRecord::fromLines({"TYP=x", "=v"}));
    const std::unique_ptr<QMimeData> data = ItemClipboard::mimeData(entries(list));
    QBuffer written;
    written.open(QIODevice::WriteOnly);
    WriteCatalogue(written, list);
    // The plain text on the clipboard is exactly what WriteCatalogue writes, once converted to the
    // code page.
    QCOMPARE(CodePage::fromUnicode(data->text()).value(), written.data());
    const ItemClipboard::Read read = ItemClipboard::read(*data);
    QCOMPARE(read.entries.size(), 2);
    for (qsizetype i = 0; i < 2; ++i) {
        QCOMPARE(read.entries.at(i).name, list.name(i));
        QVERIFY(read.entries.at(i).record == list.record(i));
    }
    QVERIFY(read.messages.isEmpty());

    // Damaged data of our type: the text is read instead.
    QMimeData damaged;
    // Dropping the last three bytes makes the data of our own type unreadable, so the single block
    // in the text is what gets read.
    damaged.setData(ItemClipboard::mimeType(), data->data(ItemClipboard::mimeType()).chopped(3));
    damaged.setText(u"NAZEV: Q\r\n"_qs);
    const ItemClipboard::Read fallback = ItemClipboard::read(damaged);
    QCOMPARE(fallback.entries.size(), 1);
    QCOMPARE(fallback.entries.at(0).name, QByteArray("Q"));
}

// Entries of our own type that another program put on the clipboard are taken only when each
// reads back as itself; otherwise the text is read, as a file is, so that what Paste shows is
// what Save writes. Each entry "name|line|line...".
void TestHistory::clipboardTakesOnlyWhatReadsBack_data() {
    // Each row gives entries to put on the clipboard as our own type, the text placed beside them,
    // the entries expected to be pasted, and the clipboard report.
    QTest::addColumn<Lines>("copied");
    QTest::addColumn<QString>("text"); // "<written>": the writer's text of copied; "<none>"
    QTest::addColumn<Lines>("pasted");
    QTest::addColumn<QString>("report");

    const QString written = u"<written>"_qs;
    // The ending every report shares when the entries were refused and their text was read
    // instead.
    const QString readText = u"), so their text was read"_qs;
    QTest::newRow("entries that read back")
        << Lines{"Mail|NAZEV=Mail|URL=u", "[UNNAMED]|TYP=x"} << u"NAZEV: Other\n"_qs
        << Lines{"Mail|NAZEV=Mail|URL=u", "[UNNAMED]|TYP=x"} << u"Pasted 2 items"_qs;
    QTest::newRow("CR LF and a block in a value")
        << Lines{"Mail|NAZEV=Mail|URL=x\r\n\r\nNAZEV:Hidden"} << written
        << Lines{"Mail|NAZEV=Mail|URL=x", "Hidden|NAZEV=Hidden"}
        << u"Pasted 2 items: The items as copied would not read back (item 1: line 2: the value "
           "of \"URL\" holds a line break"_qs +
               readText;
    QTest::newRow("a line without =")
        << Lines{"Mail|NAZEV=Mail|TYP=x", "Web|NAZEV=Web|garbage"} << written
        << Lines{"Mail|NAZEV=Mail|TYP=x"}
        << u"Pasted 1 item: The items as copied would not read back (item 2: line 2: "
           "\"garbage\" has no \"=\""_qs +
               readText + u"; PARSER: Line 5: No \":\", \"garbage\" found..."_qs;
    // Reading the text splits at the first ':', so the key "A:B" with value "1" returns as key "A"
    // with value "B:1".
    QTest::newRow("a key holding :")
        << Lines{"Mail|NAZEV=Mail|A:B=1"} << written << Lines{"Mail|NAZEV=Mail|A=B:1"}
        << u"Pasted 1 item: The items as copied would not read back (item 1: line 2: the key "
           "\"A:B\" holds \":\""_qs +
               readText;
    QTest::newRow("a Ctrl-Z in a value")
        << Lines{"Mail|NAZEV=Mail|URL=a\x1a"
                 "b"}
        << written << Lines{"Mail|NAZEV=Mail|URL=a"}
        << u"Pasted 1 item: The items as copied would not read back (item 1: line 2: the value "
           "of \"URL\" holds a Ctrl-Z"_qs +
               readText;
    QTest::newRow("blanks around a key")
        << Lines{"Hidden| NAZEV =Hidden"} << written << Lines{"Hidden|NAZEV=Hidden"}
        << u"Pasted 1 item: The items as copied would not read back (item 1: line 1: the key "
           "\" NAZEV \" begins with a blank"_qs +
               readText;
    QTest::newRow("a name other than NAZEV's")
        << Lines{"Hidden|NAZEV=Shown"} << written << Lines{"Shown|NAZEV=Shown"}
        << u"Pasted 1 item: The items as copied would not read back (item 1: the name "
           "\"Hidden\" reads back as \"Shown\""_qs +
               readText;
    QTest::newRow("an item without lines")
        << Lines{"Mail|NAZEV=Mail", "[UNNAMED]"} << written << Lines{"Mail|NAZEV=Mail"}
        << u"Pasted 1 item: The items as copied would not read back (item 2: has no lines"_qs +
               readText;
    QTest::newRow("no text beside them")
        << Lines{"Mail|NAZEV=Mail|URL=x\ny"} << u"<none>"_qs << Lines{}
        << u"Nothing to paste: The items as copied would not read back (item 1: line 2: the "
           "value of \"URL\" holds a line break)"_qs;
    // The reader keeps "=" in a key; a blank before it would be trimmed once written.
    QTest::newRow("text that would not read back")
        << Lines{} << u"NAZEV: a\nA =B: v\n"_qs << Lines{}
        << u"Nothing to paste: The text would not read back (item 1: line 2: the key \"A \" "
           "ends with a blank)"_qs;
}

// Builds the clipboard from a data row, pastes it after entry 0 of the catalogue fixture, and
// checks the report, the pasted entries, and that a save and a load give back the same list.
void TestHistory::clipboardTakesOnlyWhatReadsBack() {
    QFETCH(Lines, copied);
    QFETCH(QString, text);
    QFETCH(Lines, pasted);
    QFETCH(QString, report);

    QList<ItemList::Entry> crafted;
    for (const QByteArray &entry : std::as_const(copied)) {
        // The first piece is the entry's name; the rest are its record lines.
        Lines lines = entry.split('|');
        const QByteArray name = lines.takeFirst();
        crafted.append({name, ItemRecord::fromLines(lines)});
    }
    QMimeData data;
    // The data of our own type is set only when there are entries, so the rows without entries
    // offer text alone.
    if (!crafted.isEmpty())
        data.setData(ItemClipboard::mimeType(),
                     ItemClipboard::mimeData(crafted)->data(ItemClipboard::mimeType()));
    if (text == u"<written>")
        data.setText(ItemClipboard::mimeData(crafted)->text());
    else if (text != u"<none>")
        data.setText(text);

    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(0);
    QSignalSpy reported(&s.workflow, &EditingWorkflow::clipboardReported);
    s.workflow.pasteItems(data);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported.at(0).at(0).toString(), report);
    Lines shown;
    // The catalogue held three entries and the paste goes after index 0, so the pasted entries are
    // at indices 1 to count - 3.
    for (qsizetype i = 1; i < 1 + s.items().count() - 3; ++i)
        shown << s.items().name(i) + '|' + s.items().record(i).lines().join('|');
    QCOMPARE(shown, pasted);

    // What the list shows is what a save and a load give.
    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    WriteCatalogue(saved, s.items());
    saved.close();
    saved.open(QIODevice::ReadOnly);
    ItemList back;
    MessageLog log;
    ReadCatalogue(saved, back, log);
    QCOMPARE(back.count(), s.items().count());
    for (qsizetype i = 0; i < back.count(); ++i) {
        QCOMPARE(back.name(i), s.items().name(i));
        QVERIFY(back.record(i) == s.items().record(i));
    }
}

// Text from elsewhere reads as the catalogue reader reads a file; its messages are reported, and
// nothing pastes when nothing reads.
void TestHistory::textPastesAsItems_data() {
    // Each row gives pasted text, the names expected to be added, and the exact report.
    QTest::addColumn<QString>("text");
    QTest::addColumn<Lines>("names");
    QTest::addColumn<QString>("report");

    QTest::newRow("two blocks") << u"NAZEV: A\n\nNAZEV: B\n"_qs << Lines{"A", "B"}
                                << u"Pasted 2 items"_qs;
    QTest::newRow("a block without a name") << u"TYP: Web\n"_qs << Lines{"[UNNAMED]"}
                                            << u"Pasted 1 item: PARSER: Line 1: Blok nema NAZEV"_qs;
    QTest::newRow("a stop after a block")
        << u"NAZEV: A\n\nno colon\nNAZEV: B\n"_qs << Lines{"A"}
        << u"Pasted 1 item: PARSER: Line 3: No \":\", \"no colon\" found..."_qs;
    QTest::newRow("plain prose")
        << u"just some words"_qs << Lines{}
        << u"Nothing to paste: PARSER: Line 1: No \":\", \"just some words\" found..."_qs;
    // Empty text reads as nothing and adds no step.
    QTest::newRow("empty") << QString() << Lines{} << u"Nothing to paste"_qs;
    // "NAZEV: " is seven characters, so the character that cannot be held is character 8, counting
    // from 1.
    QTest::newRow("a character no catalogue holds")
        << u"NAZEV: \u4e2d\n"_qs << Lines{}
        << u"Nothing to paste: Character 8 of the text has no place in a catalogue"_qs;
}

// Pastes plain text with entry 0 selected and checks the report, where the new entries go, the
// history step and the selection.
void TestHistory::textPastesAsItems() {
    QFETCH(QString, text);
    QFETCH(Lines, names);
    QFETCH(QString, report);

    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(0);
    QSignalSpy reported(&s.workflow, &EditingWorkflow::clipboardReported);
    s.workflow.pasteItems(*textData(text));
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported.at(0).at(0).toString(), report);
    QCOMPARE(s.items().count(), 3 + names.size());
    // The pasted entries go right after the selected entry 0, so the i-th one sits at index 1 + i.
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(s.items().name(1 + i), names.at(i));
    // A paste that adds nothing adds no step and leaves the selection on entry 0.
    QCOMPARE(s.workflow.history().count(), names.isEmpty() ? 0 : 1);
    // The first entry pasted is shown.
    QCOMPARE(s.workflow.listSelection(), names.isEmpty() ? 0 : 1);
    s.verifyGridShowsSelection();
}

// A change of records: the grid follows the entry it shows as stored, never unsaved rows.
void TestHistory::changeRecordsFollowsTheGrid() {
    // Changes the record shown in the grid, first with the grid saved and then with unsaved rows
    // typed in; then passes an empty change list.
    Session s;
    s.load(fixture("catalogue.deu"));
    s.select(1);
    s.workflow.changeRecords(u"Change"_qs, {{1, ItemRecord::fromLines({"NAZEV=Intranet", "Z=1"})}});
    // With nothing unsaved, the grid takes the changed record as stored.
    QCOMPARE(s.rows().lines(), (Lines{"NAZEV=Intranet", "Z=1"}));
    QVERIFY(s.workflow.itemSaved());
    s.type(1, ValueColumn, QStringLiteral("2"));
    s.workflow.changeRecords(u"Change"_qs, {{1, ItemRecord::fromLines({"NAZEV=Intranet", "Z=3"})}});
    // The unsaved "Z=2" stays in the grid while the stored record receives "Z=3".
    QCOMPARE(s.rows().lines(), (Lines{"NAZEV=Intranet", "Z=2"}));
    QCOMPARE(s.workflow.history().count(), 2);
    // An empty change list adds no step.
    s.workflow.changeRecords(u"Nothing"_qs, {});
    QCOMPARE(s.workflow.history().count(), 2);
}

// An entry's name follows its changed record as Save item has it follow: the last NAZEV line,
// spelled exactly; without one the name stays. Undo gives the old name back.
void TestHistory::changedRecordsNameTheirEntries_data() {
    // Each row gives the new record for entry 1 and the name the entry must take from it.
    QTest::addColumn<Lines>("record");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("NAZEV changed") << Lines{"NAZEV=Web 2", "TYP=Web"} << QByteArray("Web 2");
    QTest::newRow("last NAZEV line") << Lines{"NAZEV=A", "NAZEV=B"} << QByteArray("B");
    QTest::newRow("NAZEV removed") << Lines{"TYP=Web"} << QByteArray("Intranet");
    QTest::newRow("other spelling") << Lines{"nazev=x", "TYP=Web"} << QByteArray("Intranet");
    // An empty NAZEV value gives an empty name instead of keeping the old one.
    QTest::newRow("NAZEV empty") << Lines{"NAZEV=", "TYP=Web"} << QByteArray();
}

// Changes entry 1 and checks that the name in both the list and its model follows the record, then
// that Undo and Redo switch the name back and forth.
void TestHistory::changedRecordsNameTheirEntries() {
    QFETCH(Lines, record);
    QFETCH(QByteArray, name);

    Session s;
    s.load(fixture("catalogue.deu"));
    s.workflow.changeRecords(u"Change"_qs, {{1, ItemRecord::fromLines(record)}});
    QCOMPARE(s.items().name(1), name);
    QCOMPARE(s.workflow.itemListModel().data(s.workflow.itemListModel().index(1)).toString(),
             QString::fromLatin1(name));
    s.workflow.undo();
    QCOMPARE(s.items().name(1), QByteArray("Intranet"));
    s.workflow.redo();
    QCOMPARE(s.items().name(1), name);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
