/*
 * Checks ItemChecker and its helpers: the errors and warnings of one record, the check of a whole
 * catalogue with its notes, CatalogueTally kept item by item, ValueChecks for URL values and
 * timestamp shapes, and timestamps written and read back in many locales. Problems are turned by
 * described() into "mark message@row" strings, where row is the zero-based index of the record's
 * line, or -1 for the record or the catalogue as a whole. checkCatalogue also fills itemOf with
 * the item of each problem. Repeated keys are held by errorRuns as one run per row and expanded
 * into pairs by listPairs up to a limit, with a summary of the rest.
 */
#include "clock.h"
#include "fixedclock.h"
#include "itemchecker.h"
#include "itemlist.h"
#include "itemrecord.h"
#include "timestampreader.h"
#include "valuechecks.h"
#include "valuesources.h"

#include <QTest>

using Lines = QList<QByteArray>;
using Severity = Problem::Severity;

namespace {

// The PNG signature and a little more, as the icon import writes it.
const QByteArray kPngIcon = "BASE64=" + QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16).toBase64();

// "W:" warning, "I:" information, "E:" error, then the message; and the row.
Lines described(const QList<Problem> &problems) {
    Lines out;
    for (const Problem &p : problems) {
        const char *mark = p.severity == Severity::Error     ? "E:"
                           : p.severity == Severity::Warning ? "W:"
                                                             : "I:";
        // The row is the zero-based index of the line in its record, or -1 for a problem of the
        // whole record or catalogue.
        out << mark + p.message + '@' + QByteArray::number(p.row);
    }
    return out;
}

} // namespace

// The slots are declared here and defined below; each _data slot feeds the slot of the same name.
class TestItemChecker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void warningForValue_data();
    void warningForValue();
    void warningsComeInRowOrder();
    void errorsAreTheValidationsWithTheirRows_data();
    void errorsAreTheValidationsWithTheirRows();
    void timestampsReadBack_data();
    void timestampsReadBack();
    void timestampsThatDoNotReadBack_data();
    void timestampsThatDoNotReadBack();
    void catalogueCheck();
    void readerFaultsKeepTheirLine();
    void urlValues_data();
    void urlValues();
    void timestampShapes_data();
    void timestampShapes();
    void catalogueNotes();
    void tallyFollowsChanges();
    void unknownKeysIgnoreCase_data();
    void unknownKeysIgnoreCase();
    void unknownKeySpellingFollowsItems();
    void problemsCarryTheirRecord();
    void pairsListedUpToALimit_data();
    void pairsListedUpToALimit();
    void pairsOfALargeItemStayBounded();
};

