#include "contenthash.h"

#include <QTest>

// The content hash tells a file's bytes apart however they are fed: a recovery compares the hash
// of a whole file with one taken piece by piece while the save wrote it.
class TestContentHash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Known values of the function, and the same value for every way of cutting the bytes.
    void valueWhateverThePieces_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint64>("expected"); // 0: only the pieces are compared
        QTest::newRow("empty") << QByteArray() << Q_UINT64_C(0xef46db3751d8e999);
        QTest::newRow("a") << QByteArray("a") << Q_UINT64_C(0xd24ec4f1a98c6e5b);
        QTest::newRow("abc") << QByteArray("abc") << Q_UINT64_C(0x44bc2cf5ad770999);
        QByteArray longer;
        for (int i = 0; i < 1000; ++i)
            longer.append(char(i * 7 + 3));
        QTest::newRow("1,000 bytes") << longer << quint64(0);
        QTest::newRow("31 bytes") << longer.left(31) << quint64(0);
        QTest::newRow("33 bytes") << longer.left(33) << quint64(0);
    }

    void valueWhateverThePieces() {
        QFETCH(QByteArray, bytes);
        QFETCH(quint64, expected);
        ContentHash whole;
        whole.add(bytes);
        if (expected != 0)
            QCOMPARE(whole.value(), expected);
        QCOMPARE(whole.length(), bytes.size());
        for (const qsizetype piece : {1, 3, 7, 31, 32, 33, 100}) {
            ContentHash pieces;
            for (qsizetype at = 0; at < bytes.size(); at += piece)
                pieces.add(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
            QCOMPARE(pieces.value(), whole.value());
        }
        // A byte more or less is another content.
        ContentHash more;
        more.add(bytes + 'x');
        QVERIFY(more.value() != whole.value());
    }
};

QTEST_GUILESS_MAIN(TestContentHash)
#include "tst_contenthash.moc"
