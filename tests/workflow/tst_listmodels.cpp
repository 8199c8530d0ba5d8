/*
 * Qt tests check that the list models and the watcher follow the ItemList and MessageLog they
 * observe. Single edits reach views as row insertions, row removals or dataChanged.
 * ObservedListModel::BulkChange scopes, including nested ones and ones left by an exception,
 * become one reset and one listChanged at the outermost end. Most tests put a
 * QAbstractItemModelTester on the model, and it fails the test on any inconsistent signal. Further
 * cases check that destroyed observers no longer matter to the list, and that long names and
 * messages are shown as a bounded prefix while the stored bytes stay whole.
 */
#include "itemlist.h"
#include "itemlistmodel.h"
#include "itemlistwatcher.h"
#include "messagelog.h"
#include "messagelogmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// Reads the display text of column 0 row by row, so one comparison covers both the row count and
// the row order.
QStringList shown(const QAbstractItemModel &model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row, 0).data().toString());
    return out;
}

// Only NAZEV varies between records; TYP is always Server.
ItemRecord recordNamed(const QByteArray &name) {
    return ItemRecord::fromLines({"TYP=Server", "NAZEV=" + name});
}

} // namespace

class TestListModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void itemListFollowsTheList();
    void messageLogFollowsTheLog();
    void bulkChangeIsOneReset();
    void bulkChangeEndsWhenAnErrorLeavesIt();
    void bulkChangeIsOneReplacementForEveryObserver();
    void watcherSignalsEveryChangeOnce();
    void destroyedModelLeavesTheListAlone();
    void longLinesShowAPrefix_data();
    void longLinesShowAPrefix();
};

void TestListModels::itemListFollowsTheList() {
    ItemList items;
    ItemListModel model(items);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    items.append("Mail", recordNamed("Mail"));
    // The byte 0xE1 is passed raw; the expected list below shows it displayed as "á".
    items.append("Tisk\xe1rna", recordNamed("Tisk\xe1rna"));
    // A repeated name gets a row of its own; rows are not merged by name.
    items.append("Mail", recordNamed("Mail"));
    QCOMPARE(shown(model), QStringList({QStringLiteral("Mail"), QStringLiteral("Tiskárna"),
                                        QStringLiteral("Mail")}));

    // A rename gives exactly one dataChanged, and its top-left index is row 1.
    items.setName(1, "Tisk");
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    QCOMPARE(model.index(1).data().toString(), QStringLiteral("Tisk"));
    // Only names are shown: a record of its own changes nothing here.
    items.setRecord(1, recordNamed("Tisk"));
    QCOMPARE(changed.size(), 1);

    items.remove(0);
    QCOMPARE(shown(model), QStringList({QStringLiteral("Tisk"), QStringLiteral("Mail")}));
    items.clear();
    QCOMPARE(model.rowCount(), 0);
    // Clearing an already empty list must leave the model consistent at zero rows under the
    // tester.
    items.clear();
    QCOMPARE(model.rowCount(), 0);
}

void TestListModels::messageLogFollowsTheLog() {
    MessageLog log;
    MessageLogModel model(log);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    log.append("PARSER: Line 3: Blok nema NAZEV");
    // Leading spaces are kept in the shown text.
    log.append("  Chybi parametr TYP");
    QCOMPARE(shown(model), QStringList({QStringLiteral("PARSER: Line 3: Blok nema NAZEV"),
                                        QStringLiteral("  Chybi parametr TYP")}));
    // After a clear, a new append shows only the new line.
    log.clear();
    QCOMPARE(model.rowCount(), 0);
    log.append("Save OK");
    QCOMPARE(shown(model), QStringList({QStringLiteral("Save OK")}));
}

void TestListModels::bulkChangeIsOneReset() {
    ItemList items;
    items.append("Old", recordNamed("Old"));
    ItemListModel model(items);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    {
        // With nested scopes only the outermost end resets. The inner scope ending gives nothing
        // (checked below), and the rename after it is folded into the same single reset.
        ObservedListModel::BulkChange outer(model);
        items.clear();
        {
            ObservedListModel::BulkChange inner(model);
            // 1000 appends that outside a bulk change would each be a rowsInserted.
            for (int i = 0; i < 1000; ++i)
                items.append(QByteArray::number(i), recordNamed(QByteArray::number(i)));
        }
        QCOMPARE(resets.size(), 0);
        items.setName(0, "first");
    }
    QCOMPARE(resets.size(), 1);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(removed.size(), 0);
    QCOMPARE(model.rowCount(), 1000);
    QCOMPARE(model.index(0).data().toString(), QStringLiteral("first"));

    // Afterwards single changes are rows again.
    items.append("last", recordNamed("last"));
    // Once the scope has ended, a single append is one rowsInserted again.
    QCOMPARE(inserted.size(), 1);
}

void TestListModels::bulkChangeEndsWhenAnErrorLeavesIt() {
    MessageLog log;
    MessageLogModel model(log);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    try {
        // The scope is ended by stack unwinding. The line appended before the throw is still
        // shown, and a later append still arrives as one new row.
        ObservedListModel::BulkChange change(model);
        log.append("read before the failure");
        throw std::runtime_error("read failed");
    } catch (const std::runtime_error &) {
    }
    QCOMPARE(shown(model), QStringList({QStringLiteral("read before the failure")}));
    log.append("next");
    QCOMPARE(model.rowCount(), 2);
}