void TestItemChecker::warningForValue_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected"); // empty: no warning

    // Each row adds one line after TYP and NAZEV, at index 2, with the single warning it should
    // give, so each expected text ends in "@2".
    auto row = [](const char *name, const QByteArray &line, const QByteArray &expected) {
        QTest::newRow(name) << line << expected;
    };
    row("URL http", "URL=http://www.firma.cz/a/b?q=1#x", {});
    row("URL mailto", "URL=mailto:jan@firma.cz", {});
    row("URL IPv6 host and port", "URL=http://[2001:db8::1]:8080/", {});
    row("URL accented path", "URL=http://firma.cz/\xe8\x65sky", {});
    // Without a scheme a value still passes when it is a host name or a share path.
    row("URL host without scheme", "URL=www.firma.cz", {});
    row("URL share path", "URL=\\\\backup\\zalohy\\", {});
    row("URL single word", "URL=mail", "W:URL is not a well-formed URL: mail@2");
    row("URL with a blank", "URL=http://firma.cz/a b",
        "W:URL is not a well-formed URL: http://firma.cz/a b@2");
    row("URL bad escape", "URL=http://firma.cz/%zz",
        "W:URL is not a well-formed URL: http://firma.cz/%zz@2");
    row("URL without host", "URL=http:///x", "W:URL is not a well-formed URL: http:///x@2");
    row("URL bad port", "URL=http://a.cz:8o/", "W:URL is not a well-formed URL: http://a.cz:8o/@2");
    row("URLINET scheme starts with digit", "URLINET=1http://a.cz",
        "W:URLINET is not a well-formed URL: 1http://a.cz@2");
    row("URLIP IPv4", "URLIP=192.168.1.10", {});
    row("URLIP IPv6", "URLIP=2001:db8::1", {});
    row("URLIP bracketed IPv6", "URLIP=[::1]", {});
    row("URLIP host name", "URLIP=mail.firma.cz", {});
    row("URLIP IPv4 and port", "URLIP=10.0.1.5:25", {});
    row("URLIP host name and port", "URLIP=mail.firma.cz:8080", {});
    row("URLIP bracketed IPv6 and port", "URLIP=[2001:db8::1]:443", {});
    // Ports must be 1 to 65535; 0, 65536 and an empty port each warn.
    row("URLIP port 0", "URLIP=10.0.1.5:0",
        "W:URLIP is not an IPv4/IPv6 address or host name: 10.0.1.5:0@2");
    row("URLIP port above 65535", "URLIP=10.0.1.5:65536",
        "W:URLIP is not an IPv4/IPv6 address or host name: 10.0.1.5:65536@2");
    row("URLIP empty port",
        "URLIP=a.cz:", "W:URLIP is not an IPv4/IPv6 address or host name: a.cz:@2");
    row("URLIP octet too large", "URLIP=300.1.1.1",
        "W:URLIP is not an IPv4/IPv6 address or host name: 300.1.1.1@2");
    row("URLIP three parts", "URLIP=10.1.1",
        "W:URLIP is not an IPv4/IPv6 address or host name: 10.1.1@2");
    row("URLIP label starts with hyphen", "URLIP=-mail.cz",
        "W:URLIP is not an IPv4/IPv6 address or host name: -mail.cz@2");
    row("URLIP underscore", "URLIP=a_b.cz",
        "W:URLIP is not an IPv4/IPv6 address or host name: a_b.cz@2");
    // A label of 64 characters is refused.
    row("URLIP label of 64", "URLIP=" + QByteArray(64, 'a') + ".cz",
        "W:URLIP is not an IPv4/IPv6 address or host name: " + QByteArray(64, 'a') + ".cz@2");
    row("OBLAST network", "OBLAST=10.0.0.0/8", {});
    row("OBLAST address", "OBLAST=192.168.255.255", {});
    row("OBLAST octet 256", "OBLAST=10.0.0.256/8",
        "W:OBLAST has an octet above 255 or a prefix above 32: 10.0.0.256/8@2");
    row("OBLAST prefix 33", "OBLAST=10.0.0.0/33",
        "W:OBLAST has an octet above 255 or a prefix above 32: 10.0.0.0/33@2");
    row("OBLAST prefix 32", "OBLAST=10.0.0.1/32", {});
    // A run of digits far too large for any integer type still gives the range warning.
    row("OBLAST huge number", "OBLAST=99999999999999999999999",
        "W:OBLAST has an octet above 255 or a prefix above 32: 99999999999999999999999@2");
    // A blank inside an area is a layout fault that errors() reports ("Spatny format oblasti"), so
    // warnings() gives nothing for it.
    row("OBLAST with a blank is the validation's", "OBLAST=10.0.0.0 /8", {});
    row("ICON of a PNG", "ICON=" + kPngIcon, {});
    // Valid Base64 of a GIF header is refused: the check needs the PNG signature, not just the
    // encoding.
    row("ICON of a GIF", "ICON=BASE64=" + QByteArray("GIF89a\1\0\1\0\0\0").toBase64(),
        "W:ICON is not Base64 of a PNG picture@2");
    // mid(7) strips the seven-byte "BASE64=" prefix, and bare Base64 is refused.
    row("ICON without BASE64=", "ICON=" + kPngIcon.mid(7),
        "W:ICON is not Base64 of a PNG picture@2");
    // Sixteen bytes encode as 24 Base64 characters ending in "==", so chopping one leaves 23, not
    // a whole number of four-character groups.
    row("ICON cut short", "ICON=" + kPngIcon.chopped(1), "W:ICON is not Base64 of a PNG picture@2");
    row("ICON not Base64", "ICON=BASE64=iVBORw0KGgo!AAAA",
        "W:ICON is not Base64 of a PNG picture@2");
    // Multi-byte UTF-8 sequences stored in a code-page value give the mojibake warning, quoting
    // the raw value.
    row("mojibake of r caron", "POPIS=P\xc5\x99\xc3\xadklad",
        "W:POPIS looks like UTF-8 read as Windows-1250: P\xc5\x99\xc3\xadklad@2");
    row("mojibake of a dash", "KONTAKT=a \xe2\x80\x93 b",
        "W:KONTAKT looks like UTF-8 read as Windows-1250: a \xe2\x80\x93 b@2");
    // The same kind of text as single code-page bytes gives nothing.
    row("Czech text in the code page", "POPIS=P\xf8\xedklad \xc8\x8a", {});
    // Unknown keys and timestamps of another locale are notes about the whole catalogue.
    row("unknown key", "FOO=1", {});
    row("known key in lower case", "url=x", {});
    row("TIMESTAMP of another locale", "TIMESTAMP=1104580800 12:00:00 1.1.2005", {});
    // A value with no timestamp shape at all warns on its own row, unlike a shape of another
    // locale.
    row("TIMESTAMP no timestamp at all", "TIMESTAMP=yesterday",
        "W:TIMESTAMP cannot be read back in this locale: yesterday@2");
    // Values over 80 bytes are cut to their first 80 in the message, then "...".
    row("long value cut", "URLIP=" + QByteArray(100, '_'),
        "W:URLIP is not an IPv4/IPv6 address or host name: " + QByteArray(80, '_') + "...@2");
}

void TestItemChecker::warningForValue() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    // TYP and NAZEV make the record valid, so only the tested line can give a warning.
    const ItemRecord record = ItemRecord::fromLines({"TYP=x", "NAZEV=y", line});
    QList<Problem> problems;
    // The C locale fixes which timestamp forms read back, so these rows do not depend on the
    // machine's locale.
    ItemChecker(QLocale::c()).warnings(record, problems);
    QCOMPARE(described(problems), expected.isEmpty() ? Lines() : Lines{expected});
}

void TestItemChecker::warningsComeInRowOrder() {
    // The X and IDPOLOZKY lines give nothing; the two warnings come by row, 2 then 4, whatever
    // their keys.
    const ItemRecord record = ItemRecord::fromLines(
        {"X=1", "TYP=a", "URLIP=bad host", "NAZEV=n", "OBLAST=1.2.3.4/40", "IDPOLOZKY=7"});
    QList<Problem> problems;
    ItemChecker(QLocale::c()).warnings(record, problems);
    QCOMPARE(described(problems),
             (Lines{"W:URLIP is not an IPv4/IPv6 address or host name: bad host@2",
                    "W:OBLAST has an octet above 255 or a prefix above 32: 1.2.3.4/40@4"}));
}

