#include "filepath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// File names kept as text and as the system's bytes.
class TestFilePath : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Run inside a folder that holds a folder "x" and a link "lnk" to the folder "y/sub".
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(u"x"_qs));
        QVERIFY(QDir(m_dir.path()).mkpath(u"y/sub"_qs));
        QVERIFY(QFile::link(m_dir.filePath(u"y/sub"_qs), m_dir.filePath(u"lnk"_qs)));
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    // A name made absolute names what the system names: ".." takes a folder away only when that
    // folder is one, not a link and not missing.
    void absoluteAsTheSystemNames_data() {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QByteArray>("native"); // "~" stands for the current folder
        QTest::newRow("relative") << QByteArray("a.deu") << QByteArray("~/a.deu");
        QTest::newRow("dot and dot-dot") << QByteArray("./x/../a.deu") << QByteArray("~/a.deu");
        QTest::newRow("dot-dot after a link")
            << QByteArray("lnk/../out.deu") << QByteArray("~/lnk/../out.deu");
        QTest::newRow("dot-dot after a missing folder")
            << QByteArray("nothing/../a.deu") << QByteArray("~/nothing/../a.deu");
        QTest::newRow("absolute") << QByteArray("/d//e/./f") << QByteArray("/d/e/f");
        QTest::newRow("above the root") << QByteArray("/tmp/../../a") << QByteArray("/../a");
        QTest::newRow("no UTF-8") << QByteArray("/d/bad\xff\xfe.deu")
                                  << QByteArray("/d/bad\xff\xfe.deu");
        QTest::newRow("no UTF-8, relative") << QByteArray("\xff") << QByteArray("~/\xff");
    }
    void absoluteAsTheSystemNames() {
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

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestFilePath)
#include "tst_filepath.moc"
