/*
 * Checks the catalogue writer's byte format and the saver's behaviour on real paths. The writer's
 * rows show each record's lines written as CRLF lines, the first "=" turned into ":", long lines
 * cut into 75-byte pieces joined by a backslash and CRLF, and a blank line after each record;
 * `writes` also reads the bytes back. The saver tests go through `errorOf`, which turns every
 * outcome into text, so that failures, a needed in-place save and success compare as plain
 * strings. They also check that the old file, its permissions and a symbolic link to it survive.
 */
#include "apperror.h"
#include "catalogueformat.h"
#include "cataloguereader.h"
#include "cataloguesaver.h"
#include "cataloguewriter.h"
#include "failingdevice.h"
#include "filebytes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

using Records = QList<QList<QByteArray>>;

class TestWriter : public QObject {
    Q_OBJECT

private:
    // A fresh saver per call, so no state carries over between checks; `NeedsInPlace` and success
    // get marker texts that no `AppError` text is expected to equal.
    static QString errorOf(const QString &path, const ItemList &items) {
        try {
            if (CatalogueSaver(path).save(items) == CatalogueSaver::Result::NeedsInPlace)
                return QStringLiteral("<needs in place>");
        } catch (const AppError &e) {
            return e.text();
        }
        return QStringLiteral("<no error>");
    }

private Q_SLOTS:
    void writes_data() {
        QTest::addColumn<Records>("records");
        QTest::addColumn<QByteArray>("output");

        const QByteArray a75(75, 'a');
        const QByteArray b75(75, 'b');

        QTest::newRow("empty list") << Records{} << QByteArray();
        QTest::newRow("two items of three lines")
            << Records{{"TYP=x", "NAZEV=a", "POPIS=p"}, {"TYP=y", "NAZEV=b", "URL=u"}}
            << QByteArray("TYP:x\r\nNAZEV:a\r\nPOPIS:p\r\n\r\nTYP:y\r\nNAZEV:b\r\nURL:u\r\n\r\n");
        QTest::newRow("only the first equals sign becomes a colon")
            << Records{{"A=B=v", "URLIP=10.1.2.3:8080"}}
            << QByteArray("A:B=v\r\nURLIP:10.1.2.3:8080\r\n\r\n");
        // "abc" has no "=" and goes out unchanged, the empty line is dropped, and "=" alone
        // becomes ":" with an empty key and value.
        QTest::newRow("line without equals sign written as it is, empty line not at all")
            << Records{{"abc", "", "="}} << QByteArray("abc\r\n:\r\n\r\n");
        QTest::newRow("75 characters whole")
            << Records{{"K=" + a75.left(73)}} << QByteArray("K:" + a75.left(73) + "\r\n\r\n");
        // "K:" plus 72 a's plus "bc" is 76 bytes, so the first piece ends at "b" (75 bytes) and
        // "c" goes on its own continuation line.
        QTest::newRow("76 characters in two pieces")
            << Records{{"K=" + a75.left(72) + "bc"}}
            << QByteArray("K:" + a75.left(72) + "b\\\r\nc\r\n\r\n");
        QTest::newRow("150 characters in two pieces")
            << Records{{"K=" + a75.left(73) + b75}}
            << QByteArray("K:" + a75.left(73) + "\\\r\n" + b75 + "\r\n\r\n");
        QTest::newRow("151 characters in three pieces")
            << Records{{"K=" + a75.left(73) + b75 + "c"}}
            << QByteArray("K:" + a75.left(73) + "\\\r\n" + b75 + "\\\r\nc\r\n\r\n");
        const QByteArray icon = "ICON=BASE64=" + QByteArray(188, 'Q');
        // "ICON:BASE64=" is 12 bytes; with 188 Q's the line is 200 bytes, cut as 12+63, then 75,
        // then 50 Q's. Only the first "=" became ":".
        QTest::newRow("200-character icon")
            << Records{{icon}}
            << QByteArray("ICON:BASE64=" + QByteArray(63, 'Q') + "\\\r\n" + QByteArray(75, 'Q') +
                          "\\\r\n" + QByteArray(50, 'Q') + "\r\n\r\n");
        // A line ending in a backslash gets a second one and an empty continuation line. Without
        // that, its own backslash would read as a continuation. The extra CRLF that follows is the
        // record's end.
        QTest::newRow("value ending in a backslash")
            << Records{{"NAZEV=a", "PATH=\\\\server\\share\\"}, {"NAZEV=b"}}
            << QByteArray("NAZEV:a\r\nPATH:\\\\server\\share\\\\\r\n\r\n\r\nNAZEV:b\r\n\r\n");
        QTest::newRow("backslash line in the middle of a record")
            << Records{{"P=x\\", "NAZEV=a"}} << QByteArray("P:x\\\\\r\n\r\nNAZEV:a\r\n\r\n");
        QTest::newRow("76 characters ending in a backslash")
            << Records{{"K=" + a75.left(73) + "\\"}}
            << QByteArray("K:" + a75.left(73) + "\\\r\n\\\\\r\n\r\n\r\n");
        // Here the backslash is the 75th byte, so the piece carries the content backslash plus the
        // continuation one and "tail" starts the next line.
        QTest::newRow("backslash as the 75th character of a long line")
            << Records{{"K=" + a75.left(72) + "\\" + "tail"}}
            << QByteArray("K:" + a75.left(72) + "\\\\\r\ntail\r\n\r\n");
        // Pieces are cut by byte count alone, so a 77-byte key pushes its colon into the second
        // piece.
        QTest::newRow("key longer than a piece: its colon in the second piece")
            << Records{{a75 + "kk=v"}} << QByteArray(a75 + "\\\r\nkk:v\r\n\r\n");
        QTest::newRow("colon as the last byte of a piece")
            << Records{{a75.left(74) + "=" + b75.left(10)}}
            << QByteArray(a75.left(74) + ":\\\r\n" + b75.left(10) + "\r\n\r\n");
        QTest::newRow("colon as the first byte of a piece")
            << Records{{a75 + "=" + b75.left(10)}}
            << QByteArray(a75 + "\\\r\n:" + b75.left(10) + "\r\n\r\n");
        QTest::newRow("long line without equals sign")
            << Records{{a75 + b75.left(25)}}
            << QByteArray(a75 + "\\\r\n" + b75.left(25) + "\r\n\r\n");
        // More pieces than the writer formats at once, the colon far into the line, a short line
        // after it.
        const QByteArray longKey = QByteArray(100000, 'k');
        const QByteArray longValue = QByteArray(150000, 'v') + "\\";
        const QByteArray text = longKey + ':' + longValue;
        QByteArray pieces;
        for (qsizetype at = 0; at < text.size(); at += 75)
            pieces += (at > 0 ? "\\\r\n" : "") + text.mid(at, 75);
        QTest::newRow("line of many pieces, its colon far in, ending in a backslash")
            << Records{{longKey + '=' + longValue, "NAZEV=a"}}
            << QByteArray(pieces + "\\\r\n\r\nNAZEV:a\r\n\r\n");
    }