void TestItemChecker::errorsAreTheValidationsWithTheirRows_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<Lines>("expected");
    QTest::newRow("valid") << Lines{"TYP=x", "NAZEV=y"} << Lines{};
    // The texts without the log's indentation.
    QTest::newRow("no lines") << Lines{} << Lines{"E:Vybec nic tam neni...@-1"};
    QTest::newRow("missing TYP") << Lines{"NAZEV=y"} << Lines{"E:Chybi parametr TYP@-1"};
    // TYP= at row 0 and TYP=b at row 2 are one pair, reported at its first row, 0; the empty value
    // on row 0 follows the pair on the same row.
    QTest::newRow("duplicate then empty")
        << Lines{"TYP=", "NAZEV=a", "TYP=b"}
        << Lines{"E:Duplicitni parametr TYP - v zaznamu muze byt jen jednou@0",
                 "E:Parametr TYP je nulovy@0"};
    // URL at rows 2, 3 and 4 forms the pairs (2,3), (2,4) and (3,4), each reported at its first
    // row, so 2, 2, 3; the empty URL on row 4 comes after.
    QTest::newRow("three URLs")
        << Lines{"TYP=x", "NAZEV=y", "URL=a", "URL=b", "URL="}
        << Lines{"E:Duplicitni parametr URL - v zaznamu muze byt jen jednou@2",
                 "E:Duplicitni parametr URL - v zaznamu muze byt jen jednou@2",
                 "E:Duplicitni parametr URL - v zaznamu muze byt jen jednou@3",
                 "E:Parametr URL je nulovy@4"};
    QTest::newRow("bad area after an empty one")
        << Lines{"TYP=x", "NAZEV=y", "POPIS=", "OBLAST=1 2"}
        << Lines{"E:Parametr POPIS je nulovy@2", "E:Spatny format oblasti: 1 2@3"};
    // An empty line has an empty key and value: both lines share the empty key, one pair at row 2,
    // each has an empty value, and the key shows as nothing between the blanks.
    QTest::newRow("empty rows") << Lines{"TYP=x", "NAZEV=y", "", ""}
                                << Lines{"E:Duplicitni parametr  - v zaznamu muze byt jen jednou@2",
                                         "E:Parametr  je nulovy@2", "E:Parametr  je nulovy@3"};
    // A key of the text at the start of another does not confuse the rows.
    QTest::newRow("empty value of a key named like a text")
        << Lines{"TYP=x", "NAZEV=y", "Parametr X je nulovy=", "X="}
        << Lines{"E:Parametr Parametr X je nulovy je nulovy@2", "E:Parametr X je nulovy@3"};
}

void TestItemChecker::errorsAreTheValidationsWithTheirRows() {
    QFETCH(Lines, lines);
    QFETCH(Lines, expected);
    QList<Problem> problems;
    ItemChecker(QLocale::c()).errors(ItemRecord::fromLines(lines), problems);
    QCOMPARE(described(problems), expected);
}

void TestItemChecker::timestampsReadBack_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDateTime>("at");
    // The morning has single-digit hour, minute and second, the evening the highest values on the
    // year's last day, so both padded and two-digit fields get written.
    const QDateTime morning(QDate(2005, 1, 1), QTime(9, 5, 7));
    const QDateTime evening(QDate(2024, 12, 31), QTime(23, 59, 59));
    // The locales differ in separators, AM/PM markers, month names and scripts; each must read
    // what it writes.
    for (const char *name : {"C", "en_US", "en_GB", "cs_CZ", "de_DE", "fr_CA", "hu_HU", "ko_KR",
                             "ja_JP", "ar_EG", "bg_BG", "zh_CN"}) {
        QTest::addRow("%s morning", name) << QString::fromLatin1(name) << morning;
        QTest::addRow("%s evening", name) << QString::fromLatin1(name) << evening;
    }
}

void TestItemChecker::timestampsReadBack() {
    QFETCH(QString, locale);
    QFETCH(QDateTime, at);
    const QLocale l(locale);
    // MakeTimestamp writes the fixed time in locale l, and the reader of the same locale must
    // accept it; the stamp is printed on failure.
    const QByteArray stamp = MakeTimestamp(FixedClock(at), l);
    QVERIFY2(TimestampReader(l).canRead(stamp), stamp.constData());
}

void TestItemChecker::timestampsThatDoNotReadBack_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("words") << QByteArray("yesterday");
    QTest::newRow("seconds only") << QByteArray("1104580800");
    // The leading field must be the seconds; here it is a word.
    QTest::newRow("no seconds") << QByteArray("x 12:00:00 1 Jan 2005");
    QTest::newRow("hour 25") << QByteArray("1104580800 25:00:00 1 Jan 2005");
    QTest::newRow("day 32") << QByteArray("1104580800 12:00:00 32 Jan 2005");
    QTest::newRow("no such month") << QByteArray("1104580800 12:00:00 1 Jam 2005");
    QTest::newRow("date missing") << QByteArray("1104580800 12:00:00");
    QTest::newRow("trailing text") << QByteArray("1104580800 12:00:00 1 Jan 2005 x");
}

void TestItemChecker::timestampsThatDoNotReadBack() {
    QFETCH(QByteArray, value);
    // The C locale writes "HH:mm:ss" and "d MMM yyyy".
    QVERIFY(TimestampReader(QLocale::c()).canRead("1104580800 12:00:00 1 Jan 2005"));
    QVERIFY(!TimestampReader(QLocale::c()).canRead(value));
}

