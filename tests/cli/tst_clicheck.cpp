/*
 * Runs the built vandrel-cli as a child process and compares its standard output, standard error
 * and exit status for the check and types commands. runCli starts the program with a given
 * environment and collects all three once it has ended; a run that does not finish within a minute
 * or does not exit normally keeps status -1, which every status comparison rejects. check_data and
 * check form one table over the fixture files in the rules test folder. The other slots build
 * their own input: a scratch file, a copy of the program in a temporary folder, or LC_ALL set to
 * C. Across the rows, status 0 means all items pass, 1 validation or reader faults, 3 a read that
 * stopped early, and 2 a file that cannot be opened or a wrong command line.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The result of one run; status stays -1 unless the child exited normally within the time limit.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run runCli(const QString &program, const QStringList &args,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    Run run;
    // A timeout or a crash returns the run with empty output and status -1, because the exit code
    // means nothing after a crash.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    // The output is read only after the process has ended, so everything the child wrote is
    // already buffered by QProcess.
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString builtCli() {
    // VANDREL_BIN_DIR comes from the build, so this is the program just built and not one found on
    // PATH.
    return QStringLiteral(VANDREL_BIN_DIR "/vandrel-cli");
}

QString fixture(const char *name) {
    // fixture("") gives the rules folder itself, with a trailing slash; the "a folder" row uses
    // this.
    return QStringLiteral(VANDREL_TEST_DATA "/rules/") + QLatin1String(name);
}

// The lines printed for the fixtures, in UTF-8.
const QByteArray kValid = "== Mail\n  Check OK\n== Intranet\n  Check OK\n";
// The reader's message comes first, then one "== name" header per item with each fault indented by
// two spaces; the escapes are the UTF-8 bytes the program must print.
const QByteArray kFaults = "PARSER: Line 7: Blok nema NAZEV\n"
                           "== Tisk\xc3\xa1rna 2. patro\n"
                           "  Spatny format oblasti: 10.0.0.0 \xe2\x80\x93 10.0.0.255\n"
                           "== [UNNAMED]\n"
                           "  Chybi parametr NAZEV\n"
                           "== Skolni sit\n"
                           "  Duplicitni parametr NAZEV - v zaznamu muze byt jen jednou\n"
                           "  Parametr URL je nulovy\n";

} // namespace

class TestCliCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void check_data();
    void check();
    void jsonLinesBeforeAMissingFileStay();
    void jsonCarriesKindKeyRowAndLine();
    void sampleGivesOneNoteAndNoWarning();
    void controlCharactersAreEscaped();
    void types_data();
    void types();
    void typesFromTheSampleFile();
};

// Each row gives the file arguments, the exit status and the exact bytes of both streams.
void TestCliCheck::check_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    const QString valid = fixture("check-valid.txt");
    const QString faults = fixture("check-faults.txt");
    const QString missing = fixture("no-such-file.txt");
    // With more than one file, each file's lines follow a "## path" header; a single file prints
    // none, as the "all pass" row shows.
    auto header = [](const QString &path) { return "## " + path.toUtf8() + '\n'; };

    QTest::newRow("all pass") << QStringList{valid} << 0 << kValid << QByteArray();
    QTest::newRow("reader and validation faults")
        << QStringList{faults} << 1 << kFaults << QByteArray();
    // A stop still prints the items read before it, with the reader's message first, and gives
    // status 3.
    QTest::newRow("a read that stopped early")
        << QStringList{fixture("check-parse-error.txt")} << 3
        << QByteArray("PARSER: Line 4: No \":\", \"garbage\" found...\n== Mail\n  Check OK\n")
        << QByteArray();
    // An empty file has no items, so nothing is printed and the status is 0.
    QTest::newRow("empty file") << QStringList{fixture("check-empty.txt")} << 0 << QByteArray()
                                << QByteArray();
    QTest::newRow("two files") << QStringList{valid, faults} << 1
                               << header(valid) + kValid + header(faults) + kFaults << QByteArray();
    // A file named twice is checked twice; the arguments are not made unique.
    QTest::newRow("same file twice")
        << QStringList{valid, valid} << 0 << header(valid) + kValid + header(valid) + kValid
        << QByteArray();
    // The worst outcome decides: one file with status-1 faults and one with a stop give 3, and
    // both files' lines are printed.
    QTest::newRow("a stop outranks validation faults in other files")
        << QStringList{faults, fixture("check-parse-error.txt")} << 3
        << header(faults) + kFaults + header(fixture("check-parse-error.txt")) +
               "PARSER: Line 4: No \":\", \"garbage\" found...\n== Mail\n  Check OK\n"
        << QByteArray();
    QTest::newRow("missing file") << QStringList{missing} << 2 << QByteArray()
                                  << "vandrel-cli: " + missing.toUtf8() + ": File not found\n";
    // The header of the missing file is printed before the error, and the faults file after it is
    // never checked, so its lines are absent.
    QTest::newRow("a missing file ends the check")
        << QStringList{valid, missing, faults} << 2 << header(valid) + kValid + header(missing)
        << "vandrel-cli: " + missing.toUtf8() + ": File not found\n";
    // A folder reports "File access denied", not "File not found".
    QTest::newRow("a folder") << QStringList{fixture("")} << 2 << QByteArray()
                              << "vandrel-cli: " + fixture("").toUtf8() + ": File access denied\n";
    QTest::newRow("no file") << QStringList{} << 2 << QByteArray()
                             << QByteArray("vandrel-cli: usage: vandrel-cli check FILE...\n");
}

// The two outputs are compared before the status, so a failing row shows the differing text rather
// than only a number.
void TestCliCheck::check() {
    QFETCH(QStringList, files);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    const Run run = runCli(builtCli(), QStringList{QStringLiteral("check")} + files);
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
    QCOMPARE(run.status, status);
}

// A file that cannot be read ends check --json; the lines of the files before it are printed.
void TestCliCheck::jsonLinesBeforeAMissingFileStay() {
    const QString faults = fixture("check-faults.txt");
    const Run alone =
        runCli(builtCli(), {QStringLiteral("check"), QStringLiteral("--json"), faults});
    // Without this check the comparison below would also pass if both runs printed nothing.
    QVERIFY(!alone.out.isEmpty());
    const Run run = runCli(builtCli(), {QStringLiteral("check"), QStringLiteral("--json"), faults,
                                        fixture("no-such-file.txt")});
    QCOMPARE(run.status, 2);
    // The output is byte for byte that of the faults file alone, so the missing file adds nothing
    // to stdout.
    QCOMPARE(run.out, alone.out);
}

void TestCliCheck::jsonCarriesKindKeyRowAndLine() {
    const Run run = runCli(builtCli(), {QStringLiteral("check"), QStringLiteral("--json"),
                                        fixture("check-faults.txt")});
    QCOMPARE(run.status, 1);
    // trimmed drops the final newline, so split gives no empty last entry; five lines are the
    // reader's message and the four validation faults that kFaults shows.
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 5);
    const QByteArray file = fixture("check-faults.txt").toUtf8();
    // A reader message carries "line" and a null "row" and "key"; the validation fault below
    // carries "key" and "row" with a null "line".
    QCOMPARE(lines[0], "{\"file\":\"" + file +
                           "\",\"item\":1,\"name\":\"[UNNAMED]\",\"kind\":\"no-name\",\"key\":null,"
                           "\"line\":7,\"row\":null,\"severity\":\"error\",\"message\":"
                           "\"PARSER: Line 7: Blok nema NAZEV\"}");
    QCOMPARE(lines[4], "{\"file\":\"" + file +
                           "\",\"item\":2,\"name\":\"Skolni sit\",\"kind\":\"empty-value\","
                           "\"key\":\"URL\",\"line\":null,\"row\":3,\"severity\":\"error\","
                           "\"message\":\"Parametr URL je nulovy\"}");
}

// The sample catalogue holds host names and a share path in URL and timestamps written under
// another locale: in the C locale no warning, one note about the timestamps' form.
void TestCliCheck::sampleGivesOneNoteAndNoWarning() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL is set only in the child's environment; the test process keeps its own locale.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    const QString sample = QStringLiteral(VANDREL_TEST_DATA "/../../data/sample.deu");
    const Run run =
        runCli(builtCli(), {QStringLiteral("check"), QStringLiteral("--warnings"), sample}, env);
    QCOMPARE(run.status, 0);
    QVERIFY2(!run.out.contains("Warning"), run.out.constData());
    // Exactly one note, however many timestamps the sample holds; its text counts the affected
    // items.
    QCOMPARE(run.out.count("Note: "), 1);
    // The note comes before the first item's header, ahead of all validation lines.
    QVERIFY(run.out.startsWith("Note: TIMESTAMP values of the form \"<seconds> H:mm:ss d.M.yyyy\" "
                               "cannot be read back in this locale (1 item)\n== Posta\n"));
    // Without --warnings the output is the validation's alone.
    const Run plain = runCli(builtCli(), {QStringLiteral("check"), sample}, env);
    QVERIFY(plain.out.startsWith("== Posta\n  Check OK\n"));
    QVERIFY(!plain.out.contains("Note"));
}

// ESC, other C0 controls, DEL and the C1 controls that the code page keeps (0x90 stands for U+0090)
// reach the terminal as \xHH; other characters as UTF-8.
void TestCliCheck::controlCharactersAreEscaped() {
    // The folder and the file are removed when dir goes out of scope at the end of the slot.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("esc.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The value holds ESC, TAB, DEL, the byte 0x90, the code-page byte 0xe1 and a literal
    // backslash followed by x; the blank CR LF line ends the item.
    file.write("TYP: x\r\nNAZEV: a\x1b[2Jb\tc\x7f\x90\xe1\\x\r\n\r\n");
    file.close();
    const Run run = runCli(builtCli(), {QStringLiteral("check"), path});
    // ESC, TAB, DEL and 0x90 become \x1b, \x09, \x7f and \x90; 0xe1 becomes the two UTF-8 bytes c3
    // a1; the backslash already in the name is printed as it stands.
    QCOMPARE(run.out, QByteArray("== a\\x1b[2Jb\\x09c\\x7f\\x90\xc3\xa1\\x\n  Check OK\n"));
    QCOMPARE(run.status, 0);
}

void TestCliCheck::types_data() {
    // An empty path means no file is copied beside the program.
    QTest::addColumn<QString>("languageFile"); // fixture copied beside the program; "" for none
    QTest::addColumn<bool>("folder");          // a folder in the language file's place
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");

    // The expected bytes are the program's list for this fixture, one entry per line, in UTF-8.
    QTest::newRow("fixture") << fixture("languagefile.lng") << false << 0
                             << QByteArray("Server\n\nWi Fi\n#Printer\nScanner;old\nany type\n"
                                           "Server\n[Half\n\xc2\xa0Tisk\xc3\xa1rna\n\nDNS\n");
    // With no language file beside the program, types prints nothing and still succeeds.
    QTest::newRow("no language file") << QString() << false << 0 << QByteArray();
    // A folder named like the language file makes the open fail: status 2 and the "Is a directory"
    // message that types() builds.
    QTest::newRow("unreadable language file") << QString() << true << 2 << QByteArray();
}

// A copy of the program in a folder of its own finds the language file beside itself.
void TestCliCheck::types() {
    QFETCH(QString, languageFile);
    QFETCH(bool, folder);
    QFETCH(int, status);
    QFETCH(QByteArray, out);

    QTemporaryDir dir;
    // A copy in its own temporary folder makes the program look beside itself there, away from the
    // language file that the build puts beside the original.
    const QString program = dir.filePath(QStringLiteral("vandrel-cli"));
    const QString target = dir.filePath(QStringLiteral("vandrel.lng"));
    QVERIFY(QFile::copy(builtCli(), program));
    // The copy needs owner execute permission before it can be started.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (!languageFile.isEmpty())
        QVERIFY(QFile::copy(languageFile, target));
    if (folder)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("vandrel.lng")));

    const Run run = runCli(program, {QStringLiteral("types")});
    QCOMPARE(run.out, out);
    // QFile::encodeName gives the path in the same local 8-bit bytes that the program prints.
    const QByteArray err = folder ? "vandrel-cli: Cannot open file \"" + QFile::encodeName(target) +
                                        "\". Is a directory\n"
                                  : QByteArray();
    QCOMPARE(run.err, err);
    QCOMPARE(run.status, status);
}

// The build puts the sample language file beside the program: a list of real types.
void TestCliCheck::typesFromTheSampleFile() {
    const Run run = runCli(builtCli(), {QStringLiteral("types")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());
    // split on '\n' leaves an empty last entry after the final newline, so more than five entries
    // means at least five lines.
    const QList<QByteArray> types = run.out.split('\n');
    QVERIFY(types.size() > 5);
    QVERIFY(types.contains("Server"));
    // These two checks show that the list holds no "Any type" entry and no '*'.
    QVERIFY(!run.out.contains("Any type"));
    QVERIFY(!run.out.contains('*'));
}

// The tests need no GUI, so they run on a core application.
QTEST_GUILESS_MAIN(TestCliCheck)
#include "tst_clicheck.moc"
