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

    static Run run(const QStringList &args) {
        QProcess process;
        process.start(QStringLiteral(VANDREL_BIN_DIR "/vandrel-cli"), args);
        process.waitForFinished(60000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

    QTemporaryDir m_dir;

    QString file(const QString &name, const QByteArray &bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

private Q_SLOTS:
    void dumpPrintsItemsAndMessages() {
        const QString path = file(QStringLiteral("a.txt"),
                                  "NAZEV: Tisk\xe1rna\r\nURL: \"q\"\\\\x\r\n\r\nTYP: x\r\n");
        const Run r = run({QStringLiteral("dump"), path});
        QCOMPARE(r.status, 1);
        QJsonParseError error{};
        const QJsonObject doc = QJsonDocument::fromJson(r.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray items = doc.value(u"items").toArray();
        QCOMPARE(items.size(), 2);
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
        QCOMPARE(r.out, QByteArray("{\"items\":[{\"name\":\"a\",\"lines\":[\"NAZEV=a\"]}],"
                                   "\"messages\":[]}\n"));
    }

    void rewriteWritesAsTheEditorSaves() {
        const QString in =
            file(QStringLiteral("in.txt"), "NAZEV : a\nPATH: \\\\s\\d\\\\\n\n\ngarbage\n");
        const QString out = m_dir.filePath(QStringLiteral("out.txt"));
        const Run r = run({QStringLiteral("rewrite"), in, out});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QByteArray("PARSER: Line 5: No \":\", \"garbage\" found...\n"));
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("NAZEV:a\r\nPATH:\\\\s\\d\\\\\r\n\r\n\r\n"));
    }

    void errors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("stderrText");
        QTest::newRow("missing file")
            << QStringList{QStringLiteral("dump"), QStringLiteral("/nonexistent-vandrel/x.txt")}
            << QByteArray("vandrel-cli: Invalid filename\n");
        QTest::newRow("missing output folder")
            << QStringList{QStringLiteral("rewrite"), QStringLiteral("/dev/null"),
                           QStringLiteral("/nonexistent-vandrel/out.txt")}
            << QByteArray("vandrel-cli: Invalid filename\n");
        QTest::newRow("folder as input") << QStringList{QStringLiteral("dump"), QStringLiteral("/")}
                                         << QByteArray("vandrel-cli: File access denied\n");
        QTest::newRow("unknown command")
            << QStringList{QStringLiteral("frobnicate")} << QByteArray();
        QTest::newRow("missing argument")
            << QStringList{QStringLiteral("rewrite"), QStringLiteral("/dev/null")} << QByteArray();
    }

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
        const Run r = run({QStringLiteral("dump"), m_dir.filePath(QStringLiteral("none.txt"))});
        QCOMPARE(r.status, 2);
        QCOMPARE(r.err, QByteArray("vandrel-cli: File not found\n"));
    }
};

QTEST_GUILESS_MAIN(TestCliDump)
#include "tst_clidump.moc"
