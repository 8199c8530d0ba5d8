/*
 * Calls the export and import-json commands inside the test process. exportRun hands
 * Cli::exportCatalogue two QBuffers in place of stdout and stderr and returns its status with both
 * buffers. Failures come back as an AppError or a CliFailure, which wrongCommandLinesAndFiles and
 * failureText turn into the text the program would print. importJsonGivesTheWritersBytes ties the
 * commands together: the bytes CatalogueSaver writes for the fixture must equal what import-json
 * writes from the fixture's JSON export. The import slots check which lines import-json refuses
 * because they would read back as something else, and which it keeps; scratch files live in m_dir
 * for the test object's lifetime.
 */
#include "apperror.h"
#include "cataloguereader.h"
#include "cataloguesaver.h"
#include "clifailure.h"
#include "commands.h"
#include "exportcommand.h"
#include "filebytes.h"
#include "importjsoncommand.h"
#include "itemlist.h"
#include "messagelog.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// vandrel-cli export and import-json, run in-process on buffers and scratch files.
class TestCliExport : public QObject {
    Q_OBJECT

private:
    // Three items: repeated ICON keys, a key of its own, letters of the code page, quotes and a
    // comma; the last item has no NAZEV, which the reader reports.
    const QString m_fixture = QStringLiteral(VANDREL_TEST_DATA "/cli/export.deu");
    // Shared by all slots; writeFile replaces a file of the same name from an earlier slot.
    QTemporaryDir m_dir;

    struct Run {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    // The command line after "export": --format=F or --format F, the file's name, anything else.
    static Cli::Arguments exportArguments(const QStringList &args) {
        Cli::Arguments parsed;
        for (qsizetype i = 0; i < args.size(); ++i) {
            // mid(9) drops the nine characters of "--format=", keeping the value even when it is
            // empty.
            if (args.at(i).startsWith(QLatin1String("--format=")))
                parsed.format = args.at(i).mid(9).toUtf8();
            else if (args.at(i) == QLatin1String("--format") && i + 1 < args.size())
                parsed.format = args.at(++i).toUtf8();
            else
                parsed.files.append(QFile::encodeName(args.at(i)));
        }
        return parsed;
    }
    static int importJson(const QStringList &files) {
        Cli::Arguments args;
        for (const QString &file : files)
            args.files.append(QFile::encodeName(file));
        // Returns the command's status; failures are thrown, not returned.
        return Cli::importJson(args);
    }
    // The text the program prints for a failure of import-json, without "vandrel-cli: ".
    static QString failureText(const QStringList &files) {
        try {
            importJson(files);
        } catch (const AppError &e) {
            return e.text();
        } catch (const CliFailure &e) {
            return QString::fromUtf8(e.path) + QStringLiteral(": ") + e.text;
        }
        return QStringLiteral("no error");
    }
    static Run exportRun(const QStringList &args) {
        QBuffer out;
        QBuffer err;
        out.open(QIODevice::WriteOnly);
        err.open(QIODevice::WriteOnly);
        // The command writes into the open buffers; their data is read after it returns.
        const int status = Cli::exportCatalogue(exportArguments(args), out, err);
        return {status, out.data(), err.data()};
    }
    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

private Q_SLOTS:
    void exportsEitherFormat_data() {
        QTest::addColumn<QStringList>("format");
        QTest::addColumn<QByteArray>("out");
        // CSV: a header row of the known keys, then the extra key X-OWN, CR LF after each row;
        // fields with quotes, commas or line breaks are quoted and their quotes doubled; the two
        // ICON values share one field joined by LF; the third item has only URL.
        const QByteArray csv =
            "TYP,NAZEV,POPIS,URL,URLIP,URLINET,OBLAST,TIMESTAMP,ICON,KONTAKT,PRIVATNI,IDPOLOZKY,"
            "X-OWN\r\n"
            "1,\"Tisk\xc3\xa1rna \"\"Horn\xc3\xad\"\"\",,,,,,,\"BASE64=AAAA\nBASE64=BBBB\",,,,"
            "\"a,b\"\r\n"
            "2,Mail,\xc5\xa1\xc3\xad\xc5\x99ka,,,,,,,,,,\r\n"
            ",,,x,,,,,,,,,\r\n";
        // JSON: "decoding" names the code page the file was read in; each item is one line holding
        // its [key, value] pairs in file order, with the repeated ICON kept as two pairs.
        const QByteArray json =
            "{\"decoding\":\"windows-1250\",\"items\":[\n"
            "[[\"NAZEV\",\"Tisk\xc3\xa1rna \\\"Horn\xc3\xad\\\"\"],[\"TYP\",\"1\"],"
            "[\"ICON\",\"BASE64=AAAA\"],[\"ICON\",\"BASE64=BBBB\"],[\"X-OWN\",\"a,b\"]],\n"
            "[[\"TYP\",\"2\"],[\"NAZEV\",\"Mail\"],[\"POPIS\",\"\xc5\xa1\xc3\xad\xc5\x99ka\"]],\n"
            "[[\"URL\",\"x\"]]\n]}\n";
        QTest::newRow("csv") << QStringList{QStringLiteral("--format=csv")} << csv;
        QTest::newRow("json") << QStringList{QStringLiteral("--format=json")} << json;
        QTest::newRow("format as its own argument")
            << QStringList{QStringLiteral("--format"), QStringLiteral("csv")} << csv;
    }
    void exportsEitherFormat() {
        QFETCH(QStringList, format);
        QFETCH(QByteArray, out);
        const Run r = exportRun(format + QStringList{m_fixture});
        QCOMPARE(r.out, out);
        // The reader's message about the unnamed block reaches stderr, and the status says so.
        QCOMPARE(r.err, QByteArray("PARSER: Line 11: Blok nema NAZEV\n"));
        QCOMPARE(r.status, 1);
    }

