/*
 * Checks how the command line is understood, in the process and through the built program. Tables
 * of arguments are run through parse(), asksForTextOnly(), nativeFile() and qtArgumentCount(), and
 * compared with the expected action, file, text and count. Two more tests start the program as a
 * child process: one without any display, for --help and --version, and one with two files, for
 * the status 2 and the message on standard error.
 */
#include "commandline.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <vector>

// Lets QTest table columns and QFETCH hold the enum.
Q_DECLARE_METATYPE(CommandLine::Action)

// The editor's command line: parsed in-process, and answered by the built program without a
// display.
class TestCommandLine : public QObject {
    Q_OBJECT

    struct Run {
        // -1 when the process did not exit normally.
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    // The program with no display at all: neither X nor Wayland nor a platform named.
    static Run runWithoutDisplay(const QStringList &args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With these three removed Qt has no display or platform to use, so a passing run shows
        // that the answer comes without one.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VANDREL_BIN_DIR "/vandrel"), args);
        process.waitForFinished(30000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

private Q_SLOTS:
    void initTestCase() {
        // The name and version that the --version rows expect as text.
        QCoreApplication::setApplicationName(QStringLiteral("Dorvath"));
        QCoreApplication::setApplicationVersion(QStringLiteral("0.2.0"));
    }

    void parse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("textOnly");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text"); // what the text begins with
        using A = CommandLine::Action;
        const QString usage = QStringLiteral("Usage: ");
        // No argument runs with no file and no text.
        QTest::newRow("no argument") << QStringList{} << false << A::Run << QString() << QString();
        QTest::newRow("a file") << QStringList{QStringLiteral("a.deu")} << false << A::Run
                                << QStringLiteral("a.deu") << QString();
        // Whether it exists is for the load at start to find out, with the error box.
        QTest::newRow("a missing file")
            << QStringList{QStringLiteral("/no/such/folder/x.deu")} << false << A::Run
            << QStringLiteral("/no/such/folder/x.deu") << QString();
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << true << A::Print
                                << QString() << usage;
        // Help is printed even when a file is also named.
        QTest::newRow("-h with a file")
            << QStringList{QStringLiteral("a.deu"), QStringLiteral("-h")} << true << A::Print
            << QString() << usage;
        // Help wins over an unknown option, which would otherwise fail.
        QTest::newRow("--help beside an unknown option")
            << QStringList{QStringLiteral("--bogus"), QStringLiteral("--help")} << true << A::Print
            << QString() << usage;
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << true << A::Print
                                   << QString() << QStringLiteral("Dorvath 0.2.0\n");
        // After "--" even an option's name is taken as the file.
        QTest::newRow("a file named --help after --")
            << QStringList{QStringLiteral("--"), QStringLiteral("--help")} << false << A::Run
            << QStringLiteral("--help") << QString();
        // The message names the option without its dashes.
        QTest::newRow("an unknown option")
            << QStringList{QStringLiteral("--bogus")} << false << A::Fail << QString()
            << QStringLiteral("vandrel: Unknown option 'bogus'.");
        QTest::newRow("two files")
            << QStringList{QStringLiteral("a.deu"), QStringLiteral("b.deu")} << false << A::Fail
            << QString() << QStringLiteral("vandrel: one FILE at most");
    }
    void parse() {
        QFETCH(QStringList, args);
        QFETCH(bool, textOnly);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, file);
        QFETCH(QString, text);
        // parse() and asksForTextOnly() expect the program's name first, as the system gives it.
        args.prepend(QStringLiteral("vandrel"));

        std::vector<QByteArray> bytes;
        for (const QString &arg : args)
            bytes.push_back(arg.toLocal8Bit());
        // bytes is complete before any pointer is taken, so the pointers into it stay valid.
        std::vector<const char *> argv;
        for (const QByteArray &arg : bytes)
            argv.push_back(arg.constData());
        // The raw argv and the parsed list must agree about text-only output.
        QCOMPARE(CommandLine::asksForTextOnly(int(argv.size()), argv.data()), textOnly);

        const CommandLine line = CommandLine::parse(args);
        QCOMPARE(line.action(), action);
        QCOMPARE(line.file(), file);
        // An empty expected text matches any text, so those rows leave the text unchecked.
        QVERIFY2(line.text().startsWith(text), qPrintable(line.text()));
    }

