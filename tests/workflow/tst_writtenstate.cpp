// Whether the catalogue holds changes not yet written, the names files are kept under, and the
// report of each file action.
#include "editingworkflow.h"

#include "apperror.h"
#include "filepath.h"
#include "fixedclock.h"
#include "scriptedprompter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Each test builds its own Session, with a scripted prompter, a fixed clock, a workflow driven by
// both, and a temporary folder holding the catalogue a.deu. The members are declared in this order
// so the prompter and the clock are built before the workflow that takes them.
struct Session {
    ScriptedPrompter prompter;
    FixedClock clock;
    EditingWorkflow workflow{prompter, clock};
    QTemporaryDir dir;
    QString catalogue;

    Session() {
        catalogue = dir.filePath(QStringLiteral("a.deu"));
        QFile file(catalogue);
        if (file.open(QIODevice::WriteOnly))
            file.write("TYP:Mail\r\nNAZEV:Posta\r\n\r\nTYP:Web\r\nNAZEV:Www\r\n");
    }
    // Brings the entry at index into the grid by setting the list selection and then calling
    // selectItem.
    void select(qsizetype index) {
        workflow.setListSelection(index);
        workflow.selectItem();
    }
    // Sets the value cell of every row whose key is NAZEV. An empty name is what later rows use to
    // make Save item fail validation.
    void typeName(const QString &name) {
        GridRows &rows = workflow.rows();
        for (int row = 0; row < rows.lineCount(); ++row) {
            if (rows.key(row) == "NAZEV")
                rows.setData(rows.index(row, GridRows::ValueColumn), name);
        }
    }
};

using Step = std::function<void(Session &)>;

} // namespace

// Registering Step lets a std::function go into a QTest data column, so each row carries the
// actions it runs on a fresh Session.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Prompter::Answer)

class TestWrittenState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modified_data();
    void modified();
    void pathsAreKeptAbsolute();
    void reports_data();
    void reports();
    void emptyCatalogueOverItemsAsksFirst_data();
    void emptyCatalogueOverItemsAsksFirst();
    void addedQuestionsDefaultToNo_data();
    void addedQuestionsDefaultToNo();
};