    // The reader's messages reach stderr in UTF-8, also one that quotes a line larger than the
    // slices the output is written in; export and rewrite alike.
    void readersMessagesInUtf8_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("line"); // a line without ":" in the code page
        QTest::addColumn<QByteArray>("utf8");

        const QByteArray letters = "Tisk\xe1rna \x8a\x9e";
        const QByteArray lettersUtf8 = "Tisk\xc3\xa1rna \xc5\xa0\xc5\xbe";
        // 200,000 code-page bytes and an x, far larger than one output slice; each byte becomes
        // the two UTF-8 bytes c3 a1, 400,001 bytes in all.
        const QByteArray large = QByteArray(200000, '\xe1') + "x";
        QByteArray largeUtf8;
        for (qsizetype i = 0; i < 200000; ++i)
            largeUtf8 += "\xc3\xa1";
        largeUtf8 += "x";
        for (const char *command : {"export", "rewrite"}) {
            QTest::addRow("%s, letters of the code page", command)
                << QByteArray(command) << letters << lettersUtf8;
            QTest::addRow("%s, a line of 200,000 letters", command)
                << QByteArray(command) << large << largeUtf8;
        }
    }
    void readersMessagesInUtf8() {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, utf8);
        const QString in =
            writeFile(QStringLiteral("stops.deu"), "NAZEV:a\r\n\r\n" + line + "\r\n");
        QByteArray err;
        int status = -1;
        if (command == "export") {
            const Run r = exportRun({QStringLiteral("--format=json"), in});
            err = r.err;
            status = r.status;
        } else {
            // rewrite writes to the process's stderr: caught in a file for the run.
            const QString caught = m_dir.filePath(QStringLiteral("stderr"));
            QFile errFile(caught);
            QVERIFY(errFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            const int saved = ::dup(STDERR_FILENO);
            ::dup2(errFile.handle(), STDERR_FILENO);
            Cli::Arguments args;
            args.files = {QFile::encodeName(in),
                          QFile::encodeName(m_dir.filePath(QStringLiteral("out.deu")))};
            // With partial set, rewrite writes what it read; the status is 3 either way.
            args.partial = true;
            status = Cli::rewrite(args);
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
            errFile.close();
            err = fileBytes(caught);
        }
        QCOMPARE(status, 3);
        // The quoted line arrives in UTF-8 however long it is, with no byte lost or split.
        QCOMPARE(err, "PARSER: Line 3: No \":\", \"" + utf8 + "\" found...\n");
    }

