#include "filepath.h"
#include "reachablename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <unistd.h>

// File names kept as text and as the system's bytes, and the name the core reaches them by.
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

    // A name whose text does not lead to its bytes is reached through a link of its own, which
    // goes with the ReachableName; messages name the file, never the link.
    void reachedThroughALinkOfItsOwn() {
        QTemporaryDir dir;
        const QByteArray native = QFile::encodeName(dir.path()) + "/bad\xff.deu";
        const FilePath file = FilePath::fromNative(native);
        QVERIFY(!file.textReachesFile());
        QString link;
        {
            const ReachableName name(file);
            link = name.path();
            QVERIFY(link != file.text());
            char target[PATH_MAX];
            const ssize_t n =
                ::readlink(QFile::encodeName(link).constData(), target, sizeof target);
            QCOMPARE(QByteArray(target, int(n)), native);
            QCOMPARE(name.shown(link + QStringLiteral(": File not found")),
                     file.text() + QStringLiteral(": File not found"));
        }
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(!QFileInfo::exists(QFileInfo(link).path()));

        const FilePath plain = FilePath::fromText(dir.filePath(QStringLiteral("a.deu")));
        const ReachableName name(plain);
        QCOMPARE(name.path(), plain.text());
    }
};

QTEST_GUILESS_MAIN(TestFilePath)
#include "tst_filepath.moc"