void TestItemChecker::catalogueCheck() {
    ItemList items;
    // A and B share IDPOLOZKY 1; the third item's lower-case nazev still counts as the name "A"
    // but is also an unknown key; B lacks TYP and has a bad URL.
    items.append("A", ItemRecord::fromLines({"TYP=x", "NAZEV=A", "IDPOLOZKY=1"}));
    items.append("B", ItemRecord::fromLines({"NAZEV=B", "IDPOLOZKY=1", "URL=bad"}));
    items.append("A", ItemRecord::fromLines({"TYP=x", "nazev=A", "IDPOLOZKY=3"}));
    Fault unnamed;
    unnamed.kind = Fault::Kind::NoName;
    unnamed.line = 9;
    QList<qsizetype> itemOf;
    // true asks for errors as well; itemOf gets, for each problem, the index of its item or -1.
    const QList<Problem> problems =
        ItemChecker(QLocale::c()).checkCatalogue(items, {unnamed}, true, itemOf);
    // Reader faults come first, then the catalogue's notes, then each item in turn: its errors,
    // its value warnings, then its duplicate warnings, each pointing at the row of the shared key
    // in its own item.
    QCOMPARE(
        described(problems),
        (Lines{"E:PARSER: Line 9: Blok nema NAZEV@-1", "I:Key nazev is not a known key (1 item)@-1",
               "W:NAZEV \"A\" is also used by another item@1",
               "W:IDPOLOZKY \"1\" is also used by another item@2", "E:Chybi parametr TYP@-1",
               "W:URL is not a well-formed URL: bad@2",
               "W:IDPOLOZKY \"1\" is also used by another item@1",
               "W:NAZEV \"A\" is also used by another item@1"}));
    QCOMPARE(itemOf, (QList<qsizetype>{-1, -1, 0, 0, 1, 1, 1, 2}));
    // The problem made from the reader fault keeps the fault's line.
    QCOMPARE(problems.first().line, 9);

    // Without errors, only the warnings, in the same order.
    ItemChecker(QLocale::c()).checkCatalogue(items, {}, false, itemOf);
    // With false, the reader fault and the missing TYP are dropped, leaving the note and the five
    // warnings in the same order.
    QCOMPARE(itemOf, (QList<qsizetype>{-1, 0, 0, 1, 1, 2}));
}

void TestItemChecker::readerFaultsKeepTheirLine() {
    Fault stop;
    stop.kind = Fault::Kind::NoColon;
    stop.line = 12;
    stop.value = "x";
    // readerProblem turns a reader fault into an error on row -1 that keeps the fault's line, kind
    // and value, with a message naming the line and quoting the value.
    const Problem problem = ItemChecker::readerProblem(stop);
    QCOMPARE(problem.line, 12);
    QCOMPARE(problem.row, -1);
    QCOMPARE(problem.message, QByteArray("PARSER: Line 12: No \":\", \"x\" found..."));
    QCOMPARE(problem.severity, Severity::Error);
    QCOMPARE(problem.kind, Problem::Kind::NoColon);
    QCOMPARE(problem.value, QByteArray("x"));
}

// Values of URL and URLINET from real catalogues, and ones that are no address at all.
void TestItemChecker::urlValues_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("ok");
    auto row = [](const char *name, const QByteArray &value, bool ok) {
        QTest::newRow(name) << value << ok;
    };
    row("http", "http://www.firma.cz/a/b?q=1#x", true);
    row("https with user and port", "https://jan@posta.firma.cz:8443/", true);
    row("ftp", "ftp://ftp.firma.cz/pub/", true);
    row("mailto", "mailto:spravce@firma.cz", true);
    row("file URL", "file:///srv/data", false); // no host after "//"
    row("host name", "mail.firma.cz", true);
    row("host name with trailing dot", "mail.firma.cz.", true);
    row("host name and port", "mail.firma.cz:8080", true);
    row("host name, port and path", "intranet.firma.cz:8080/app/?a=b", true);
    row("host name and path", "www.firma.cz/kontakt", true);
    row("IPv4", "10.0.1.5", true);
    row("IPv4 and port", "10.0.1.5:3389", true);
    row("bracketed IPv6 and port", "[2001:db8::1]:443/x", true);
    row("share path", "\\\\backup\\zalohy\\", true);
    row("share path deeper", "\\\\fs-01.firma.cz\\Public Files\\Projekty\\2024", true);
    // The literal is split because a hex escape takes every hex digit that follows; unbroken, the
    // "e" after \xe8 would join the escape.
    row("share path with an accented folder",
        "\\\\srv\\\xda\xe8"
        "etnictv\xed",
        true);
    row("share path of an IP", "\\\\10.0.0.5\\d$", true);
    // Must warn.
    row("single word", "intranet", false);
    row("host with a blank", "mail firma.cz", false);
    row("host with an empty port", "mail.firma.cz:", false);
    row("host with port 0", "mail.firma.cz:0", false);
    row("host with a port too large", "mail.firma.cz:70000", false);
    row("host and path with a blank", "www.firma.cz/a b", false);
    row("label starting with a hyphen", "-mail.firma.cz", false);
    // Three all-digit parts are neither a full IPv4 address nor a host name.
    row("all-digit top label", "10.0.1", false);
    row("share without share name", "\\\\backup", false);
    // A share path needs a non-empty server and a non-empty share name, with no forbidden or
    // control byte in them.
    row("share with empty server", "\\\\\\zalohy", false);
    row("share with empty share name", "\\\\backup\\\\x", false);
    row("share with a forbidden byte", "\\\\backup\\a|b", false);
    row("share with a control byte", "\\\\backup\\a\tb", false);
    row("share server with a blank", "\\\\back up\\x", false);
    // A drive-letter path is neither a URL, a host nor a share path.
    row("drive path", "C:\\Data", false);
    row("one backslash", "\\backup\\zalohy", false);
}

