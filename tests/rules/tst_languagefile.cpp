/*
 * Tests LanguageFile, which turns INI-like bytes into named sections of entry names, and
 * TypePickList, which filters the Types section into a pick list. The parse rows feed bytes
 * straight to LanguageFile::parse and compare the entry names of one section. The read tests go
 * through LanguageFile::read on files in a fresh QTemporaryDir. A missing path gives an empty
 * result, while a folder or a file kind from HostileFile throws AppError with a fixed "Cannot open
 * file" message. The fixture and size-cap tests run a real file through both reading and the pick
 * list.
 */
#include "apperror.h"
#include "hostilefile.h"
#include "languagefile.h"
#include "valuesources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using Lines = QList<QByteArray>;

namespace {

// Bytes of a literal with its inner NULs.
template <std::size_t N> QByteArray raw(const char (&text)[N]) {
    // N counts the literal's closing NUL, so N - 1 keeps every byte before it, inner NULs
    // included, which the plain const char* constructor would stop at; raw("a\0b") has N = 4 and
    // gives three bytes.
    return QByteArray(text, qsizetype(N - 1));
}

} // namespace

// QTest runs these slots in declaration order, and each _data slot fills the table that its
// namesake reads with QFETCH.
class TestLanguageFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void fixture();
    void readMissing_data();
    void readMissing();
    void readUnreadable_data();
    void readUnreadable();
    void readRefused_data();
    void readRefused();
    void readAtTheSizeCap();
    void typePickList_data();
    void typePickList();
};

// Names come in file order: the trimmed text before the first '=', or an empty name when a line
// has no '=' at all, so "Mail" yields "" rather than "Mail".
void TestLanguageFile::parse_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<Lines>("names");

    const QByteArray types = "Types";
    QTest::newRow("names, = optional")
        << QByteArray("[Types]\nServer = 1\nWeb*=2\nMail") << types << Lines{"Server", "Web*", ""};
    // "A=b=c" splits only at its first '=' and gives A, and "=d" gives an empty name.
    QTest::newRow("only the first = splits")
        << QByteArray("[Types]\nA=b=c\n=d\n") << types << Lines{"A", ""};
    QTest::newRow("CR LF, LF and lone CR")
        << QByteArray("[Types]\r\nA=1\r\nB=2\nC=3\rD=4\r\rE=5\n\r") << types
        << Lines{"A", "B", "C", "D", "E"};
    // Parsing stops at the NUL, so the last line seen is "B", which has no '=' and gives ""; C=3
    // is never reached.
    QTest::newRow("NUL ends the text")
        << raw("[Types]\nA=1\nB\0=2\nC=3\n") << types << Lines{"A", ""};
    // Bytes 32 and below, control bytes such as 0x01 and 0x1f included, are trimmed from both ends
    // of a line, but the blank inside "Wi Fi" stays.
    QTest::newRow("trimming of 32 and below")
        << QByteArray("\t[Types] \n\x01\x1f Wi Fi \t=1\n  Mail  \n") << types << Lines{"Wi Fi", ""};
    // Bytes above 127 count as text, so 0xa0 at either end is kept.
    QTest::newRow("high bytes are not blanks")
        << QByteArray("[Types]\n\xa0Server\xa0=1\n") << types << Lines{"\xa0Server\xa0"};
    // Only a line whose first non-blank byte is ';' is a comment; ';' later in a line, or a
    // leading '#', is part of the name.
    QTest::newRow("comments and empty lines")
        << QByteArray("; top\n[Types]\n;A=1\n  ; B=2\n\n \t \nC;x=3\n#D=4\n") << types
        << Lines{"C;x", "#D"};
    // Entries before any header belong to no section that can be asked for.
    QTest::newRow("lines before the first section")
        << QByteArray("A=1\nB=2\n[Types]\nC=3\n") << types << Lines{"C"};
    QTest::newRow("section name ignores case")
        << QByteArray("[tYPES]\nA=1\n") << QByteArray("types") << Lines{"A"};
    QTest::newRow("section name is trimmed")
        << QByteArray("[  Types\t]\nA=1\n") << types << Lines{"A"};
    // The literal is split so that the hex escape ends before 'a', which would otherwise be read
    // as a further hex digit; the row expects the header and the lookup to match though they
    // differ in the case of a high byte.
    QTest::newRow("accented section name ignores case") << QByteArray("[\xe8"
                                                                      "asy]\nA=1\n")
                                                        << QByteArray("\xc8"
                                                                      "ASY")
                                                        << Lines{"A"};
    // A second header of the same name, in any case, throws away what the first collected, even
    // with another section in between.
    QTest::newRow("a repeated section replaces the earlier")
        << QByteArray("[Types]\nA=1\nB=2\n[Other]\nX=1\n[TYPES]\nC=3\n") << types << Lines{"C"};
    QTest::newRow("other sections stay apart")
        << QByteArray("[Types]\nA=1\n[Other]\nX=1\n[TYPES]\nC=3\n") << QByteArray("Other")
        << Lines{"X"};
    QTest::newRow("a repeated empty section empties it")
        << QByteArray("[Types]\nA=1\n[Types]\n") << types << Lines{};
    // A line counts as a header only when bracketed at both ends; "[" alone has no '=' and so
    // gives "".
    QTest::newRow("half brackets are entries")
        << QByteArray("[Types]\n[Half=1\nHalf]=2\n[\n") << types << Lines{"[Half", "Half]", ""};
    // "[]" makes a section with an empty name, reached by asking for an empty QByteArray.
    QTest::newRow("empty section name")
        << QByteArray("[]\nA=1\n[Types]\nB=2\n") << QByteArray() << Lines{"A"};
    QTest::newRow("no such section") << QByteArray("[Other]\nA=1\n") << types << Lines{};
    QTest::newRow("empty text") << QByteArray() << types << Lines{};
}

