// Whether the catalogue holds changes not yet written, the names files are kept under, and the
// report of each file action.
#include "editingworkflow.h"

#include "apperror.h"
#include "fixedclock.h"
#include "scriptedprompter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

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
    void select(qsizetype index) {
        workflow.setListSelection(index);
        workflow.selectItem();
    }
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

Q_DECLARE_METATYPE(Step)

class TestWrittenState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modified_data();
    void modified();
    void pathsAreKeptAbsolute();
    void reports_data();
    void reports();
};

void TestWrittenState::modified_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("expected");

    const Step load = [](Session &s) { s.workflow.load(s.catalogue); };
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
        s.workflow.setListSelection(-1); // stored as a new entry at the end
        s.workflow.saveItem();
        QCOMPARE(s.workflow.items().count(), 3);
    }) << true;
    QTest::newRow("Save item failing validation") << Step([load](Session &s) {
        load(s);
        s.select(0);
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
        s.workflow.addIcon(QStringLiteral(VANDREL_TEST_DATA "/workflow/dot.png"));
    }) << false;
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
    QTest::newRow("load failing after a change") << Step([saveItem](Session &s) {
        saveItem(s);
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 s.workflow.load(s.dir.filePath(QStringLiteral("none.deu"))));
    }) << false;
}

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

void TestWrittenState::pathsAreKeptAbsolute() {
    Session s;
    QVERIFY(s.dir.isValid());
    QDir::setCurrent(s.dir.path());
    QVERIFY(QDir().mkdir(QStringLiteral("data")));
    QVERIFY(QFile::copy(s.catalogue, QStringLiteral("data/x.deu")));
    QVERIFY(QFile::link(QStringLiteral("data/x.deu"), QStringLiteral("link.deu")));
    const QString base = QDir::current().absolutePath();

    // Loaded by a relative name: kept and offered by its absolute name.
    s.workflow.load(QStringLiteral("./data/../data/x.deu"));
    QCOMPARE(s.workflow.file().path, base + QStringLiteral("/data/x.deu"));
    s.prompter.saveChoices = {std::nullopt};
    s.workflow.save();
    QCOMPARE(s.prompter.saveStarts, QStringList{base + QStringLiteral("/data/x.deu")});
    // Still there when the current folder changes.
    QDir::setCurrent(QDir::tempPath());
    s.workflow.save(s.workflow.file().path);
    QVERIFY(!QFile::exists(QDir::temp().filePath(QStringLiteral("x.deu"))));

    // A link stays the user's name for its file.
    QDir::setCurrent(base);
    s.workflow.load(QStringLiteral("link.deu"));
    QCOMPARE(s.workflow.file().path, base + QStringLiteral("/link.deu"));
    s.workflow.save(QStringLiteral("link.deu"));
    QVERIFY(QFileInfo(QStringLiteral("link.deu")).isSymLink());
    QCOMPARE(s.workflow.file().path, base + QStringLiteral("/link.deu"));
    QDir::setCurrent(QDir::tempPath());
}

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
        s.workflow.deleteItem();
        s.workflow.save(s.catalogue);
    }) << QStringLiteral("Saved 1 item to a.deu");
    QTest::newRow("save failing") << Step([](Session &s) {
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 s.workflow.save(s.dir.filePath(QStringLiteral("missing/b.deu"))));
    }) << QStringLiteral("Could not save %1/missing/b.deu: Invalid filename");
}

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

QTEST_GUILESS_MAIN(TestWrittenState)
#include "tst_writtenstate.moc"
