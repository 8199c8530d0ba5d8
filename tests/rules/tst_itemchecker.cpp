#include "clock.h"
#include "fixedclock.h"
#include "itemchecker.h"
#include "itemlist.h"
#include "itemrecord.h"
#include "timestampreader.h"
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
        out << mark + p.message + '@' + QByteArray::number(p.row);
    }
    return out;
}

} // namespace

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
    void readerMessagesKeepTheirLine_data();
    void readerMessagesKeepTheirLine();
};

void TestItemChecker::warningForValue_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected"); // empty: no warning

    auto row = [](const char *name, const QByteArray &line, const QByteArray &expected) {
        QTest::newRow(name) << line << expected;
    };
    row("URL http", "URL=http://www.firma.cz/a/b?q=1#x", {});
    row("URL mailto", "URL=mailto:jan@firma.cz", {});
    row("URL IPv6 host and port", "URL=http://[2001:db8::1]:8080/", {});
    row("URL accented path", "URL=http://firma.cz/\xe8\x65sky", {});
    row("URL without scheme", "URL=www.firma.cz", "W:URL is not a well-formed URL: www.firma.cz@2");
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
    row("URLIP label of 64", "URLIP=" + QByteArray(64, 'a') + ".cz",
        "W:URLIP is not an IPv4/IPv6 address or host name: " + QByteArray(64, 'a') + ".cz@2");
    row("OBLAST network", "OBLAST=10.0.0.0/8", {});
    row("OBLAST address", "OBLAST=192.168.255.255", {});
    row("OBLAST octet 256", "OBLAST=10.0.0.256/8",
        "W:OBLAST has an octet above 255 or a prefix above 32: 10.0.0.256/8@2");
    row("OBLAST prefix 33", "OBLAST=10.0.0.0/33",
        "W:OBLAST has an octet above 255 or a prefix above 32: 10.0.0.0/33@2");
    row("OBLAST prefix 32", "OBLAST=10.0.0.1/32", {});
    row("OBLAST huge number", "OBLAST=99999999999999999999999",
        "W:OBLAST has an octet above 255 or a prefix above 32: 99999999999999999999999@2");
    row("OBLAST with a blank is the validation's", "OBLAST=10.0.0.0 /8", {});
    row("ICON of a PNG", "ICON=" + kPngIcon, {});
    row("ICON of a GIF", "ICON=BASE64=" + QByteArray("GIF89a\1\0\1\0\0\0").toBase64(),
        "W:ICON is not Base64 of a PNG picture@2");
    row("ICON without BASE64=", "ICON=" + kPngIcon.mid(7),
        "W:ICON is not Base64 of a PNG picture@2");
    row("ICON cut short", "ICON=" + kPngIcon.chopped(1), "W:ICON is not Base64 of a PNG picture@2");
    row("ICON not Base64", "ICON=BASE64=iVBORw0KGgo!AAAA",
        "W:ICON is not Base64 of a PNG picture@2");
    row("mojibake of r caron", "POPIS=P\xc5\x99\xc3\xadklad",
        "W:POPIS looks like UTF-8 read as Windows-1250: P\xc5\x99\xc3\xadklad@2");
    row("mojibake of a dash", "KONTAKT=a \xe2\x80\x93 b",
        "W:KONTAKT looks like UTF-8 read as Windows-1250: a \xe2\x80\x93 b@2");
    row("Czech text in the code page", "POPIS=P\xf8\xedklad \xc8\x8a", {});
    row("unknown key", "FOO=1", "I:Unknown key FOO@2");
    row("known key in lower case", "url=x", "I:Unknown key url@2");
}

void TestItemChecker::warningForValue() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    const ItemRecord record = ItemRecord::fromLines({"TYP=x", "NAZEV=y", line});
    QList<Problem> problems;
    ItemChecker(QLocale::c()).warnings(record, problems);
    QCOMPARE(described(problems), expected.isEmpty() ? Lines() : Lines{expected});
}

void TestItemChecker::warningsComeInRowOrder() {
    const ItemRecord record = ItemRecord::fromLines(
        {"X=1", "TYP=a", "URLIP=bad host", "NAZEV=n", "OBLAST=1.2.3.4/40", "IDPOLOZKY=7"});
    QList<Problem> problems;
    ItemChecker(QLocale::c()).warnings(record, problems);
    QCOMPARE(
        described(problems),
        (Lines{"I:Unknown key X@0", "W:URLIP is not an IPv4/IPv6 address or host name: bad host@2",
               "W:OBLAST has an octet above 255 or a prefix above 32: 1.2.3.4/40@4"}));
}