void TestWrittenState::modified_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("expected");

    const Step load = [](Session &s) { s.workflow.load(s.catalogue); };
    // Builds on load: renames the first entry to Nova and stores the grid, which gives the change
    // that the later rows start from.
    const Step saveItem = [load](Session &s) {
        load(s);
        s.select(0);
        s.typeName(QStringLiteral("Nova"));
        s.workflow.saveItem();
    };
    QTest::newRow("start") << Step([](Session &) {}) << false;
    QTest::newRow("load") << load << false;
    QTest::newRow("Save item into an entry") << saveItem << true;
    QTest::newRow("Save item of a new entry") << Step([load](Session &s) {
        load(s);
        s.select(0);
        // Entry 0 is in the grid, but with the selection cleared to -1 Save item appends the grid
        // as a third entry instead of writing over entry 0; the count check confirms this.
        s.workflow.setListSelection(-1); // stored as a new entry at the end
        s.workflow.saveItem();
        QCOMPARE(s.workflow.items().count(), 3);
    }) << true;
    QTest::newRow("Save item failing validation") << Step([load](Session &s) {
        load(s);
        s.select(0);
        // An empty name fails validation, so nothing is stored and the catalogue stays unmodified.
        s.typeName(QString());
        s.workflow.saveItem();
    }) << false;
    QTest::newRow("typing without Save item") << Step([load](Session &s) {
        load(s);
        s.select(0);
        s.typeName(QStringLiteral("Nova"));
    }) << false;
    QTest::newRow("delete") << Step([load](Session &s) {
        load(s);
        s.workflow.setListSelection(1);
        // deleteItem asks before it removes anything; the scripted Yes here, and the No in the
        // next row, decide the outcome.
        s.prompter.answers = {Prompter::Answer::Yes};
        s.workflow.deleteItem();
    }) << true;
    QTest::newRow("delete declined") << Step([load](Session &s) {
        load(s);
        s.workflow.setListSelection(1);
        s.prompter.answers = {Prompter::Answer::No};
        s.workflow.deleteItem();
    }) << false;
    QTest::newRow("Valitate all storing the grid") << Step([load](Session &s) {
        load(s);
        s.select(0);
        s.typeName(QStringLiteral("Nova"));
        // With the grid edited, validateAll asks whether to store it, and Yes marks a change. The
        // next row edits nothing, so it only checks.
        s.prompter.answers = {Prompter::Answer::Yes};
        s.workflow.validateAll();
    }) << true;
    QTest::newRow("Valitate all only checking") << Step([load](Session &s) {
        load(s);
        s.workflow.validateAll();
    }) << false;
    QTest::newRow("icon added to the grid") << Step([load](Session &s) {
        load(s);
        s.select(0);
        // The icon changes only the grid and not the stored entries, so nothing counts as
        // modified.
        s.workflow.addIcon(QStringLiteral(VANDREL_TEST_DATA "/workflow/dot.png"));
    }) << false;
    // Loading, File New and File Save after a change each clear the modified state.
    QTest::newRow("load after a change") << Step([saveItem, load](Session &s) {
        saveItem(s);
        load(s);
    }) << false;
    QTest::newRow("File New after a change") << Step([saveItem](Session &s) {
        saveItem(s);
        s.workflow.fileNew();
    }) << false;
    QTest::newRow("File Save after a change") << Step([saveItem](Session &s) {
        saveItem(s);
        s.workflow.save(s.dir.filePath(QStringLiteral("b.deu")));
    }) << false;
    QTest::newRow("File Save declined") << Step([saveItem](Session &s) {
        saveItem(s);
        // The file on disk now differs from the loaded one, so save asks first; answering No
        // leaves the change unwritten.
        QFile::remove(s.catalogue); // changed on disk since it was loaded
        QFile file(s.catalogue);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("TYP:Other\r\nNAZEV:Other\r\nPOPIS:longer now\r\n");
        file.close();
        s.prompter.answers = {Prompter::Answer::No};
        s.workflow.save(s.catalogue);
    }) << true;
    QTest::newRow("File Save failing") << Step([saveItem](Session &s) {
        saveItem(s);
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 s.workflow.save(s.dir.filePath(QStringLiteral("missing/b.deu"))));
    }) << true;
    // A failed load after a change still ends unmodified, unlike the failed save above.
    QTest::newRow("load failing after a change") << Step([saveItem](Session &s) {
        saveItem(s);
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 s.workflow.load(s.dir.filePath(QStringLiteral("none.deu"))));
    }) << false;
}

// Besides the final state, each emission of the signal must flip the last told value, starting
// from false, and the last one must match the expected state. For example, true then false passes,
// while true, true fails.
void TestWrittenState::modified() {
    QFETCH(Step, step);
    QFETCH(bool, expected);
    Session s;
    QVERIFY(s.dir.isValid());
    QSignalSpy spy(&s.workflow, &EditingWorkflow::modifiedChanged);
    step(s);
    QCOMPARE(s.workflow.modified(), expected);
    // The signal told every change, and only changes.
    bool told = false;
    for (const QList<QVariant> &args : std::as_const(spy)) {
        QVERIFY(args.at(0).toBool() != told);
        told = args.at(0).toBool();
    }
    QCOMPARE(told, expected);
}

