/*
 * Runs vandrel-cli dump and rewrite as child processes, with the given bytes fed to standard
 * input. dump prints one JSON object with the items, each holding its name and its lines as
 * KEY=VALUE, and the reader's messages; rewrite writes the catalogue with CR LF line ends and no
 * blanks around the colon. The status is 0 for a clean read, 1 when the reader reports a message,
 * 3 when the read stopped early, and 2 for a wrong command line or a file that cannot be used.
 * m_dir lives as long as the test object, so file() writes each slot's inputs into one shared
 * folder.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// vandrel-cli dump and rewrite, run as a script would run them.
class TestCliDump : public QObject {
    Q_OBJECT

private:
    struct Run {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };

    // Writing the input and then closing the write channel gives the child end of input, so "-"
    // reads end; with no input the child sees an empty stream at once.
    static Run run(const QStringList &args, const QByteArray &input = QByteArray()) {
        QProcess process;
        process.start(QStringLiteral(VANDREL_BIN_DIR "/vandrel-cli"), args);
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(60000);
        // A crash or a run that has not ended gives -1, so it fails every status comparison.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

    QTemporaryDir m_dir;

    // Writes bytes under name in m_dir, replacing a file of that name from an earlier slot, and
    // returns its path.
    QString file(const QString &name, const QByteArray &bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

private Q_SLOTS:
    void dumpPrintsItemsAndMessages() {
        // The first item holds a code-page byte in its name and quotes and backslashes in URL; the
        // second item after the blank line lacks NAZEV.
        const QString path = file(QStringLiteral("a.txt"),
                                  "NAZEV: Tisk\xe1rna\r\nURL: \"q\"\\\\x\r\n\r\nTYP: x\r\n");
        const Run r = run({QStringLiteral("dump"), path});
        // Status 1 because the reader reported the missing NAZEV.
        QCOMPARE(r.status, 1);
        QJsonParseError error{};
        const QJsonObject doc = QJsonDocument::fromJson(r.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray items = doc.value(u"items").toArray();
        QCOMPARE(items.size(), 2);
        // The name is decoded from the code page into a JSON string.
        QCOMPARE(items.at(0)[u"name"].toString(), QStringLiteral("Tiskárna"));
        QCOMPARE(items.at(0)[u"lines"].toArray().at(1).toString(),
                 QStringLiteral("URL=\"q\"\\\\x"));
        QCOMPARE(items.at(1)[u"name"].toString(), QStringLiteral("[UNNAMED]"));
        QCOMPARE(doc.value(u"messages").toArray().at(0).toString(),
                 QStringLiteral("PARSER: Line 4: Blok nema NAZEV"));
    }

    void cleanFileExitsZero() {
        const Run r = run({QStringLiteral("dump"), file(QStringLiteral("ok.txt"), "NAZEV: a\n")});
        QCOMPARE(r.status, 0);
        // The exact bytes show compact JSON, an empty messages array and one final newline.
        QCOMPARE(r.out, QByteArray("{\"items\":[{\"name\":\"a\",\"lines\":[\"NAZEV=a\"]}],"
                                   "\"messages\":[]}\n"));
    }

    void rewriteWritesAsTheEditorSaves() {
        const QString in =
            file(QStringLiteral("in.txt"), "NAZEV : a\nPATH: \\\\s\\d\\\\\n\n\ngarbage\n");
        const QString out = m_dir.filePath(QStringLiteral("out.txt"));
        const Run r = run({QStringLiteral("rewrite"), QStringLiteral("--partial"), in, out});
        // --partial writes what was read despite the stop; the status is still 3.
        QCOMPARE(r.status, 3);
        QCOMPARE(r.err, QByteArray("PARSER: Line 5: No \":\", \"garbage\" found...\n"));
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Written with CR LF and no blank around the colon; the backslashes in PATH are kept as
        // they stand.
        QCOMPARE(written.readAll(), QByteArray("NAZEV:a\r\nPATH:\\\\s\\d\\\\\r\n\r\n\r\n"));
    }

    // An empty stderrText only requires that something was printed on stderr.
    void errors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("stderrText");
        // A missing folder gives "Invalid filename", while a missing file in an existing folder
        // gives "File not found" (see missingFileInExistingFolder).
        QTest::newRow("missing file")
            << QStringList{QStringLiteral("dump"), QStringLiteral("/nonexistent-vandrel/x.txt")}
            << QByteArray("vandrel-cli: /nonexistent-vandrel/x.txt: Invalid filename\n");
        QTest::newRow("missing output folder")
            << QStringList{QStringLiteral("rewrite"),
                           QStringLiteral(VANDREL_TEST_DATA "/rules/check-empty.txt"),
                           QStringLiteral("/nonexistent-vandrel/out.txt")}
            << QByteArray("vandrel-cli: /nonexistent-vandrel/out.txt: Invalid filename\n");
        QTest::newRow("folder as input") << QStringList{QStringLiteral("dump"), QStringLiteral("/")}
                                         << QByteArray("vandrel-cli: /: File access denied\n");
        // Devices are refused as "Not a regular file", both for dump and as rewrite's input.
        QTest::newRow("device as input")
            << QStringList{QStringLiteral("dump"), QStringLiteral("/dev/zero")}
            << QByteArray("vandrel-cli: /dev/zero: Not a regular file\n");
        QTest::newRow("device as rewrite input")
            << QStringList{QStringLiteral("rewrite"), QStringLiteral("/dev/null"),
                           QStringLiteral("/nonexistent-vandrel/out.txt")}
            << QByteArray("vandrel-cli: /dev/null: Not a regular file\n");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("dump"), QStringLiteral("--frobnicate"),
                           QStringLiteral("/dev/null")}
            << QByteArray();
        // --partial belongs to rewrite; given to dump it is a wrong command line.
        QTest::newRow("partial outside rewrite")
            << QStringList{QStringLiteral("dump"), QStringLiteral("--partial"),
                           QStringLiteral("/dev/null")}
            << QByteArray();
        QTest::newRow("unknown command")
            << QStringList{QStringLiteral("frobnicate")} << QByteArray();
        QTest::newRow("missing argument")
            << QStringList{QStringLiteral("rewrite"), QStringLiteral("/dev/null")} << QByteArray();
    }

    // Every row must end with status 2, print to stderr and leave stdout empty.
    void errors() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, stderrText);
        const Run r = run(args);
        QCOMPARE(r.status, 2);
        QVERIFY(!r.err.isEmpty());
        if (!stderrText.isEmpty())
            QCOMPARE(r.err, stderrText);
        QVERIFY(r.out.isEmpty());
    }

    void missingFileInExistingFolder() {
        const QString path = m_dir.filePath(QStringLiteral("none.txt"));
        const Run r = run({QStringLiteral("dump"), path});
        QCOMPARE(r.status, 2);
        QCOMPARE(r.err, "vandrel-cli: " + path.toUtf8() + ": File not found\n");
    }

    // A read that stopped at a line without ":" is told apart from a warning; rewrite then
    // leaves its target alone unless asked.
    void readStoppedEarly_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("target"); // OUT afterwards

        const QByteArray old("old bytes\r\n");
        QTest::newRow("rewrite leaves OUT") << QStringList{} << 3 << old;
        QTest::newRow("rewrite --partial writes OUT")
            << QStringList{QStringLiteral("--partial")} << 3 << QByteArray("NAZEV:A\r\n\r\n");
    }

    void readStoppedEarly() {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QByteArray, target);
        const QString in = file(QStringLiteral("partial.txt"),
                                "NAZEV: A\r\n\r\n \r\nNAZEV: B\r\n\r\nNAZEV: C\r\n");
        // OUT already holds bytes, so the test can see whether rewrite replaced them.
        const QString out = file(QStringLiteral("partial-out.txt"), "old bytes\r\n");

        const Run dumped = run({QStringLiteral("dump"), in});
        QCOMPARE(dumped.status, 3);
        QVERIFY(dumped.out.contains("\"name\":\"A\""));
        QVERIFY(!dumped.out.contains("\"name\":\"B\""));

        const Run written =
            run(QStringList{QStringLiteral("rewrite")} + options + QStringList{in, out});
        QCOMPARE(written.status, status);
        // The reader's message quotes the stopping line, here a single blank.
        QVERIFY(written.err.startsWith("PARSER: Line 3: No \":\", \" \" found...\n"));
        if (options.isEmpty())
            QVERIFY(written.err.contains(": read only up to line 3, 25 bytes not read;"));
        QFile result(out);
        QVERIFY(result.open(QIODevice::ReadOnly));
        // Without --partial OUT keeps its old bytes; with it, only item A is written.
        QCOMPARE(result.readAll(), target);
    }

    // "-" reads standard input and, as rewrite's OUT, writes standard output.
    void standardStreams() {
        // LF line ends and a blank before the colon, to show that rewrite normalises both.
        const QByteArray input("NAZEV : a\nTYP: b\n");
        const Run dumped = run({QStringLiteral("dump"), QStringLiteral("-")}, input);
        QCOMPARE(dumped.status, 0);
        QCOMPARE(dumped.out,
                 QByteArray("{\"items\":[{\"name\":\"a\",\"lines\":[\"NAZEV=a\",\"TYP=b\"]}],"
                            "\"messages\":[]}\n"));

        const Run rewritten =
            run({QStringLiteral("rewrite"), QStringLiteral("-"), QStringLiteral("-")}, input);
        QCOMPARE(rewritten.status, 0);
        QCOMPARE(rewritten.err, QByteArray());
        // With "-" as OUT the rewritten bytes go to stdout with CR LF, and nothing goes to stderr.
        QCOMPARE(rewritten.out, QByteArray("NAZEV:a\r\nTYP:b\r\n\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestCliDump)
#include "tst_clidump.moc"