void TestItemChecker::urlValues() {
    QFETCH(QByteArray, value);
    QFETCH(bool, ok);
    // isUrlValue is the test behind the URL and URLINET warnings; it takes the value's raw bytes.
    QCOMPARE(ValueChecks::isUrlValue(value), ok);
}

void TestItemChecker::timestampShapes_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("shape"); // empty: not a timestamp
    auto row = [](const char *name, const QByteArray &value, const QByteArray &shape) {
        QTest::newRow(name) << value << shape;
    };
    // A shape shows the leading number as "<seconds>", then the time and the date in Qt format
    // letters, keeping the separators as written, so blanks after the dots appear in it.
    row("Czech", "1104580800 12:00:00 1.1.2005", "<seconds> H:mm:ss d.M.yyyy");
    row("Czech, two-digit day", "1104580800 9:05:07 31.12.2024", "<seconds> H:mm:ss d.M.yyyy");
    row("Czech with blanks", "1104580800 12:00:00 1. 1. 2005", "<seconds> H:mm:ss d. M. yyyy");
    // An AM/PM marker shows as AP after the time.
    row("US", "1104580800 9:05:07 AM 1/1/2005", "<seconds> H:mm:ss AP M/d/yyyy");
    // With slashes the month comes first, and a two-digit year gives yy.
    row("two-digit year", "1104580800 12:00:00 01/02/05", "<seconds> H:mm:ss M/d/yy");
    row("ISO date", "1104580800 12:00:00 2005-01-01", "<seconds> H:mm:ss yyyy-M-d");
    row("month name", "1104580800 12:00:00 1 Jan 2005", "<seconds> H:mm:ss d MMM yyyy");
    row("month name first", "1104580800 12:00:00 Jan 1, 2005", "<seconds> H:mm:ss MMM d, yyyy");
    // A time without seconds is a shape too, H:mm; negative seconds are accepted as well.
    row("no seconds", "1104580800 12:00 1.1.2005", "<seconds> H:mm d.M.yyyy");
    row("negative seconds", "-5 12:00:00 1.1.1970", "<seconds> H:mm:ss d.M.yyyy");
    row("words", "yesterday", {});
    row("seconds only", "1104580800", {});
    row("no time", "1104580800 1.1.2005", {});
    row("time without a colon", "1104580800 12 1.1.2005", {});
    row("time only", "1104580800 12:00:00", {});
    // Two month names, a fourth date field, a year in the middle or an odd separator each leave no
    // shape.
    row("two month names", "1104580800 12:00:00 Jan Feb 2005", {});
    row("four date fields", "1104580800 12:00:00 1.1.1.2005", {});
    row("year in the middle", "1104580800 12:00:00 1.2005.1", {});
    row("odd byte in the date", "1104580800 12:00:00 1#1#2005", {});
    // The explicit length keeps the NUL inside the array, and splitting the literal stops the NUL
    // escape from taking the next digit as part of one octal escape.
    row("NUL in the date",
        QByteArray("1104580800 12:00:00 1\0"
                   "1.2005",
                   27),
        {});
}

void TestItemChecker::timestampShapes() {
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, shape);
    // timestampShape gives an empty array for anything that is not a timestamp.
    QCOMPARE(ValueChecks::timestampShape(value), shape);
}

