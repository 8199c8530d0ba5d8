/*
 * Runs the diff command inside the test process through Cli::run and catches what it prints by
 * pointing file descriptors 1 and 2 at files in a temporary folder, so output from C stdio and
 * from direct writes lands there alike. runDiff saves the original descriptors, runs the command,
 * flushes and then restores them before it reads the files back. diff() writes kOld and the row's
 * newer bytes as two scratch files and compares status, summary and stderr; it also checks that
 * the old file is left unchanged. failures() covers wrong command lines and an output device that
 * refuses writes, all of which end with status 2.
 */
#include "commands.h"
#include "filebytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the command as the program does, with stdout and stderr sent to files (stdout to outPath
// when given).
Run runDiff(const QTemporaryDir &dir, const QStringList &files, const QString &outPath = {}) {
    // outPath, such as /dev/full, replaces the stdout file; that output is then not read back.
    const QString out = outPath.isEmpty() ? dir.filePath(QStringLiteral("stdout")) : outPath;
    const QString err = dir.filePath(QStringLiteral("stderr"));
    // Flushing first keeps the test's own pending output out of the capture files.
    std::fflush(stdout);
    std::fflush(stderr);
    // Duplicates of the original descriptors let them be put back after the run.
    const int savedOut = ::dup(1);
    const int savedErr = ::dup(2);
    const int outFd =
        ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd =
        ::open(QFile::encodeName(err).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    Run run;
    Cli::Arguments args;
    for (const QString &file : files)
        args.files.append(QFile::encodeName(file));
    run.status = Cli::run("diff", args);
    // The command's buffered output must reach the files before the descriptors are swapped back.
    std::fflush(stdout);
    std::fflush(stderr);
    // A failed write, such as the one to /dev/full, leaves stdout's error flag set; clearing it
    // keeps that flag from reaching the runner's own later output.
    std::clearerr(stdout);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    // Descriptors 1 and 2 keep their own copies, so closing all four leaks nothing and leaves the
    // original streams in place.
    for (int fd : {outFd, errFd, savedOut, savedErr})
        ::close(fd);
    run.out = outPath.isEmpty() ? fileBytes(out) : QByteArray();
    run.err = fileBytes(err);
    return run;
}

// Two items with CR LF line ends and no blank around the colon; every row is compared against
// these bytes.
const QByteArray kOld = "NAZEV:Mail\r\nTYP:Server\r\n\r\nNAZEV:Web\r\nTYP:Server\r\n\r\n";

} // namespace

class TestCliDiff : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void diff_data() {
        QTest::addColumn<QByteArray>("newer"); // "<missing>": no such file
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err"); // a part of stderr; empty: nothing on stderr

        QTest::newRow("equal") << kOld << 0 << QByteArray("0 added, 0 removed, 0 changed\n")
                               << QByteArray();
        // LF line ends and a blank after the colon do not count as changes.
        QTest::newRow("same items, other line ends")
            << QByteArray("NAZEV: Mail\nTYP: Server\n\nNAZEV: Web\nTYP: Server\n") << 0
            << QByteArray("0 added, 0 removed, 0 changed\n") << QByteArray();
        // The code-page byte in the new file is printed as its UTF-8 form; "~" marks a changed
        // item with its removed and added lines, "+" an added item with its position.
        QTest::newRow("changed, added, in the code page")
            << QByteArray("NAZEV:Mail\r\nTYP:Tisk\xe1rna\r\n\r\nNAZEV:Web\r\nTYP:Server\r\n\r\n"
                          "NAZEV:New\r\n\r\n")
            << 1
            << QByteArray("1 added, 0 removed, 1 changed\n~ Mail (item 1)\n    - TYP=Server\n"
                          "    + TYP=Tisk\xc3\xa1rna\n+ New (item 3)\n")
            << QByteArray();
        QTest::newRow("missing file")
            << QByteArray("<missing>") << 2 << QByteArray() << QByteArray("File not found");
        QTest::newRow("read stopped early")
            << QByteArray("NAZEV:Mail\r\nTYP:Server\r\n\r\nrest without colon\r\n") << 3
            << QByteArray("0 added, 1 removed, 0 changed\n- Web (item 2)\n")
            << QByteArray("read only up to line 4");
    }

    void diff() {
        QFETCH(QByteArray, newer);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QTemporaryDir dir;
        const QString oldPath = dir.filePath(QStringLiteral("old.deu"));
        const QString newPath = dir.filePath(QStringLiteral("new.deu"));
        QFile oldFile(oldPath);
        QVERIFY(oldFile.open(QIODevice::WriteOnly) && oldFile.write(kOld) == kOld.size());
        oldFile.close();
        // With "<missing>" no new file is written, so diff gets a name that does not exist.
        if (newer != "<missing>") {
            QFile newFile(newPath);
            // newFile closes at the end of this block, so its bytes are on disk before diff reads
            // them.
            QVERIFY(newFile.open(QIODevice::WriteOnly) && newFile.write(newer) == newer.size());
        }
        const Run run = runDiff(dir, {oldPath, newPath});
        QCOMPARE(run.status, status);
        QCOMPARE(run.out, out);
        if (err.isEmpty())
            QCOMPARE(run.err, QByteArray());
        else
            QVERIFY2(run.err.contains(err), run.err.constData());
        QCOMPARE(fileBytes(oldPath), kOld); // read-only
    }

    void failures_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("stdoutTo");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("one file") << QStringList{QStringLiteral("a")} << QString()
                                  << QByteArray("usage: vandrel-cli diff OLD NEW");
        QTest::newRow("a folder") << QStringList{QStringLiteral("/"), QStringLiteral("/")}
                                  << QString() << QByteArray("/: ");
        // Writing to /dev/full fails with errno 28, and the message gives that number with its
        // text.
        QTest::newRow("full output")
            << QStringList{QStringLiteral(VANDREL_TEST_DATA "/workflow/catalogue.deu"),
                           QStringLiteral(VANDREL_TEST_DATA "/core/empty.txt")}
            << QStringLiteral("/dev/full")
            << QByteArray("vandrel-cli: standard output: I/O error 28 (No space left on device)");
    }

    void failures() {
        QFETCH(QStringList, files);
        QFETCH(QString, stdoutTo);
        QFETCH(QByteArray, err);
        // Systems without /dev/full skip this row instead of failing it.
        if (!stdoutTo.isEmpty() && !QFile::exists(stdoutTo))
            QSKIP("no /dev/full here");
        QTemporaryDir dir;
        const Run run = runDiff(dir, files, stdoutTo);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(err), run.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliDiff)
#include "tst_clidiff.moc"
