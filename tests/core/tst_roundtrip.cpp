#include "catalogueformat.h"
#include "cataloguereader.h"
#include "cataloguewriter.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

// Whatever the reader makes of some bytes, writing it and reading that again gives the same
// items back, names and record lines, but for the loss the format cannot avoid: blanks around a
// record key's first "=" (see canonicalItems).
class TestRoundTrip : public QObject {
    Q_OBJECT

private:
    static void checkRoundTrip(const QByteArray &bytes) {
        const ItemList first = readItems(bytes);
        const QByteArray written = writtenBytes(first);
        const ItemList second = readItems(written);
        QCOMPARE(describe(second), describe(canonicalItems(first)));
    }

private Q_SLOTS:
    void fixtures_data() {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(VANDREL_TEST_DATA "/core"));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        for (const QString &name : files)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }

    void fixtures() {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        checkRoundTrip(bytes);
        // The fixtures hold no such loss: they come back exactly as first read.
        const ItemList first = readItems(bytes);
        QCOMPARE(describe(readItems(writtenBytes(first))), describe(first));
    }

    // Random text drawn mostly from the characters the format gives meaning to.
    void randomText() {
        static const char alphabet[] = "ab:= \t\\\\\\\r\r\n\n\n\n\x1a\0\xe8NAZEV";
        QRandomGenerator rng(20261214);
        for (int round = 0; round < 3000; ++round) {
            const int length = int(rng.bounded(400));
            QByteArray bytes(length, Qt::Uninitialized);
            for (int i = 0; i < length; ++i)
                bytes[i] = alphabet[rng.bounded(int(sizeof alphabet) - 1)];
            checkRoundTrip(bytes);
            if (QTest::currentTestFailed()) {
                qWarning() << "input" << bytes.toPercentEncoding();
                return;
            }
        }
    }

    // Long values around the 75-character pieces, with backslashes where they matter.
    void longLines() {
        for (int length = 60; length < 240; ++length) {
            for (const char last : {'x', '\\'}) {
                QByteArray value(length, 'v');
                value[length / 2] = '\\';
                value[length - 1] = last;
                checkRoundTrip("NAZEV: n\r\nPOPIS: " + value + "\r\n\r\nNAZEV: m\r\n");
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestRoundTrip)
#include "tst_roundtrip.moc"
