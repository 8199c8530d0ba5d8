/*
 * Tests the test helpers themselves: ScriptedPrompter, FailingDevice, and the file helpers
 * writeFile and fileBytes. With "--wrong-script" as its first argument, main runs WrongScript
 * instead of TestSupport. The first test uses this to start its own executable as a child process
 * and check, from the child's merged output, that a missing scripted answer fails only its own
 * test function. The FailingDevice read cases are table-driven, each row giving a read limit,
 * whether the device is sequential, the bytes expected and whether reading ends in an error.
 */
#include "failingdevice.h"
#include "filebytes.h"
#include "scriptedprompter.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Run in a child process: a script with no answer for what is asked, then a test that passes.
class WrongScript : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One Yes is scripted, so the second question and the open-file choice find their scripts
    // empty. qFail records a failure without leaving the function, so they return Closed and no
    // file, and qInfo still prints what the parent process checks.
    void unexpectedQuestions() {
        ScriptedPrompter prompter;
        prompter.answers = {Prompter::Answer::Yes};
        QCOMPARE(prompter.ask(QStringLiteral("First?")), Prompter::Answer::Yes);
        const Prompter::Answer second = prompter.ask(QStringLiteral("Save changes?"));
        const std::optional<QString> file = prompter.chooseOpenFile(QStringLiteral("a.deu"));
        qInfo("went on: closed %d, cancelled %d, unexpected %s",
              int(second == Prompter::Answer::Closed), int(!file.has_value()),
              qPrintable(prompter.unexpected.join(QStringLiteral(" | "))));
    }
    // Runs after the failed function so the parent can see that later functions still pass.
    void nextFunction() { QVERIFY(true); }
};

class TestSupport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wrongScriptFailsItsFunctionAndTheNextRuns() {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same executable, which main routes to WrongScript because of the flag.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--wrong-script")});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray out = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, out.constData());
        QCOMPARE(child.exitCode(), 1); // one test function failed
        QVERIFY2(out.contains("FAIL!  : WrongScript::unexpectedQuestions() Unexpected question "
                              "\"Save changes?\", the script has no answer"),
                 out.constData());
        // qInfo's line shows that both fallbacks were returned (closed 1, cancelled 1), and that
        // both misses were recorded in the order asked, joined by " | ".
        QVERIFY2(out.contains("went on: closed 1, cancelled 1, unexpected question \"Save "
                              "changes?\" | open-file choice starting at \"a.deu\""),
                 out.constData());
        QVERIFY2(out.contains("PASS   : WrongScript::nextFunction()"), out.constData());
    }

    void failingDeviceReads_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("sequential");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<bool>("fails");

        QTest::newRow("fails at once") << qint64(0) << false << QByteArray() << true;
        QTest::newRow("fails part-way") << qint64(3) << false << QByteArray("abc") << true;
        QTest::newRow("pipe fails part-way") << qint64(3) << true << QByteArray("abc") << true;
        QTest::newRow("data ends first") << qint64(99) << false << QByteArray("abcdef") << false;
        QTest::newRow("no limit") << qint64(-1) << true << QByteArray("abcdef") << false;
    }
    void failingDeviceReads() {
        QFETCH(qint64, limit);
        QFETCH(bool, sequential);
        QFETCH(QByteArray, read);
        QFETCH(bool, fails);

        FailingDevice device("abcdef", limit);
        device.setSequential(sequential);
        QVERIFY(device.open(QIODevice::ReadOnly));
        QByteArray got;
        // With a two-byte chunk and limit 3, the reads expected are "ab", then the short "c", then
        // -1 with EIO.
        char chunk[2];
        qint64 n = 0;
        // Cleared so that a value left from earlier cannot satisfy the EIO-or-0 comparison.
        errno = 0;
        while ((n = device.read(chunk, sizeof chunk)) > 0)
            got.append(chunk, n);
        QCOMPARE(got, read);
        // The loop stops on the first non-positive result: -1 for a failure, 0 for the end of the
        // data.
        QCOMPARE(n, qint64(fails ? -1 : 0));
        QCOMPARE(errno, fails ? EIO : 0);
    }

    void failingDeviceFillsUpThenRefusesWrites() {
        FailingDevice device;
        device.setWriteLimit(4);
        // Unbuffered, so QIODevice does not buffer the writes and each return value is the
        // device's own.
        QVERIFY(device.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QCOMPARE(device.write("abc"), qint64(3));
        // Three of the four allowed bytes are used, so only "d" fits.
        QCOMPARE(device.write("def"), qint64(1)); // short, without an error
        errno = 0;
        QCOMPARE(device.write("g"), qint64(-1));
        QCOMPARE(errno, ENOSPC);
        QCOMPARE(device.written, QByteArray("abcd"));
    }

    void failingDeviceRefusesToOpen() {
        FailingDevice device("abc");
        device.refuseOpen();
        QVERIFY(!device.open(QIODevice::ReadOnly));
        QVERIFY(!device.isOpen());
        QCOMPARE(errno, EACCES);
        QVERIFY(!device.errorString().isEmpty());
    }

    void filesWrittenAndReadBack() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        QVERIFY(writeFile(path, "one"));
        QVERIFY(writeFile(path, "+two", QIODevice::Append));
        QCOMPARE(fileBytes(path), QByteArray("one+two"));
        // Two missing files differ, so comparing them cannot pass by accident.
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("none"))),
                 "<unreadable: " + dir.filePath(QStringLiteral("none")).toUtf8() + '>');
        // A file under a folder that does not exist cannot be created, so writeFile reports false.
        QVERIFY(!writeFile(dir.filePath(QStringLiteral("no/such/folder")), "x"));
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--wrong-script") == 0) {
        WrongScript wrong;
        // WrongScript gets only the program path, so QTest never sees "--wrong-script", which it
        // would reject as an unknown option.
        return QTest::qExec(&wrong, QStringList{QCoreApplication::applicationFilePath()});
    }
    TestSupport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_support.moc"