    // The file as the bytes the system gave, also those that are no UTF-8, for the load at start.
    void nativeFile_data() {
        QTest::addColumn<QByteArrayList>("args");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("no file") << QByteArrayList{} << QByteArray();
        // The bytes come back unchanged, whether or not they are UTF-8.
        QTest::newRow("UTF-8") << QByteArrayList{"sb\xc3\xadrka.deu"}
                               << QByteArray("sb\xc3\xadrka.deu");
        QTest::newRow("not UTF-8")
            << QByteArrayList{"bad\xff\xfe.deu"} << QByteArray("bad\xff\xfe.deu");
        QTest::newRow("not UTF-8 after --") << QByteArrayList{"--", "-\xff"} << QByteArray("-\xff");
        // Two names give no file, and so the Fail checked below.
        QTest::newRow("two names that read alike")
            << QByteArrayList{"\xff", "\xfe"} << QByteArray();
    }
    void nativeFile() {
        QFETCH(QByteArrayList, args);
        QFETCH(QByteArray, file);
        args.prepend("vandrel");
        const CommandLine line = CommandLine::parse(args);
        QCOMPARE(line.nativeFile(), file);
        // Fail exactly when an argument was given but no file came back: "two names" has 3
        // arguments and no file, so Fail; "no file" has only the program's name, so Run.
        QCOMPARE(line.action(), file.isEmpty() && args.size() > 1 ? CommandLine::Action::Fail
                                                                  : CommandLine::Action::Run);
    }

    // Qt's own options are taken only before "--".
    void qtArgumentCount_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("count");
        // The count includes the program's name, so nothing else counts 1.
        QTest::newRow("nothing") << QStringList{} << 1;
        QTest::newRow("a file") << QStringList{QStringLiteral("a.deu")} << 2;
        QTest::newRow("a file named like a Qt option after --")
            << QStringList{QStringLiteral("--"), QStringLiteral("-reverse")} << 1;
        // The program, -style and fusion count 3; "--" and what follows are not counted.
        QTest::newRow("a Qt option, then --")
            << QStringList{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--"),
                           QStringLiteral("-platform")}
            << 3;
    }
    void qtArgumentCount() {
        QFETCH(QStringList, args);
        QFETCH(int, count);
        QList<QByteArray> bytes{QByteArrayLiteral("vandrel")};
        for (const QString &arg : std::as_const(args))
            bytes.append(arg.toLocal8Bit());
        std::vector<const char *> argv;
        for (const QByteArray &arg : std::as_const(bytes))
            argv.push_back(arg.constData());
        QCOMPARE(CommandLine::qtArgumentCount(int(argv.size()), argv.data()), count);
    }

    void answersWithoutADisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QByteArray("Usage: ");
        QTest::newRow("--version")
            << QStringList{QStringLiteral("--version")} << QByteArray("Dorvath 0.2.0\n");
    }
    void answersWithoutADisplay() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, out);
        const Run r = runWithoutDisplay(args);
        QCOMPARE(r.status, 0);
        // On failure the output is printed.
        QVERIFY2(r.out.startsWith(out), r.out.constData());
        // Answering must write nothing to standard error.
        QCOMPARE(r.err, QByteArray());
    }

    void wrongCommandLineEndsWithStatus2() {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program start even without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VANDREL_BIN_DIR "/vandrel"),
                      {QStringLiteral("a.deu"), QStringLiteral("b.deu")});
        QVERIFY(process.waitForFinished(30000));
        // A wrong command line ends with status 2.
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("vandrel: one FILE at most"));
    }
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