// Load's BulkChange of the list model replaces the list: every other observer of the list hears
// of it once, at its end, whatever changed inside.
void TestListModels::bulkChangeIsOneReplacementForEveryObserver() {
    ItemList items;
    items.append("Old", recordNamed("Old"));
    ItemListModel model(items);
    ItemListWatcher watcher(items);
    QSignalSpy changes(&watcher, &ItemListWatcher::listChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    qsizetype countAtSignal = -1;
    // Records the list's size when the signal arrives. A value of 2 shows that the signal fired
    // after the last change, not at the clear.
    connect(&watcher, &ItemListWatcher::listChanged, &watcher,
            [&] { countAtSignal = items.count(); });
    {
        ObservedListModel::BulkChange outer(model);
        items.clear();
        // inner lives to the same closing brace as outer and is destroyed first; the signal waits
        // for outer.
        ObservedListModel::BulkChange inner(model);
        items.append("a", recordNamed("a"));
        items.append("b", recordNamed("b"));
        items.setRecord(0, recordNamed("c"));
        QCOMPARE(changes.size(), 0);
    }
    QCOMPARE(changes.size(), 1);
    QCOMPARE(countAtSignal, 2);
    QCOMPARE(resets.size(), 1);
    QCOMPARE(shown(model), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

void TestListModels::watcherSignalsEveryChangeOnce() {
    ItemList items;
    QStringList heard;
    {
        ItemListWatcher watcher(items);
        // Each signal appends the count at that moment, so the expected list records both how many
        // signals came and when each one came.
        connect(&watcher, &ItemListWatcher::listChanged, &watcher,
                [&] { heard << QString::number(items.count()); });
        items.append("a", recordNamed("a"));
        items.append("b", recordNamed("b"));
        items.setName(0, "c");
        items.setRecord(1, recordNamed("d"));
        items.remove(0);
        items.clear();
        {
            // The Replacement folds both appends into one signal, heard with count 2.
            ItemList::Replacement replacement(items);
            items.append("e", recordNamed("e"));
            items.append("f", recordNamed("f"));
        }
    }
    // Trace: a→1, b→2, rename→2, record→2, remove→1, clear→0, replacement→2, giving seven entries.
    QCOMPARE(heard, (QStringList{u"1"_qs, u"2"_qs, u"2"_qs, u"2"_qs, u"1"_qs, u"0"_qs, u"2"_qs}));
    items.append("g", recordNamed("g")); // would reach a destroyed watcher
    QCOMPARE(heard.size(), 7);
}

void TestListModels::destroyedModelLeavesTheListAlone() {
    ItemList items;
    MessageLog log;
    auto itemModel = std::make_unique<ItemListModel>(items);
    auto logModel = std::make_unique<MessageLogModel>(log);
    // Both observers are destroyed before any change; the appends afterwards must still land in
    // the list and the log.
    itemModel.reset();
    logModel.reset();
    items.append("Mail", recordNamed("Mail")); // would reach a destroyed observer
    log.append("Save OK");
    QCOMPARE(items.count(), 1);
    QCOMPARE(log.count(), 1);
}

void TestListModels::longLinesShowAPrefix_data() {
    QTest::addColumn<bool>("log");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<bool>("cut");

    const qsizetype shown = ObservedListModel::DisplayLength;
    for (const bool log : {false, true}) {
        const char *what = log ? "message" : "name";
        // For both name and message: exactly DisplayLength bytes is not cut, and one byte more is
        // cut.
        QTest::addRow("%s as long as is shown", what) << log << shown << false;
        QTest::addRow("%s one longer", what) << log << shown + 1 << true;
        // 20 MiB is 20,971,520 bytes, far beyond any display length.
        QTest::addRow("%s of 20 MB", what) << log << qsizetype(20 * 1024 * 1024) << true;
    }
}

// A view lays out whatever text it is given; the list and the log hand it a bounded prefix, and
// the whole line stays where it was stored.
void TestListModels::longLinesShowAPrefix() {
    QFETCH(bool, log);
    QFETCH(qsizetype, length);
    QFETCH(bool, cut);

    // Marker bytes: 0xE1 first and 'y' at the last displayed position. The expected text then
    // proves that the prefix holds exactly DisplayLength characters, one per byte.
    QByteArray text(length, 'x');
    text[0] = '\xe1'; // shown through the code page: "á"
    text[ObservedListModel::DisplayLength - 1] = 'y';
    ItemList items;
    MessageLog messages;
    ItemListModel itemModel(items);
    MessageLogModel logModel(messages);
    if (log)
        messages.append(text);
    else
        items.append(text, recordNamed(text));
    // The cast gives both branches of the conditional operator one common type.
    const QAbstractItemModel &model = log ? static_cast<QAbstractItemModel &>(logModel) : itemModel;

    const QString shown = model.index(0, 0).data().toString();
    QString expected = QStringLiteral("\u00e1") +
                       QString(ObservedListModel::DisplayLength - 2, QLatin1Char('x')) +
                       QLatin1Char('y');
    // A cut ends in U+2026; an uncut row must be the exact-length case.
    if (cut)
        expected += QChar(0x2026);
    else
        QCOMPARE(length, ObservedListModel::DisplayLength);
    QCOMPARE(shown, expected);
    // The stored name or line still holds all length bytes.
    QCOMPARE(log ? messages.line(0) : items.name(0), text);
}

QTEST_GUILESS_MAIN(TestListModels)
#include "tst_listmodels.moc"