    void writes() {
        QFETCH(Records, records);
        QFETCH(QByteArray, output);
        const ItemList items = makeItems(records);
        const QByteArray bytes = writtenBytes(items);
        QCOMPARE(bytes, output);

        // What is written reads back as the same records, given lines the reader can produce.
        bool readable = true;
        // Any line without "=" (such as "abc" or the empty one) skips the round trip; a line of
        // just "=" still takes it.
        for (const auto &lines : records) {
            for (const QByteArray &line : lines)
                readable = readable && line.contains('=');
        }
        if (readable) {
            const ItemList back = readItems(bytes);
            QCOMPARE(back.count(), items.count());
            for (qsizetype i = 0; i < items.count(); ++i)
                QCOMPARE(back.record(i).lines(), items.record(i).lines());
        }
    }

    void savesToPath() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.deu"));
        QVERIFY(writeFile(path, "old contents"));
        // The file already exists with other contents, so this is a replacing save, not a first
        // write.
        QCOMPARE(errorOf(path, makeItems({{"NAZEV=a", "TYP=x"}})), QStringLiteral("<no error>"));
        QCOMPARE(fileBytes(path), QByteArray("NAZEV:a\r\nTYP:x\r\n\r\n"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.deu")});
    }

    void saveErrors_data() {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing folder")
            << QStringLiteral("nofolder/out.txt") << QStringLiteral("Invalid filename");
        QTest::newRow("a file used as a folder")
            << QStringLiteral("plain.txt/out.txt") << QStringLiteral("Invalid filename");
        QTest::newRow("a folder in place of the file")
            << QStringLiteral("folder") << QStringLiteral("File access denied");
    }

    void saveErrors() {
        QFETCH(QString, relativePath);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("plain.txt")), "keep"));
        QCOMPARE(errorOf(dir.filePath(relativePath), makeItems({{"NAZEV=a"}})), error);
        // "plain.txt" must keep its bytes even when a save tried to use it as a folder.
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("plain.txt"))), QByteArray("keep"));
    }

    void saveIntoReadOnlyPlace() {
        // /sys takes no new files, whoever asks; a read-only folder stops only other users.
        QCOMPARE(errorOf(QStringLiteral("/sys/vandrel-test.txt"), makeItems({{"NAZEV=a"}})),
                 QStringLiteral("File access denied"));
        // Root passes the folder's permission bits, so the in-place check below would not hold for
        // it.
        if (::geteuid() == 0)
            return;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        QVERIFY(writeFile(path, "old"));
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // The file itself may be written, but only in place and without a backup.
        QCOMPARE(errorOf(path, makeItems({{"NAZEV=a"}})), QStringLiteral("<needs in place>"));
        // Write permission comes back before anything else can fail, so that `QTemporaryDir` can
        // still delete the folder's contents.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner));
        QCOMPARE(fileBytes(path), QByteArray("old"));
    }

    void fullDeviceFailsWithoutLosingTheError() {
        ItemList items;
        // Each record is at least 19 bytes ("NAZEV:n0", "TYP:x", the blank line), so 20000 of them
        // exceed the 100000-byte limit set below.
        for (int i = 0; i < 20000; ++i)
            items.append("n", ItemRecord::fromLines({"NAZEV=n" + QByteArray::number(i), "TYP=x"}));
        FailingDevice device;
        device.setWriteLimit(100000);
        QVERIFY(device.open(QIODevice::WriteOnly));
        try {
            WriteCatalogue(device, items);
            QFAIL("a short write went unnoticed");
        } catch (const AppError &e) {
            // The same text the real full-disk test expects, so the device's failure must surface
            // as that error and not be lost.
            QCOMPARE(e.text(), QStringLiteral("I/O error 28"));
        }
    }

    // On a real full disk the old catalogue stays as it was. Needs a small tmpfs, which only a
    // privileged user can mount.
    void fullDiskKeepsOldFile() {
        QTemporaryDir dir;
        // A 64 KiB tmpfs over the temporary folder makes a real full disk; without root or mount
        // support the test skips.
        if (::geteuid() != 0 || ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs",
                                        0, "size=64k") != 0)
            QSKIP("cannot mount a small tmpfs here; the device test covers short writes");
        // Declared after `dir`, so it unmounts before the folder is removed, and it also runs when
        // a failed `QCOMPARE` returns early.
        struct Unmount {
            QByteArray path;
            ~Unmount() { ::umount(path.constData()); }
        } unmount{QFile::encodeName(dir.path())};

        const QString path = dir.filePath(QStringLiteral("catalogue.txt"));
        const QByteArray old = "NAZEV:old\r\nTYP:x\r\n\r\n";
        QVERIFY(writeFile(path, old));
        ItemList items;
        // About 60 bytes a record, some 300 KB in all, well past the 64 KiB the tmpfs holds.
        for (int i = 0; i < 5000; ++i)
            items.append("n", ItemRecord::fromLines({"NAZEV=n" + QByteArray::number(i),
                                                     "POPIS=" + QByteArray(40, 'p')}));
        QCOMPARE(errorOf(path, items), QStringLiteral("I/O error 28"));
        // The old bytes and the lone entry show the failed save left neither a changed catalogue
        // nor a side file.
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("catalogue.txt")});
    }

    void keepsPermissions() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shared.txt"));
        QVERIFY(writeFile(path, "old"));
        const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(path, permissions));
        QCOMPARE(errorOf(path, makeItems({{"NAZEV=a"}})), QStringLiteral("<no error>"));
        // 0x7077 keeps the Owner, Group and Other flags and drops the User ones, which reflect the
        // current user rather than the file's mode.
        QCOMPARE(QFile::permissions(path) & 0x7077, permissions);
    }

    void symbolicLinkStaysALink() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("real.txt"));
        const QString link = dir.filePath(QStringLiteral("link.txt"));
        QVERIFY(writeFile(target, "old"));
        QVERIFY(QFile::link(target, link));
        // Saving through the link must write the target and leave the link in place, not replace
        // the link with a plain file.
        QCOMPARE(errorOf(link, makeItems({{"NAZEV=a"}})), QStringLiteral("<no error>"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(fileBytes(target), QByteArray("NAZEV:a\r\n\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestWriter)
#include "tst_writer.moc"