// Changes the process's current folder, so the test ends by moving it to the system temp folder,
// away from the temporary dir that is deleted with the session.
void TestWrittenState::pathsAreKeptAbsolute() {
    Session s;
    QVERIFY(s.dir.isValid());
    QDir::setCurrent(s.dir.path());
    QVERIFY(QDir().mkdir(QStringLiteral("data")));
    QVERIFY(QFile::copy(s.catalogue, QStringLiteral("data/x.deu")));
    // link.deu is created in base and pointed at data/x.deu, so the later load by that name goes
    // through the link.
    QVERIFY(QFile::link(QStringLiteral("data/x.deu"), QStringLiteral("link.deu")));
    const QString base = QDir::current().absolutePath();

    // Loaded by a relative name: kept and offered by its absolute name.
    s.workflow.load(QStringLiteral("./data/../data/x.deu"));
    // The relative name with ./ and .. comes back cleaned as base/data/x.deu.
    QCOMPARE(s.workflow.file().path, base + QStringLiteral("/data/x.deu"));
    // save() without a name goes through the prompter; the scripted nullopt choice returns no
    // name, and saveStarts records the path the prompter was offered.
    s.prompter.saveChoices = {std::nullopt};
    s.workflow.save();
    QCOMPARE(s.prompter.saveStarts, QStringList{base + QStringLiteral("/data/x.deu")});
    // Still there when the current folder changes.
    QDir::setCurrent(QDir::tempPath());
    // Saving by the stored absolute path after a change of folder must reach the original file
    // rather than create x.deu in the temp folder.
    s.workflow.save(s.workflow.file().path);
    QVERIFY(!QFile::exists(QDir::temp().filePath(QStringLiteral("x.deu"))));

    // A link stays the user's name for its file.
    QDir::setCurrent(base);
    s.workflow.load(QStringLiteral("link.deu"));
    // The stored name is base/link.deu, not the file the link points at.
    QCOMPARE(s.workflow.file().path, base + QStringLiteral("/link.deu"));
    s.workflow.save(QStringLiteral("link.deu"));
    // The save wrote through the link instead of replacing it with a plain file.
    QVERIFY(QFileInfo(QStringLiteral("link.deu")).isSymLink());
    QCOMPARE(s.workflow.file().path, base + QStringLiteral("/link.deu"));
    QDir::setCurrent(QDir::tempPath());
}

// Success messages name the file by its base name, while failure messages give the full path,
// which is filled in for %1.
void TestWrittenState::reports_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("expected"); // %1: the session's folder

    QTest::newRow("load") << Step([](Session &s) { s.workflow.load(s.catalogue); })
                          << QStringLiteral("Loaded 2 items from a.deu");
    QTest::newRow("load failing") << Step([](Session &s) {
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 s.workflow.load(s.dir.filePath(QStringLiteral("x.deu"))));
    }) << QStringLiteral("Could not load %1/x.deu: File not found");
    QTest::newRow("save") << Step([](Session &s) {
        s.workflow.load(s.catalogue);
        s.workflow.save(s.dir.filePath(QStringLiteral("b.deu")));
    }) << QStringLiteral("Saved 2 items to b.deu");
    QTest::newRow("save of one item") << Step([](Session &s) {
        s.workflow.load(s.catalogue);
        s.workflow.setListSelection(0);
        s.prompter.answers = {Prompter::Answer::Yes};
        // After the first of two items is deleted, one remains and the message uses the singular
        // "item".
        s.workflow.deleteItem();
        s.workflow.save(s.catalogue);
    }) << QStringLiteral("Saved 1 item to a.deu");
    QTest::newRow("save failing") << Step([](Session &s) {
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 s.workflow.save(s.dir.filePath(QStringLiteral("missing/b.deu"))));
    }) << QStringLiteral("Could not save %1/missing/b.deu: Invalid filename");
}

// Only the last report is compared, since a step may report more than one action, such as a load
// followed by a save.
void TestWrittenState::reports() {
    QFETCH(Step, step);
    QFETCH(QString, expected);
    Session s;
    QVERIFY(s.dir.isValid());
    QSignalSpy spy(&s.workflow, &EditingWorkflow::fileActionReported);
    step(s);
    QVERIFY(!spy.isEmpty());
    QCOMPARE(spy.constLast().at(0).toString(),
             expected.contains(QStringLiteral("%1")) ? expected.arg(s.dir.path()) : expected);
}

