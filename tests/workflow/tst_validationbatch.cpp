#include "itemlist.h"
#include "messagelog.h"
#include "messagelogmodel.h"
#include "validation.h"
#include "validationbatch.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

using Lines = QList<QByteArray>;

// Entries whose validation gives nothing, one fault, several faults and the fault of no rows.
ItemList entries() {
    ItemList items;
    items.append("Mail", ItemRecord::fromLines({"NAZEV=Mail", "TYP=Server"}));
    items.append("Tisk\xe1rna", ItemRecord::fromLines({"NAZEV=Tisk\xe1rna", "TYP="}));
    items.append("Sit", ItemRecord::fromLines(
                            {"NAZEV=Sit", "TYP=", "OBLAST=10.0.0.0 /8", "OBLAST=10.0.0.0"}));
    items.append("[UNNAMED]", ItemRecord());
    items.append("Wiki", ItemRecord::fromLines({"TYP=Web", "NAZEV=Wiki"}));
    return items;
}

} // namespace

Q_DECLARE_METATYPE(QList<qsizetype>)

class TestValidationBatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesWhatValidatingIntoTheLogWrites_data();
    void writesWhatValidatingIntoTheLogWrites();
};

void TestValidationBatch::writesWhatValidatingIntoTheLogWrites_data() {
    QTest::addColumn<QList<qsizetype>>("flushes"); // the entries checked before each flush

    QTest::newRow("all at once") << QList<qsizetype>{5};
    QTest::newRow("one by one") << QList<qsizetype>{1, 1, 1, 1, 1};
    QTest::newRow("in stretches, one empty") << QList<qsizetype>{2, 0, 3};
}

// The log ends with the same lines and fault records, in order, as when each entry's headline and
// validation go straight into it; the log's model sees one reset for each stretch that held
// entries, and no row signal.
void TestValidationBatch::writesWhatValidatingIntoTheLogWrites() {
    QFETCH(QList<qsizetype>, flushes);

    const ItemList items = entries();
    MessageLog expected;
    expected.append(QByteArrayLiteral("Loaded"));
    QList<bool> expectedPassed;
    for (qsizetype i = 0; i < items.count(); ++i) {
        expected.append("== " + items.name(i));
        expectedPassed.append(ValidateGrid(items.record(i), expected));
    }
    QVERIFY(expected.faults().size() >= 4);

    MessageLog log;
    MessageLogModel model(log);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    log.append(QByteArrayLiteral("Loaded"));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    ValidationBatch batch;
    QList<bool> passed;
    qsizetype next = 0;
    for (const qsizetype stretch : flushes) {
        for (qsizetype n = 0; n < stretch; ++n)
            passed.append(batch.check(items, next++));
        QCOMPARE(batch.isEmpty(), stretch == 0);
        batch.flushTo(log, model);
        QVERIFY(batch.isEmpty());
    }

    QCOMPARE(passed, expectedPassed);
    QCOMPARE(log.lines(), expected.lines());
    QCOMPARE(log.faults(), expected.faults());
    QCOMPARE(model.rowCount(), int(expected.count()));
    QCOMPARE(resets.size(), flushes.size() - flushes.count(0));
    QCOMPARE(inserted.size(), 0);
}

QTEST_GUILESS_MAIN(TestValidationBatch)
#include "tst_validationbatch.moc"
