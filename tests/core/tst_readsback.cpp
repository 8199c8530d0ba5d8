// The one rule for what reads back, checked against the writer and the reader themselves: every
// case the rule lets through comes back byte for byte, every case it refuses comes back changed.

#include "catalogueformat.h"
#include "catalogueimport.h"
#include "readsback.h"

#include <QTest>

using Lines = QList<QByteArray>;

namespace {

// Whether name and record, written and read again, give back exactly that one entry.
bool comesBack(const QByteArray &name, const ItemRecord &record) {
    // Builds a one-entry list and round-trips it through the real writer and reader; the count
    // check catches an entry that comes back split into several entries or lost, before the name
    // and the record are compared.
    ItemList items;
    items.append(name, record);
    const ItemList read = readItems(writtenBytes(items));
    return read.count() == 1 && read.name(0) == name && read.record(0) == record;
}

} // namespace

// Each check pairs a ReadsBack verdict with what writtenBytes and readItems actually do, so the
// rule and the format cannot drift apart unnoticed.
class TestReadsBack : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void line_data();
    void line();
    void entry_data();
    void entry();
    void keyNamedInWords();
    void importNamesAsTheReader();
};

// An empty problem means the pair must read back unchanged; any other row gives the exact message
// expected, so the wording and the order of checks are pinned as well as the verdict.
void TestReadsBack::line_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("problem");

    QTest::newRow("plain") << QByteArray("URL") << QByteArray("http://a/?q=1") << QString();
    QTest::newRow("empty value") << QByteArray("URL") << QByteArray() << QString();
    QTest::newRow("empty key") << QByteArray() << QByteArray("v") << QString();
    QTest::newRow(": and = in a value") << QByteArray("POPIS") << QByteArray("a=b: c") << QString();
    QTest::newRow("blanks inside") << QByteArray("MY KEY") << QByteArray("a \t b") << QString();
    QTest::newRow("final backslash") << QByteArray("POPIS") << QByteArray("c:\\dir\\") << QString();
    // A value of 74 + 2 + 200 + 1 = 277 bytes, with backslashes near where the writer cuts a long
    // line into pieces and at the very end.
    QTest::newRow("long line of many pieces")
        << QByteArray("POPIS") << QByteArray(74, 'x') + "\\ " + QByteArray(200, 'y') + "\\"
        << QString();
    QTest::newRow("code page letters and unassigned bytes")
        << QByteArray("\x8aKOLA") << QByteArray("\x81\x98\xe8") << QString();
    // A NUL inside a value is kept, but a NUL at the end counts as a trailing blank (see "NUL
    // after a value").
    QTest::newRow("NUL inside") << QByteArray("K") << QByteArray("a\0b", 3) << QString();

    QTest::newRow("blank before a value")
        << QByteArray("NAZEV") << QByteArray(" Hidden")
        << QStringLiteral("the value of \"NAZEV\" begins with a blank");
    QTest::newRow("tab after a value") << QByteArray("URL") << QByteArray("a\t")
                                       << QStringLiteral("the value of \"URL\" ends with a blank");
    QTest::newRow("NUL after a value") << QByteArray("URL") << QByteArray("a\0", 2)
                                       << QStringLiteral("the value of \"URL\" ends with a blank");
    // A value of blanks only is reported as beginning with a blank, so the start is checked before
    // the end.
    QTest::newRow("value of blanks only") << QByteArray("URL") << QByteArray("  ")
                                          << QStringLiteral("the value of \"URL\" begins with a "
                                                            "blank");
    QTest::newRow("blank before a key") << QByteArray(" NAZEV") << QByteArray("Hidden")
                                        << QStringLiteral("the key \" NAZEV\" begins with a blank");
    QTest::newRow("blank after a key") << QByteArray("NAZEV ") << QByteArray("x")
                                       << QStringLiteral("the key \"NAZEV \" ends with a blank");
    QTest::newRow("CR LF and a block in a value")
        << QByteArray("URL") << QByteArray("x\r\n\r\nTYP:x")
        << QStringLiteral("the value of \"URL\" holds a line break");
    QTest::newRow("CR in a value") << QByteArray("URL") << QByteArray("a\rb")
                                   << QStringLiteral("the value of \"URL\" holds a line break");
    QTest::newRow("LF in a value") << QByteArray("POPIS") << QByteArray("a\nNAZEV:b")
                                   << QStringLiteral("the value of \"POPIS\" holds a line break");
    QTest::newRow("Ctrl-Z in a value") << QByteArray("URL")
                                       << QByteArray("a\x1a"
                                                     "b")
                                       << QStringLiteral("the value of \"URL\" holds a Ctrl-Z");
    QTest::newRow("Ctrl-Z ending a value") << QByteArray("URL") << QByteArray("a\x1a")
                                           << QStringLiteral("the value of \"URL\" holds a Ctrl-Z");
    QTest::newRow(": in a key") << QByteArray("A:B") << QByteArray("v")
                                << QStringLiteral("the key \"A:B\" holds \":\"");
    QTest::newRow("= in a key") << QByteArray("A=B") << QByteArray("v")
                                << QStringLiteral("the key \"A=B\" holds \"=\"");
    // A key with both faults is reported for ":", not for the leading blank: the ":" check comes
    // first.
    QTest::newRow(": and a blank in a key")
        << QByteArray(" A:B") << QByteArray("v") << QStringLiteral("the key \" A:B\" holds \":\"");
    // The message spells the CR LF as escapes inside the quotes, so it stays on one line.
    QTest::newRow("line break in a key") << QByteArray("X\r\nTYP") << QByteArray("v")
                                         << QStringLiteral("the key \"X\\r\\nTYP\" holds a line "
                                                           "break");
    QTest::newRow("Ctrl-Z in a key")
        << QByteArray("\x1a"
                      "A")
        << QByteArray("v") << QStringLiteral("the key \"\\x1aA\" holds a Ctrl-Z");
    // The key is checked before the value, so only the key's fault is named.
    QTest::newRow("a key's fault before its value's")
        << QByteArray("A:B") << QByteArray("\r") << QStringLiteral("the key \"A:B\" holds \":\"");
}