// Unknown keys and TIMESTAMP forms of another locale: one note each for the whole catalogue,
// counting the items, whatever the number of items.
void TestItemChecker::catalogueNotes() {
    ItemList items;
    // 1234 items, each with OWNER twice and a stamp in a form the C locale does not write.
    for (int i = 0; i < 1234; ++i) {
        items.append("x",
                     ItemRecord::fromLines({"TYP=x", "NAZEV=n" + QByteArray::number(i), "OWNER=a",
                                            "OWNER=b", "TIMESTAMP=1104580800 12:00:00 1.1.2005"}));
    }
    // The last item, index 1234, adds ZZ, a value that is no timestamp, and a stamp in the C form.
    items.append("y", ItemRecord::fromLines({"TYP=x", "NAZEV=y", "ZZ=1", "TIMESTAMP=yesterday",
                                             "TIMESTAMP=1104580800 12:00:00 1 Jan 2005"}));
    QList<qsizetype> itemOf;
    const QList<Problem> problems =
        ItemChecker(QLocale::c()).checkCatalogue(items, {}, false, itemOf);
    // Counts are of items, not lines, so the doubled OWNER counts 1,234, written with group
    // separators; "yesterday" warns on row 3 of item 1234, while its C-form stamp gives nothing.
    QCOMPARE(described(problems),
             (Lines{"I:Key OWNER is not a known key (1,234 items)@-1",
                    "I:Key ZZ is not a known key (1 item)@-1",
                    "I:TIMESTAMP values of the form \"<seconds> H:mm:ss d.M.yyyy\" cannot be read "
                    "back in this locale (1,234 items)@-1",
                    "W:TIMESTAMP cannot be read back in this locale: yesterday@3"}));
    // Notes carry kind, key and count besides the message; the form note carries the shape as its
    // value.
    QCOMPARE(problems[0].kind, Problem::Kind::UnknownKey);
    QCOMPARE(problems[0].key, QByteArray("OWNER"));
    QCOMPARE(problems[0].count, 1234);
    QCOMPARE(problems[2].kind, Problem::Kind::TimestampFormat);
    QCOMPARE(problems[2].value, QByteArray("<seconds> H:mm:ss d.M.yyyy"));
    // The three notes belong to the whole catalogue, -1; only the warning points at an item.
    QCOMPARE(itemOf, (QList<qsizetype>{-1, -1, -1, 1234}));

    // In a locale that reads them, the timestamps give no note.
    ItemList czech;
    czech.append("x", ItemRecord::fromLines(
                          {"TYP=x", "NAZEV=n", "TIMESTAMP=1104580800 12:00:00 1 Jan 2005"}));
    QCOMPARE(ItemChecker(QLocale::c()).checkCatalogue(czech, {}, false, itemOf).size(), 0);

    // An item of many unknown keys counts each of them once, a repeated one too.
    Lines many{"TYP=x", "NAZEV=m"};
    for (int i = 0; i < 100; ++i)
        many << "K" + QByteArray::number(i) + "=v";
    // K3 and K70 repeat keys the item already has.
    many << "K3=w"
         << "K70=w";
    ItemList wide;
    wide.append("m", ItemRecord::fromLines(many));
    // facts gathers what one record brings to a tally; unknownKeys lists each unknown key once, in
    // first-seen order, so K99 is last.
    const CatalogueTally::ItemFacts facts = ItemChecker(QLocale::c()).facts(wide.record(0));
    QCOMPARE(facts.unknownKeys.size(), 100);
    QCOMPARE(facts.unknownKeys.last(), QByteArray("K99"));
}

// A tally kept item by item counts as one made from scratch: exact bytes, counts going away
// with the last item.
void TestItemChecker::tallyFollowsChanges() {
    const ItemChecker checker(QLocale::c());
    // a and b share the name "Mail" in exact bytes, b through lower-case nazev, and IDPOLOZKY 1;
    // c's name differs only in case and its IDPOLOZKY is empty.
    const ItemRecord a = ItemRecord::fromLines({"NAZEV=Mail", "IDPOLOZKY=1", "X=1"});
    const ItemRecord b = ItemRecord::fromLines({"nazev=Mail", "IDPOLOZKY=1", "X=2", "Y=3"});
    const ItemRecord c = ItemRecord::fromLines({"NAZEV=mail", "IDPOLOZKY="});
    CatalogueTally tally;
    for (const ItemRecord *r : {&a, &b, &c})
        tally.add(checker.facts(*r));
    using Key = CatalogueTally::UniqueKey;
    // Names are counted by exact bytes, so "mail" has a count of its own.
    QCOMPARE(tally.count(Key::Name, "Mail"), 2);
    QCOMPARE(tally.count(Key::Name, "mail"), 1);
    QVERIFY(tally.isDuplicate(Key::Id, "1"));
    // The single empty IDPOLOZKY is no duplicate.
    QVERIFY(!tally.isDuplicate(Key::Id, ""));
    // uniqueRow[0] is the row of b's name key, its first line.
    QCOMPARE(checker.facts(b).uniqueRow[0], 0);
    // "nazev" counts as NAZEV for the names, and is an unknown key.
    QCOMPARE(tally.notes().size(), 3);
    // The notes are X for two items, then Y and nazev for one each.
    QCOMPARE(tally.notes().first().message, QByteArray("Key X is not a known key (2 items)"));
    QCOMPARE(tally.notes().last().key, QByteArray("nazev"));

    // remove takes the facts of a record added before; afterwards no name or id is shared, and X
    // drops to one item.
    tally.remove(checker.facts(b));
    QVERIFY(!tally.isDuplicate(Key::Name, "Mail"));
    QVERIFY(!tally.isDuplicate(Key::Id, "1"));
    QCOMPARE(tally.notes().size(), 1);
    QCOMPARE(tally.notes().first().message, QByteArray("Key X is not a known key (1 item)"));
    tally.remove(checker.facts(a));
    tally.remove(checker.facts(c));
    // With every item removed, no note or count is left.
    QCOMPARE(tally.notes().size(), 0);
    QCOMPARE(tally.count(Key::Name, "mail"), 0);
}

// Unknown keys that differ only in letter case (the code page's folding, as a record looks keys
// up) are one note, named by the first spelling in byte order, counting each item once.
void TestItemChecker::unknownKeysIgnoreCase_data() {
    QTest::addColumn<QByteArray>("items"); // items by ';', each item's keys by ','
    QTest::addColumn<Lines>("notes");      // "KEY count"
    auto row = [](const char *name, QByteArray items, Lines notes) {
        QTest::newRow(name) << items << notes;
    };
    // "OWNER" sorts before "owner" by bytes, so it names the note.
    row("two items", "owner;OWNER", {"OWNER 2"});
    row("lower case only", "owner;owner", {"owner 2"});
    row("mixed case", "Owner;oWNER;X", {"Owner 2", "X 1"});
    // Two spellings in one item count that item once.
    row("both in one item", "OWNER,owner", {"OWNER 1"});
    // The 0x8A spelling sorts before the 0x9A one, so it names the note.
    row("accented letters", "K\x9a;K\x8a", {"K\x8a 2"});
    // Only letter case joins keys; OWNERS and OWNER_ stay notes of their own.
    row("other keys stay apart", "OWNER;OWNERS;OWNER_", {"OWNER 1", "OWNERS 1", "OWNER_ 1"});
    // An item of many keys finds its keys through a set: the case is ignored there too.
    QByteArray many;
    for (int i = 0; i < 40; ++i)
        many += "K" + QByteArray::number(i) + ',';
    // The notes column is not used for this row; the branch in the test checks it instead.
    row("many keys in one item", many + "k7,k39", {});
}