void TestLanguageFile::parse() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, section);
    QFETCH(Lines, names);

    QCOMPARE(LanguageFile::parse(bytes).entryNames(section), names);
}

// A file mixing every kind of line end, comments, a NUL, a repeated section and odd names.
void TestLanguageFile::fixture() {
    // VANDREL_TEST_DATA has to expand to a string literal, since it is joined to the path by
    // literal concatenation.
    const LanguageFile file =
        LanguageFile::read(QStringLiteral(VANDREL_TEST_DATA "/rules/languagefile.lng"));
    QCOMPARE(file.entryNames("Types"),
             (Lines{"Any type", "Server", "Web*", "", "Wi Fi", "#Printer", "Scanner;old",
                    "any type", "Server", "[Half", "\xa0Tisk\xe1rna", "", "DNS"}));
    QCOMPARE(file.entryNames("other"), Lines{"Server"});
    // Of the 13 names, "Any type" and "Web*" are dropped; the lower-case "any type", the repeated
    // "Server" and the empty names stay, leaving 11.
    QCOMPARE(TypePickList(file),
             (Lines{"Server", "", "Wi Fi", "#Printer", "Scanner;old", "any type", "Server", "[Half",
                    "\xa0Tisk\xe1rna", "", "DNS"}));
}

void TestLanguageFile::readMissing_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << QStringLiteral("vandrel.lng");
    QTest::newRow("missing folder") << QStringLiteral("nowhere/vandrel.lng");
    // The setup below creates a plain file named "file", so this path runs through a file where a
    // folder is expected.
    QTest::newRow("a file on the way") << QStringLiteral("file/vandrel.lng");
}

void TestLanguageFile::readMissing() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // Every row expects an empty result rather than an exception.
    QVERIFY(LanguageFile::read(dir.filePath(name)).isEmpty());
}

void TestLanguageFile::readUnreadable_data() {
    QTest::addColumn<bool>("relative");
    QTest::newRow("absolute path") << false;
    QTest::newRow("relative path gives the full name") << true;
}