// Checks lineProblem both on the key and value apart and on the whole line, then checks that the
// verdict matches the real round trip.
void TestReadsBack::line() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, problem);

    QCOMPARE(ReadsBack::lineProblem(key, value), problem);
    // The line as a record holds it; a key holding "=" cannot be one.
    const QByteArray line = key + '=' + value;
    // The whole-line form splits at the first "=", so a key "A=B" with value "v" would be read
    // back as key "A" with value "B=v".
    if (!key.contains('='))
        QCOMPARE(ReadsBack::lineProblem(line), problem);

    // What the rule says is what the writer and the reader do: a line followed by another, so
    // that a line break or a Ctrl-Z in it shows.
    const ItemRecord record = ItemRecord::fromLines({line, "END=1"});
    ItemList items;
    // The name comes from nameOf, so that only the line under test can make the entry fail to come
    // back.
    items.append(ReadsBack::nameOf(record), record);
    const ItemList read = readItems(writtenBytes(items));
    // The entry must come back as exactly one entry of two lines, with the first line's key and
    // value unchanged and "END=1" intact.
    const bool same = read.count() == 1 && read.record(0).count() == 2 &&
                      ItemRecord::keyOf(read.record(0).lineView(0)) == key &&
                      ItemRecord::valueOf(read.record(0).lineView(0)) == value &&
                      read.record(0).line(1) == "END=1";
    // Rows with no problem must read back; rows with a problem must not.
    QCOMPARE(same, problem.isEmpty());
}