void TestItemChecker::errorsAreTheValidationsWithTheirRows_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<Lines>("expected");
    QTest::newRow("valid") << Lines{"TYP=x", "NAZEV=y"} << Lines{};
    QTest::newRow("no lines") << Lines{} << Lines{"E:  Vybec nic tam neni...@-1"};
    QTest::newRow("missing TYP") << Lines{"NAZEV=y"} << Lines{"E:  Chybi parametr TYP@-1"};
    QTest::newRow("duplicate then empty")
        << Lines{"TYP=", "NAZEV=a", "TYP=b"}
        << Lines{"E:  Duplicitni parametr TYP - v zaznamu muze byt jen jednou@0",
                 "E:  Parametr TYP je nulovy@0"};
    QTest::newRow("three URLs")
        << Lines{"TYP=x", "NAZEV=y", "URL=a", "URL=b", "URL="}
        << Lines{"E:  Duplicitni parametr URL - v zaznamu muze byt jen jednou@2",
                 "E:  Duplicitni parametr URL - v zaznamu muze byt jen jednou@2",
                 "E:  Duplicitni parametr URL - v zaznamu muze byt jen jednou@3",
                 "E:  Parametr URL je nulovy@4"};
    QTest::newRow("bad area after an empty one")
        << Lines{"TYP=x", "NAZEV=y", "POPIS=", "OBLAST=1 2"}
        << Lines{"E:  Parametr POPIS je nulovy@2", "E:  Spatny format oblasti: 1 2@3"};
    QTest::newRow("empty rows") << Lines{"TYP=x", "NAZEV=y", "", ""}
                                << Lines{
                                       "E:  Duplicitni parametr  - v zaznamu muze byt jen jednou@2",
                                       "E:  Parametr  je nulovy@2", "E:  Parametr  je nulovy@3"};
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
    const QDateTime morning(QDate(2005, 1, 1), QTime(9, 5, 7));
    const QDateTime evening(QDate(2024, 12, 31), QTime(23, 59, 59));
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
    const QByteArray stamp = MakeTimestamp(FixedClock(at), l);
    QVERIFY2(TimestampReader(l).canRead(stamp), stamp.constData());
}

void TestItemChecker::timestampsThatDoNotReadBack_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("words") << QByteArray("yesterday");
    QTest::newRow("seconds only") << QByteArray("1104580800");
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
    items.append("A", ItemRecord::fromLines({"TYP=x", "NAZEV=A", "IDPOLOZKY=1"}));
    items.append("B", ItemRecord::fromLines({"NAZEV=B", "IDPOLOZKY=1", "URL=bad"}));
    items.append("A", ItemRecord::fromLines({"TYP=x", "nazev=A", "IDPOLOZKY=3"}));
    QList<qsizetype> itemOf;
    const QList<Problem> problems =
        ItemChecker(QLocale::c())
            .checkCatalogue(items, {"PARSER: Line 9: Blok nema NAZEV"}, true, itemOf);
    QCOMPARE(described(problems),
             (Lines{"E:PARSER: Line 9: Blok nema NAZEV@-1",
                    "W:NAZEV \"A\" is also used by another item@1",
                    "W:IDPOLOZKY \"1\" is also used by another item@2", "E:  Chybi parametr TYP@-1",
                    "W:URL is not a well-formed URL: bad@2",
                    "W:IDPOLOZKY \"1\" is also used by another item@1", "I:Unknown key nazev@1",
                    "W:NAZEV \"A\" is also used by another item@1"}));
    QCOMPARE(itemOf, (QList<qsizetype>{-1, 0, 0, 1, 1, 1, 2, 2}));
    QCOMPARE(problems.first().line, 9);

    // Without errors, only the warnings, in the same order.
    ItemChecker(QLocale::c()).checkCatalogue(items, {}, false, itemOf);
    QCOMPARE(itemOf, (QList<qsizetype>{0, 0, 1, 1, 2, 2}));
}

void TestItemChecker::readerMessagesKeepTheirLine_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<qint64>("line");
    QTest::newRow("no colon") << QByteArray("PARSER: Line 12: No \":\", \"x\" found...") << 12ll;
    QTest::newRow("no NAZEV") << QByteArray("PARSER: Line 3: Blok nema NAZEV") << 3ll;
    QTest::newRow("other text") << QByteArray("Something else") << 0ll;
    QTest::newRow("huge number") << QByteArray("PARSER: Line 99999999999999999999999: x")
                                 << (Q_INT64_C(1) << 53);
}

void TestItemChecker::readerMessagesKeepTheirLine() {
    QFETCH(QByteArray, message);
    QFETCH(qint64, line);
    const Problem problem = ItemChecker::readerProblem(message);
    QCOMPARE(problem.line, line);
    QCOMPARE(problem.message, message);
    QCOMPARE(problem.severity, Severity::Error);
}

QTEST_GUILESS_MAIN(TestItemChecker)
#include "tst_itemchecker.moc"