// A folder in the file's place opens but cannot be read (this works as root too).
void TestLanguageFile::readUnreadable() {
    QFETCH(bool, relative);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("vandrel.lng")));
    const QString full = dir.filePath(QStringLiteral("vandrel.lng"));
    const QString previous = QDir::currentPath();
    // The relative row changes the working directory, yet the expected message still carries the
    // absolute path.
    if (relative)
        QDir::setCurrent(dir.path());

    QString text;
    try {
        // If read does not throw, text stays empty and the comparison below fails.
        LanguageFile::read(relative ? QStringLiteral("vandrel.lng") : full);
    } catch (const AppError &error) {
        text = error.text();
    }
    // Restored before QCOMPARE, because a failed comparison returns from the slot at once and
    // would leave the process inside a folder that is deleted when dir goes out of scope.
    QDir::setCurrent(previous);
    QCOMPARE(text, QStringLiteral("Cannot open file \"%1\". Is a directory").arg(full));
}

void TestLanguageFile::readRefused_data() {
    // HostileFile::addRows supplies the kind and reason columns fetched below.
    HostileFile::addRows();
}

// Refused before reading: a pipe would wait for a writer, /dev/zero would never end. The large
// file is sparse, so it costs no disk.
void TestLanguageFile::readRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vandrel.lng"));
    // The cap is passed along so that a file kind can be sized against it.
    QVERIFY(HostileFile::make(kind, path, LanguageFile::MaxBytes));

    QString text;
    try {
        LanguageFile::read(path);
    } catch (const AppError &error) {
        text = error.text();
    }
    QCOMPARE(text, QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
}

void TestLanguageFile::readAtTheSizeCap() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vandrel.lng"));
    const QByteArray text = "[Types]\nServer=1\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
    QVERIFY(file.resize(LanguageFile::MaxBytes)); // NULs after the text end it
    file.close();
    // A file of exactly MaxBytes is still read, so the cap itself is allowed.
    QCOMPARE(TypePickList(LanguageFile::read(path)), Lines{"Server"});
}

void TestLanguageFile::typePickList_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Lines>("types");

    // "Any type" and any name holding '*' are dropped, so four names leave two.
    QTest::newRow("Any type and * go")
        << QByteArray("[Types]\nAny type=0\nServer=1\nWeb*=2\nMail=3\n") << Lines{"Server", "Mail"};
    // Names are trimmed while parsing, so " Any type " is already "Any type" when the pick list
    // tests it.
    QTest::newRow("names are trimmed before the test")
        << QByteArray("[Types]\n Any type = 0\nServer=1\n") << Lines{"Server"};
    // The test is an exact byte match: another case, a doubled blank or an extra letter keeps the
    // name.
    QTest::newRow("only the exact text Any type goes")
        << QByteArray("[Types]\nany type=0\nAny  type=1\nAny types=2\n")
        << Lines{"any type", "Any  type", "Any types"};
    QTest::newRow("* anywhere") << QByteArray("[Types]\n*=1\n*Web=2\nW*b=3\nWeb=4\n")
                                << Lines{"Web"};
    // No de-duplication: both "Web" rows and both empty names, from "=2" and "Mail", are kept.
    QTest::newRow("repeated and empty names stay")
        << QByteArray("[Types]\nWeb=1\n=2\nWeb=3\nMail\n") << Lines{"Web", "", "Web", ""};
    QTest::newRow("section name in any case") << QByteArray("[TYPES]\nWeb=1\n") << Lines{"Web"};
    QTest::newRow("empty section") << QByteArray("[Types]\n[Other]\nWeb=1\n") << Lines{};
    QTest::newRow("no section") << QByteArray("[Other]\nWeb=1\n") << Lines{};
}

void TestLanguageFile::typePickList() {
    QFETCH(QByteArray, bytes);
    QFETCH(Lines, types);

    QCOMPARE(TypePickList(LanguageFile::parse(bytes)), types);
}

// QTEST_GUILESS_MAIN makes a main around QCoreApplication; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestLanguageFile)
#include "tst_languagefile.moc"