void TestItemChecker::unknownKeysIgnoreCase() {
    QFETCH(QByteArray, items);
    QFETCH(Lines, notes);
    ItemList list;
    // Every item gets TYP and NAZEV, so only the listed keys can be unknown.
    for (const QByteArray &item : items.split(';')) {
        Lines lines{"TYP=x", "NAZEV=n"};
        for (const QByteArray &key : item.split(','))
            lines << key + "=v";
        list.append("n", ItemRecord::fromLines(lines));
    }
    QList<qsizetype> itemOf;
    const QList<Problem> problems =
        ItemChecker(QLocale::c()).checkCatalogue(list, {}, false, itemOf);
    Lines got;
    for (const Problem &problem : problems) {
        if (problem.kind == Problem::Kind::UnknownKey)
            got << problem.key + ' ' + QByteArray::number(problem.count);
    }
    // For the many-keys row: 40 notes, one per K0 to K39, with k7 and k39 folded into K7 and K39
    // and counting their item once; the tally check below is skipped for it.
    if (items.startsWith("K0,")) {
        QCOMPARE(got.size(), 40);
        QVERIFY(got.contains("K7 1"));
        QVERIFY(got.contains("K39 1"));
        return;
    }
    QCOMPARE(got, notes);

    // Kept item by item, the note follows the items that hold the key.
    const ItemChecker checker(QLocale::c());
    CatalogueTally tally;
    // The tally is built item by item, then item 0 is taken away and added back; its notes must
    // match what checkCatalogue gave, spellings and counts included.
    for (qsizetype i = 0; i < list.count(); ++i)
        tally.add(checker.facts(list.record(i)));
    tally.remove(checker.facts(list.record(0)));
    tally.add(checker.facts(list.record(0)));
    Lines kept;
    for (const Problem &problem : tally.notes())
        kept << problem.key + ' ' + QByteArray::number(problem.count);
    QCOMPARE(kept, notes);
}

// The spelling a note shows is one that an item still holds.
void TestItemChecker::unknownKeySpellingFollowsItems() {
    const ItemChecker checker(QLocale::c());
    const ItemRecord upper = ItemRecord::fromLines({"TYP=x", "NAZEV=a", "OWNER=1"});
    const ItemRecord lower = ItemRecord::fromLines({"TYP=x", "NAZEV=b", "owner=1"});
    CatalogueTally tally;
    tally.add(checker.facts(upper));
    tally.add(checker.facts(lower));
    QCOMPARE(tally.notes().size(), 1);
    QCOMPARE(tally.notes().first().key, QByteArray("OWNER"));
    QCOMPARE(tally.notes().first().count, 2);
    // Taking away the item with OWNER leaves the spelling owner, which an item still holds.
    tally.remove(checker.facts(upper));
    QCOMPARE(tally.notes().size(), 1);
    QCOMPARE(tally.notes().first().key, QByteArray("owner"));
    QCOMPARE(tally.notes().first().count, 1);
    // Taking away a spelling no item added changes nothing.
    tally.remove(checker.facts(upper));
    QCOMPARE(tally.notes().first().count, 1);
    tally.remove(checker.facts(lower));
    QVERIFY(tally.notes().isEmpty());
}

void TestItemChecker::problemsCarryTheirRecord() {
    // errors() and then warnings() append to one list: the empty OBLAST error first, then the bad
    // URLINET and the mojibake warnings in row order.
    const ItemRecord record = ItemRecord::fromLines(
        {"TYP=x", "NAZEV=y", "URLINET=bad url", "POPIS=P\xc5\x99", "OBLAST="});
    QList<Problem> problems;
    const ItemChecker checker(QLocale::c());
    checker.errors(record, problems);
    checker.warnings(record, problems);
    QCOMPARE(problems.size(), 3);
    QCOMPARE(problems[0].kind, Problem::Kind::EmptyValue);
    QCOMPARE(problems[0].key, QByteArray("OBLAST"));
    QCOMPARE(problems[0].row, 4);
    QCOMPARE(problems[1].kind, Problem::Kind::BadUrl);
    QCOMPARE(problems[1].key, QByteArray("URLINET"));
    QCOMPARE(problems[1].value, QByteArray("bad url"));
    QCOMPARE(problems[2].kind, Problem::Kind::Mojibake);
    QCOMPARE(problems[2].severity, Severity::Warning);
    // duplicateWarning builds the warning for a value that another item shares, naming the key and
    // quoting the value.
    const Problem duplicate = ItemChecker::duplicateWarning(ItemChecker::UniqueKey::Id, "7", 3);
    QCOMPARE(duplicate.kind, Problem::Kind::DuplicateId);
    QCOMPARE(duplicate.value, QByteArray("7"));
    QCOMPARE(duplicate.message, QByteArray("IDPOLOZKY \"7\" is also used by another item"));
}