namespace {

// count blocks, each named by its number.
QByteArray blocks(int count) {
    // For example, blocks(2) gives two TYP:Web blocks named 0 and 1, each followed by a blank
    // line, so each block takes three lines.
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "TYP:Web\r\nNAZEV:" + QByteArray::number(i) + "\r\n\r\n";
    return out;
}

// Returns true only if the file opened and every byte was written; a short write counts as
// failure.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    // A missing or unreadable file reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// File > Save of a catalogue without items over a file that holds some asks first, by the number
// of items the file holds; No (the default) and a closed box write nothing.
void TestWrittenState::emptyCatalogueOverItemsAsksFirst_data() {
    // QByteArray() is null and means no file, while QByteArray("") is an existing empty file.
    QTest::addColumn<QByteArray>("onDisk"); // null: no such file
    QTest::addColumn<bool>("loadFirst");    // the catalogue holds a.deu's two items
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::addColumn<QString>("held"); // empty: no question
    QTest::addColumn<bool>("written");

    const auto Yes = Prompter::Answer::Yes;
    const auto No = Prompter::Answer::No;
    const auto Closed = Prompter::Answer::Closed;
    QTest::newRow("over 2 items, No") << blocks(2) << false << No << u"2 items"_qs << false;
    QTest::newRow("over 2 items, Yes") << blocks(2) << false << Yes << u"2 items"_qs << true;
    QTest::newRow("over 2 items, box closed")
        << blocks(2) << false << Closed << u"2 items"_qs << false;
    QTest::newRow("over 1 item") << blocks(1) << false << No << u"1 item"_qs << false;
    QTest::newRow("over an unnamed item")
        << QByteArray("TYP:Web\r\n") << false << No << u"1 item"_qs << false;
    // The counts appear in the question with thousands separators.
    QTest::newRow("over 4,097 items") << blocks(4097) << false << No << u"4,097 items"_qs << false;
    QTest::newRow("over 8,192 items") << blocks(8192) << false << No << u"8,192 items"_qs << false;
    // Reading stops at the line without a colon, so only the three items before it are counted and
    // the two after it are ignored.
    QTest::newRow("over items up to a line without colon")
        << blocks(3) + "garbage\r\n" + blocks(2) << false << No << u"3 items"_qs << false;
    QTest::newRow("over an empty file") << QByteArray("") << false << No << QString() << true;
    // A file holding only a line without a colon holds no items, so there is no question and the
    // empty catalogue is written.
    QTest::newRow("over a file with no item")
        << QByteArray("garbage\r\n") << false << No << QString() << true;
    QTest::newRow("onto a new file") << QByteArray() << false << No << QString() << true;
    // With a.deu loaded, the catalogue is not empty, so no question is asked and its two items are
    // written.
    QTest::newRow("items over items") << blocks(2) << true << No << QString() << true;
}

void TestWrittenState::emptyCatalogueOverItemsAsksFirst() {
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, loadFirst);
    QFETCH(Prompter::Answer, answer);
    QFETCH(QString, held);
    QFETCH(bool, written);

    Session s;
    QVERIFY(s.dir.isValid());
    const QString target = s.dir.filePath(QStringLiteral("t.deu"));
    // The file is created only when onDisk is not null, so the "onto a new file" row starts with
    // no t.deu.
    if (!onDisk.isNull())
        QVERIFY(writeFile(target, onDisk));
    if (loadFirst)
        s.workflow.load(s.catalogue);
    if (!held.isEmpty())
        s.prompter.answers = {answer};

    const EditingWorkflow::SaveResult result = s.workflow.save(target);