    void wrongCommandLinesAndFiles_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        // The command line errors of export all report this one usage line.
        const QString usage = QStringLiteral("usage: vandrel-cli export --format=csv|json FILE");
        QTest::newRow("no format") << QStringList{m_fixture} << usage;
        QTest::newRow("unknown format")
            << QStringList{QStringLiteral("--format=xml"), m_fixture} << usage;
        QTest::newRow("two files")
            << QStringList{QStringLiteral("--format=csv"), m_fixture, m_fixture} << usage;
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--format=csv"), QStringLiteral("--x"), m_fixture}
            << usage;
        const QString missing = m_dir.filePath(QStringLiteral("missing.deu"));
        QTest::newRow("missing file") << QStringList{QStringLiteral("--format=json"), missing}
                                      << missing + QStringLiteral(": File not found");
        QTest::newRow("a folder") << QStringList{QStringLiteral("--format=json"), m_dir.path()}
                                  << m_dir.path() + QStringLiteral(": File access denied");
    }
    // exportRun returning at all is the failure; either exception type is compared in the text the
    // program would print.
    void wrongCommandLinesAndFiles() {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        try {
            exportRun(args);
            QFAIL("no error");
        } catch (const AppError &e) {
            QCOMPARE(e.text(), error);
        } catch (const CliFailure &e) {
            QCOMPARE(QString::fromUtf8(e.path) + QStringLiteral(": ") + e.text, error);
        }
    }

    void importJsonGivesTheWritersBytes() {
        // What rewrite would write for the fixture...
        ItemList items;
        MessageLog log;
        // The reader's messages in log play no part here; only the items read are saved.
        ReadCatalogue(m_fixture, items, log);
        const QString rewritten = m_dir.filePath(QStringLiteral("rewritten.deu"));
        // The bytes rewrite would write are produced here with CatalogueSaver, as the reference.
        QCOMPARE(CatalogueSaver(rewritten).save(items), CatalogueSaver::Result::Saved);
        // ... is what export and import-json give.
        const QString json = writeFile(QStringLiteral("export.json"),
                                       exportRun({QStringLiteral("--format=json"), m_fixture}).out);
        const QString out = m_dir.filePath(QStringLiteral("imported.deu"));
        // The JSON export is imported back into a file of its own; status 0 means it was accepted.
        QCOMPARE(importJson({json, out}), 0);
        QCOMPARE(fileBytes(out), fileBytes(rewritten));
    }

    void importJsonFailureLeavesTheTargetAlone() {
        const QString out = writeFile(QStringLiteral("kept.deu"), "NAZEV:kept\r\n\r\n");
        // The only item's only line is [1], not a key and a value.
        const QString bad = writeFile(QStringLiteral("bad.json"), "{\"items\":[[[1]]]}");
        // The text names the file, the item and the line, both counted from 1.
        QCOMPARE(failureText({bad, out}),
                 bad + QStringLiteral(": item 1: line 1 is not [key, value]"));
        // The refused import leaves the existing target exactly as it was.
        QCOMPARE(fileBytes(out), QByteArray("NAZEV:kept\r\n\r\n"));
        // A single file is a wrong command line, told by the usage text.
        QCOMPARE(failureText({bad}), QStringLiteral("usage: vandrel-cli import-json IN OUT"));
        const QString none = m_dir.filePath(QStringLiteral("none.json"));
        QCOMPARE(failureText({none, out}), none + QStringLiteral(": File not found"));
    }

    // Each row a line that the writer would write in a form that reads back as something else:
    // another line, another item, or a read that stops. The import refuses it and names it.
    void importJsonRefusesWhatWouldNotReadBack_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("error");
        QTest::newRow("LF in a value")
            << QByteArray(R"(["URL","a\nTYP:x"])")
            << QStringLiteral("item 2: line 2: the value of \"URL\" holds a line break");
        QTest::newRow("CR LF CR LF in a value")
            << QByteArray(R"(["URL","a\r\n\r\nTYP:x"])")
            << QStringLiteral("item 2: line 2: the value of \"URL\" holds a line break");
        QTest::newRow("lone CR in a value")
            << QByteArray(R"(["URL","a\rb"])")
            << QStringLiteral("item 2: line 2: the value of \"URL\" holds a line break");
        QTest::newRow("Ctrl-Z in a value")
            << QByteArray(R"(["URL","a\u001ab"])")
            << QStringLiteral("item 2: line 2: the value of \"URL\" holds a Ctrl-Z");
        QTest::newRow("LF in a key") << QByteArray(R"(["A\nB","c"])")
                                     << QStringLiteral("item 2: line 2: the key \"A\\nB\" holds a "
                                                       "line break");
        QTest::newRow("CR in a key") << QByteArray(R"(["A\r","c"])")
                                     << QStringLiteral("item 2: line 2: the key \"A\\r\" holds a "
                                                       "line break");
        QTest::newRow("Ctrl-Z in a key")
            << QByteArray(R"(["\u001aA","c"])")
            << QStringLiteral("item 2: line 2: the key \"\\x1aA\" holds a Ctrl-Z");
        QTest::newRow("colon in a key")
            << QByteArray(R"(["TYP:x","c"])")
            << QStringLiteral("item 2: line 2: the key \"TYP:x\" holds \":\"");
        QTest::newRow("equals in a key")
            << QByteArray(R"(["A=B","c"])")
            << QStringLiteral("item 2: line 2: the key \"A=B\" holds \"=\"");
        // The reader trims blanks around keys and values: " NAZEV" would name the item "Hidden".
        QTest::newRow("blank before a key")
            << QByteArray(R"([" NAZEV","Hidden"])")
            << QStringLiteral("item 2: line 2: the key \" NAZEV\" begins with a blank");
        QTest::newRow("tab after a key")
            << QByteArray(R"(["URL\t","x"])")
            << QStringLiteral("item 2: line 2: the key \"URL\\x09\" ends with a blank");
        QTest::newRow("blank after a value")
            << QByteArray(R"(["URL","x "])")
            << QStringLiteral("item 2: line 2: the value of \"URL\" ends with a blank");
        QTest::newRow("value of one blank")
            << QByteArray(R"(["URL"," "])")
            << QStringLiteral("item 2: line 2: the value of \"URL\" begins with a blank");
        QTest::newRow("line without a value")
            << QByteArray(R"(["garbage"])")
            << QStringLiteral("item 2: line 2 \"garbage\" has no value");
        // The row closes item 2 and opens a third, so the JSON ends in ",[]]}": item 3 is an empty
        // list.
        QTest::newRow("item without lines")
            << QByteArray(R"(["URL","x"]],[)") << QStringLiteral("item 3: has no lines");
    }
    void importJsonRefusesWhatWouldNotReadBack() {
        QFETCH(QByteArray, line);
        QFETCH(QString, error);
        const QString out = writeFile(QStringLiteral("untouched.deu"), "NAZEV:old\r\n\r\n");
        const QString in =
            writeFile(QStringLiteral("hostile.json"),
                      R"({"decoding":"windows-1250","items":[[["NAZEV","a"]],[["NAZEV","b"],)" +
                          line + "]]}");
        const QString text = failureText({in, out});
        // The message begins with the file, item and line and always ends with the same reason.
        QVERIFY2(text.startsWith(in + QStringLiteral(": ") + error), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("; it would not read back")), qPrintable(text));
        // Every refusal leaves the old target unchanged.
        QCOMPARE(fileBytes(out), QByteArray("NAZEV:old\r\n\r\n"));
    }

    // What the writer keeps reads back as itself: a final "\" (one or more, also where the writer
    // splits a long line), ":" and "=" in a value, an empty key or value.
    void importJsonKeepsWhatReadsBack_data() {
        QTest::addColumn<QByteArray>("value");
        // The values are JSON source text: each "\\\\" in C++ is two backslashes in the JSON and
        // one backslash in the value.
        QTest::newRow("final backslash") << QByteArray("C:\\\\dir\\\\");
        QTest::newRow("only backslashes") << QByteArray("\\\\\\\\\\\\");
        // Decodes to 70 x, a backslash, 80 y and a backslash: 152 bytes.
        QTest::newRow("backslash at the split")
            << QByteArray(QByteArray(70, 'x') + "\\\\" + QByteArray(80, 'y') + "\\\\");
        QTest::newRow("colon and equals") << QByteArray("a:b=c");
        // An empty value is written as "PATH=" and reads back as an empty value.
        QTest::newRow("empty") << QByteArray("");
    }
    void importJsonKeepsWhatReadsBack() {
        QFETCH(QByteArray, value);
        const QString in =
            writeFile(QStringLiteral("kept.json"), R"({"items":[[["NAZEV","a"],["PATH",")" + value +
                                                       R"("],["","v"]],[["NAZEV","b"]]]})");
        const QString out = m_dir.filePath(QStringLiteral("kept.deu"));
        QCOMPARE(importJson({in, out}), 0);
        ItemList items;
        MessageLog log;
        // The written file reads to its end without a stop.
        QVERIFY(!ReadCatalogue(out, items, log).stoppedEarly());
        QCOMPARE(items.count(), 2);
        // The expected lines undo the JSON escaping with replace: each pair of backslashes becomes
        // the single one the value holds.
        QCOMPARE(items.record(0).lines(),
                 (QList<QByteArray>{"NAZEV=a", "PATH=" + QByteArray(value).replace("\\\\", "\\"),
                                    "=v"}));
    }
};

QTEST_GUILESS_MAIN(TestCliExport)
#include "tst_cliexport.moc"