void TestItemChecker::pairsListedUpToALimit_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<Lines>("expected");
    const QByteArray a = "E:Duplicitni parametr A - v zaznamu muze byt jen jednou@";
    const QByteArray b = "E:Duplicitni parametr B - v zaznamu muze byt jen jednou@";
    const QByteArray url = "W:URL is not a well-formed URL: mail@7";
    // A=1, A=, A=3: three pairs (rows 2, 2, 3); B twice: one pair (row 5); then a warning.
    const Lines item{"TYP=x", "NAZEV=y", "A=1", "A=", "A=3", "B=1", "B=2", "URL=mail"};
    // A limit of -1 means no limit: every pair is listed and no summary is added.
    QTest::newRow("every pair") << item << qint64(-1)
                                << Lines{a + "2", a + "2", a + "3", "E:Parametr A je nulovy@3",
                                         b + "5", url};
    // A limit equal to the four pairs lists them all without a summary.
    QTest::newRow("as many as there are")
        << item << qint64(4)
        << Lines{a + "2", a + "2", a + "3", "E:Parametr A je nulovy@3", b + "5", url};
    // When pairs are cut, one summary error with the number not listed follows the errors and
    // comes before the warnings.
    QTest::newRow("one fewer") << item << qint64(3)
                               << Lines{a + "2",
                                        a + "2",
                                        a + "3",
                                        "E:Parametr A je nulovy@3",
                                        "E:Duplicitni parametr: 1 more pairs not listed@-1",
                                        url};
    // Limit 1 lists only the first pair of row 2; the empty-value error stays, since it is no
    // pair.
    QTest::newRow("a row's pairs cut")
        << item << qint64(1)
        << Lines{a + "2", "E:Parametr A je nulovy@3",
                 "E:Duplicitni parametr: 3 more pairs not listed@-1", url};
    QTest::newRow("none listed") << item << qint64(0)
                                 << Lines{"E:Parametr A je nulovy@3",
                                          "E:Duplicitni parametr: 4 more pairs not listed@-1", url};
    // With only pairs and a limit of 0, the summary is all that is left.
    QTest::newRow("only pairs, none listed")
        << Lines{"TYP=x", "NAZEV=y", "A=1", "A=2"} << qint64(0)
        << Lines{"E:Duplicitni parametr: 1 more pairs not listed@-1"};
    // Without pairs there is no summary, even with a limit of 0.
    QTest::newRow("no pairs") << Lines{"NAZEV=y", "URL=mail"} << qint64(0)
                              << Lines{"E:Chybi parametr TYP@-1",
                                       "W:URL is not a well-formed URL: mail@1"};
}

void TestItemChecker::pairsListedUpToALimit() {
    QFETCH(Lines, lines);
    QFETCH(qint64, limit);
    QFETCH(Lines, expected);
    const ItemRecord record = ItemRecord::fromLines(lines);
    const ItemChecker checker(QLocale::c());
    // What came before is left alone.
    QList<Problem> problems{ItemChecker::duplicateWarning(ItemChecker::UniqueKey::Id, "7", 3)};
    // The problem already in the list must be left alone, since listPairs starts at index 1;
    // errorRuns holds repeated keys as one problem per row, counting that row's later repeats, and
    // listPairs expands them into single pairs up to the limit.
    checker.errorRuns(record, problems);
    checker.warnings(record, problems);
    ItemChecker::listPairs(problems, 1, limit);
    QCOMPARE(described(problems.mid(1)), expected);
    QCOMPARE(problems.first().kind, Problem::Kind::DuplicateId);
    // Listed without a limit, the runs are what errors() gives.
    if (limit < 0) {
        QList<Problem> errors;
        checker.errors(record, errors);
        checker.warnings(record, errors);
        // Expanded without a limit, the runs give exactly the list errors() gives.
        QCOMPARE(errors, problems.mid(1));
    }
}

void TestItemChecker::pairsOfALargeItemStayBounded() {
    // 3,000 lines of one key: 4,498,500 pairs, held as one problem a row, listed as 100 and
    // one that counts the rest.
    const int same = 3000;
    Lines lines{"TYP=x", "NAZEV=y"};
    for (int i = 0; i < same; ++i)
        lines << "X=v";
    const ItemRecord record = ItemRecord::fromLines(lines);
    const ItemChecker checker(QLocale::c());
    QList<Problem> problems;
    checker.errorRuns(record, problems);
    // The 3,000 equal keys sit on rows 2 to 3001; every row but the last starts a run, so there
    // are 2,999 problems.
    QCOMPARE(problems.size(), qsizetype(same - 1));
    qint64 pairs = 0;
    for (const Problem &problem : std::as_const(problems))
        pairs += ItemChecker::repeats(problem);
    // repeats gives the pairs a run stands for: 2,999 + 2,998 + ... + 1 = 3,000 × 2,999 / 2 =
    // 4,498,500.
    QCOMPARE(pairs, qint64(4498500));
    ItemChecker::listPairs(problems, 0, 100);
    QCOMPARE(problems.size(), qsizetype(101));
    // The first run alone holds 2,999 pairs, so all 100 listed pairs are on row 2, and a listed
    // pair has count 0.
    QCOMPARE(problems[99].row, 2);
    QCOMPARE(problems[99].count, qint64(0));
    QCOMPARE(problems[100].message,
             QByteArray("Duplicitni parametr: 4,498,400 more pairs not listed"));
    // The summary counts 4,498,500 − 100 = 4,498,400 on row -1, written with group separators.
    QCOMPARE(problems[100].count, qint64(4498400));
    QCOMPARE(problems[100].row, -1);
}

QTEST_GUILESS_MAIN(TestItemChecker)
#include "tst_itemchecker.moc"