// The name is taken from the last NAZEV line, with "[UNNAMED]" if there is none or it is empty.
// "nazev" in another case does not count. Only the first bad line is reported, and lines are
// counted from 1.
void TestReadsBack::entry_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("problem");

    QTest::newRow("named by NAZEV")
        << QByteArray("Mail") << Lines{"TYP=x", "NAZEV=Mail"} << QString();
    QTest::newRow("named by a long NAZEV")
        << QByteArray(100, 'n') << Lines{"NAZEV=" + QByteArray(100, 'n')} << QString();
    QTest::newRow("named by the last NAZEV")
        << QByteArray("b") << Lines{"NAZEV=a", "NAZEV=b"} << QString();
    QTest::newRow("without NAZEV") << QByteArray("[UNNAMED]") << Lines{"TYP=x"} << QString();
    QTest::newRow("the last NAZEV empty")
        << QByteArray("[UNNAMED]") << Lines{"NAZEV=a", "NAZEV="} << QString();

    // An entry with no lines is refused even though its name "[UNNAMED]" is the one the reader
    // would give.
    QTest::newRow("no lines") << QByteArray("[UNNAMED]") << Lines{}
                              << QStringLiteral("has no lines");
    QTest::newRow("a line without =") << QByteArray("a") << Lines{"NAZEV=a", "garbage"}
                                      << QStringLiteral("line 2: \"garbage\" has no \"=\"");
    QTest::newRow("an empty line")
        << QByteArray("a") << Lines{"NAZEV=a", ""} << QStringLiteral("line 2: \"\" has no \"=\"");
    QTest::newRow("the first line that does not read back")
        << QByteArray("a") << Lines{"NAZEV=a", "URL=x\r\n\r\nTYP:x", "A:B=1"}
        << QStringLiteral("line 2: the value of \"URL\" holds a line break");
    QTest::newRow("a name other than the last NAZEV")
        << QByteArray("a") << Lines{"NAZEV=a", "NAZEV=b"}
        << QStringLiteral("the name \"a\" reads back as \"b\"");
    QTest::newRow("a name without NAZEV")
        << QByteArray("Hidden") << Lines{"TYP=x"}
        << QStringLiteral("the name \"Hidden\" reads back as \"[UNNAMED]\"");
    QTest::newRow("nazev in another case")
        << QByteArray("x") << Lines{"nazev=x"}
        << QStringLiteral("the name \"x\" reads back as \"[UNNAMED]\"");
    // An empty name cannot come back, since an empty last NAZEV reads back as "[UNNAMED]".
    QTest::newRow("an empty name") << QByteArray() << Lines{"NAZEV="}
                                   << QStringLiteral("the name \"\" reads back as \"[UNNAMED]\"");
}

void TestReadsBack::entry() {
    QFETCH(QByteArray, name);
    QFETCH(Lines, lines);
    QFETCH(QString, problem);

    // entryProblem must agree with comesBack in both directions, as line() does for single lines.
    const ItemRecord record = ItemRecord::fromLines(lines);
    QCOMPARE(ReadsBack::entryProblem(name, record), problem);
    QCOMPARE(comesBack(name, record), problem.isEmpty());
}

// The words show the key as text, its control characters spelled out, so that a message stays
// one line; letters of the code page show as themselves.
void TestReadsBack::keyNamedInWords() {
    // The tab is a trailing blank and shows as \x09, and byte 0x8a shows as the letter the code
    // page gives it. In quoted, LF shows as \n and 0x7f as \x7f.
    QCOMPARE(ReadsBack::keyProblem("\x8a\t", u"the new key"),
             QStringLiteral("the new key \"\u0160\\x09\" ends with a blank"));
    QCOMPARE(ReadsBack::quoted(QByteArrayView("a\nb\x7f")), QStringLiteral("\"a\\nb\\x7f\""));
}

// An imported item is named as the reader will name it once the catalogue is written.
void TestReadsBack::importNamesAsTheReader() {
    // Each JSON item is a list of [key, value] pairs. The three items cover an empty last NAZEV, a
    // lowercase "nazev" and a NAZEV followed by another key.
    ItemList items;
    QCOMPARE(CatalogueImport::readJson(R"({"items":[[["NAZEV","a"],["NAZEV",""]],
                                                    [["nazev","x"]],
                                                    [["NAZEV","b"],["TYP","t"]]]})",
                                       items),
             QString());
    // describe gives "name | line ; line" for each item, so the expected names follow the reader's
    // rule: "[UNNAMED]", "[UNNAMED]" and "b".
    QCOMPARE(describe(items),
             (Lines{"[UNNAMED] | NAZEV=a ; NAZEV=", "[UNNAMED] | nazev=x", "b | NAZEV=b ; TYP=t"}));
    // Writing and reading the imported items again changes nothing, so import and reader name
    // items alike.
    QCOMPARE(describe(readItems(writtenBytes(items))), describe(items));
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestReadsBack)
#include "tst_readsback.moc"
