#include "filepath.h"

#include <QDir>
#include <QFile>
#include <QTest>

// File names kept as text and as the system's bytes.
class TestFilePath : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void absoluteByTheLetters_data() {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QByteArray>("native"); // "~" stands for the current folder
        QTest::newRow("relative") << QByteArray("a.deu") << QByteArray("~/a.deu");
        QTest::newRow("dot and dot-dot") << QByteArray("./x/../a.deu") << QByteArray("~/a.deu");
        QTest::newRow("absolute") << QByteArray("/d//e/./f") << QByteArray("/d/e/f");
        QTest::newRow("above the root, as Qt keeps it")
            << QByteArray("/x/../../a") << QByteArray("/../a");
        QTest::newRow("no UTF-8") << QByteArray("/d/bad\xff\xfe.deu")
                                  << QByteArray("/d/bad\xff\xfe.deu");
        QTest::newRow("no UTF-8, relative") << QByteArray("\xff") << QByteArray("~/\xff");
    }
    void absoluteByTheLetters() {
        QFETCH(QByteArray, given);
        QFETCH(QByteArray, native);
        native.replace("~", QFile::encodeName(QDir::currentPath()));
        const FilePath file = FilePath::fromNative(given);
        QCOMPARE(file.native(), native);
        QCOMPARE(file.text(), QFile::decodeName(native));
        QCOMPARE(file.textReachesFile(), QFile::encodeName(file.text()) == native);
        // A name that is valid text is the same however it came.
        if (file.textReachesFile())
            QCOMPARE(FilePath::fromText(QFile::decodeName(given)), file);
    }
};

QTEST_GUILESS_MAIN(TestFilePath)
#include "tst_filepath.moc"