    // For example, the question reads "<dir>/t.deu holds 2 items; replace it with an empty
    // catalogue?", with the full target path. It must be both asked and listed as defaulting to
    // No.
    const QStringList asked =
        held.isEmpty() ? QStringList()
                       : QStringList{QStringLiteral("%1 holds %2; replace it with an empty "
                                                    "catalogue?")
                                         .arg(target, held)};
    QCOMPARE(s.prompter.questions, asked);
    QCOMPARE(s.prompter.defaultNoQuestions, asked);
    QCOMPARE(result,
             written ? EditingWorkflow::SaveResult::Saved : EditingWorkflow::SaveResult::Declined);
    // A declined save must leave onDisk's bytes untouched, and a written empty catalogue leaves an
    // empty file. After a load, success is checked by the item count instead of the file's bytes.
    const QByteArray expected = !written ? onDisk : loadFirst ? readFile(s.catalogue) : "";
    if (loadFirst && written)
        QCOMPARE(s.workflow.items().count(), 2);
    else
        QCOMPARE(readFile(target), expected);
    // In every row, whether the save was written or declined, nothing is left pending.
    QCOMPARE(s.workflow.modified(), false);
}

// The questions the editor adds to keep data safe default to No; the catalogue's own ones keep
// Yes as their default.
void TestWrittenState::addedQuestionsDefaultToNo_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("question"); // how the question begins
    QTest::addColumn<bool>("defaultNo");

    // Delete and Save changes are the catalogue's own questions, so they keep Yes as their
    // default; the remaining four rows are questions the editor adds.
    QTest::newRow("Delete") << Step([](Session &s) {
        s.workflow.load(s.catalogue);
        s.workflow.setListSelection(0);
        s.workflow.deleteItem();
    }) << u"Delete \"Posta\" ?"_qs
                            << false;
    QTest::newRow("unsaved changes") << Step([](Session &s) {
        s.workflow.load(s.catalogue);
        s.select(0);
        s.typeName(QStringLiteral("Nova"));
        s.select(1);
    }) << u"Save changes ?"_qs << false;
    QTest::newRow("a dropped file replacing unsaved data") << Step([](Session &s) {
        s.workflow.load(s.catalogue);
        s.select(0);
        // The duplicate is unsaved data, so dropping a file asks replaceQuestion before loading
        // over it.
        s.workflow.duplicateItem();
        s.workflow.takeDroppedFile(FilePath::fromText(s.catalogue));
    }) << EditingWorkflow::replaceQuestion() << true;
    QTest::newRow("file changed on disk") << Step([](Session &s) {
        s.workflow.load(s.catalogue);
        // Rewriting a.deu with three blocks after the load is the change on disk that save must
        // notice.
        QVERIFY(writeFile(s.catalogue, blocks(3)));
        s.workflow.save(s.catalogue);
    }) << u"%1 has changed on disk"_qs << true;
    QTest::newRow("file read in part") << Step([](Session &s) {
        QVERIFY(writeFile(s.catalogue, blocks(2) + "garbage\r\n"));
        s.workflow.load(s.catalogue);
        s.workflow.save(s.catalogue);
    }) << u"%1 was read only up to line 7"_qs
                                       << true;
    QTest::newRow("no items over items")
        << Step([](Session &s) { s.workflow.save(s.catalogue); }) << u"%1 holds 2 items"_qs << true;
}

void TestWrittenState::addedQuestionsDefaultToNo() {
    QFETCH(Step, step);
    QFETCH(QString, question);
    QFETCH(bool, defaultNo);
    Session s;
    QVERIFY(s.dir.isValid());
    // Every step is answered No, so nothing is replaced or written, and exactly one question is
    // expected.
    s.prompter.answers = {Prompter::Answer::No};
    step(s);
    // Only the beginning is compared, with %1 replaced by the catalogue's path, because the
    // questions go on with more text.
    const QString begins = question.contains(u"%1") ? question.arg(s.catalogue) : question;
    QCOMPARE(s.prompter.questions.size(), 1);
    QVERIFY2(s.prompter.questions.constFirst().startsWith(begins),
             qPrintable(s.prompter.questions.constFirst()));
    // defaultNoQuestions holds only the questions asked with No as their default.
    QCOMPARE(s.prompter.defaultNoQuestions.size(), defaultNo ? 1 : 0);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWrittenState)
#include "tst_writtenstate.moc"
