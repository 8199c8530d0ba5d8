/*
 * Tests Cli::ProblemsOutput, which reports the problems of an ItemList and of the reader's Faults.
 * Each test builds items from raw record lines, and sometimes Faults, then checks one of three
 * outputs: the JSON lines that writeJson() passes to its callback and its returned flag, the
 * per-item warningLines(), or catalogueLines(). Keys such as TYP, NAZEV, URL and URLIP stand as
 * the validation expects them.
 */
#include "itemlist.h"
#include "problemsoutput.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using Lines = QList<QByteArray>;

namespace {

// Mail has the unknown key X and a URL of "mail", which gives a bad-url warning. Ok has no
// problems. The third entry lacks TYP, an error, and has URLIP "a b", a bad-host warning;
// everyProblemAsJson relies on exactly these.
ItemList catalogue() {
    ItemList items;
    items.append("Mail", ItemRecord::fromLines({"TYP=x", "NAZEV=Mail", "URL=mail", "X=1"}));
    items.append("Ok", ItemRecord::fromLines({"TYP=x", "NAZEV=Ok"}));
    items.append("\x8a"
                 "kola",
                 ItemRecord::fromLines({"NAZEV=\x8a"
                                        "kola",
                                        "URLIP=a b"}));
    return items;
}

// Every line writeJson() hands on.
QList<QByteArray> jsonLines(const Cli::ProblemsOutput &output, const QString &file) {
    QList<QByteArray> lines;
    // The view does not own its bytes, so each line is copied before the callback returns.
    output.writeJson(file, [&lines](QByteArrayView line) { lines.append(line.toByteArray()); });
    return lines;
}

} // namespace

class TestProblemsOutput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixes the default locale so that locale-dependent formatting cannot differ from host to
    // host.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Every duplicate key of an item is a line of its own, n(n-1)/2 for n lines of one key, in
    // the validation's order; the other lines keep their place.
    void everyDuplicatePairIsWritten_data() {
        QTest::addColumn<int>("same");
        QTest::newRow("one line") << 1;
        QTest::newRow("two lines") << 2;
        QTest::newRow("five lines") << 5;
        QTest::newRow("300 lines") << 300;
    }
    // The record is TYP at row 0, NAZEV at row 1, then POPIS at rows 2 to 1+same, then an empty
    // KONTAKT at row 2+same.
    void everyDuplicatePairIsWritten() {
        QFETCH(int, same);
        QList<QByteArray> record{"TYP=x", "NAZEV=A"};
        for (int i = 0; i < same; ++i)
            record << "POPIS=" + QByteArray::number(i);
        record << "KONTAKT=";
        ItemList items;
        items.append("A", ItemRecord::fromLines(record));
        const Cli::ProblemsOutput output(items, {});
        Lines expected;
        const QByteArray head = "{\"file\":\"f\",\"item\":0,\"name\":\"A\",\"kind\":";
        // Each POPIS at row 2+i gets one line for every later POPIS, and every such line carries
        // the earlier row. For same=5 that is 4+3+2+1 = 10 lines at rows 2, 2, 2, 2, 3, 3, 3, 4,
        // 4, 5; for 300 it is 44850 lines.
        for (int i = 0; i < same; ++i) {
            for (int later = same - 1 - i; later > 0; --later) {
                expected
                    << head + "\"duplicate-key\",\"key\":\"POPIS\",\"line\":null,\"row\":" +
                           QByteArray::number(2 + i) +
                           ",\"severity\":\"error\",\"message\":\"Duplicitni parametr POPIS - v "
                           "zaznamu muze byt jen jednou\"}";
            }
        }
        // With same=1 there are no duplicate lines, so only this line is expected.
        expected << head + "\"empty-value\",\"key\":\"KONTAKT\",\"line\":null,\"row\":" +
                        QByteArray::number(2 + same) +
                        ",\"severity\":\"error\",\"message\":\"Parametr KONTAKT je nulovy\"}";
        QCOMPARE(jsonLines(output, u"f"_qs), expected);
    }

    // Index 2 is asked for before 0, and 0 is asked for twice with the same result, so asking for
    // warnings must not use them up.
    void warningLinesFollowEachItem() {
        const ItemList items = catalogue();
        const Cli::ProblemsOutput output(items, {});
        // The errors of the item are the validation's own lines: not repeated here. Items may
        // be asked for in any order.
        QCOMPARE(output.warningLines(2),
                 Lines{"  Warning: URLIP is not an IPv4/IPv6 address or host name: a b"});
        // The missing TYP of item 2 is an error, so it does not appear among these warning lines.
        QCOMPARE(output.warningLines(0), Lines{"  Warning: URL is not a well-formed URL: mail"});
        QCOMPARE(output.warningLines(1), Lines{});
        QCOMPARE(output.warningLines(0), Lines{"  Warning: URL is not a well-formed URL: mail"});
    }

    // Whether the JSON held an error: from the reader, or from an item's validation, wherever
    // in the catalogue it comes.
    void errorsAmongTheJson_data() {
        QTest::addColumn<QList<QList<QByteArray>>>("records");
        QTest::addColumn<bool>("readerFault");
        QTest::addColumn<bool>("errors");
        const QList<QByteArray> good{"TYP=x", "NAZEV=A", "URL=a"};
        const QList<QByteArray> bad{"NAZEV=B"};
        QTest::newRow("only warnings") << QList<QList<QByteArray>>{good, good} << false << false;
        QTest::newRow("the reader's") << QList<QList<QByteArray>>{good} << true << true;
        QTest::newRow("the first item's") << QList<QList<QByteArray>>{bad, good} << false << true;
        QTest::newRow("the last item's") << QList<QList<QByteArray>>{good, bad} << false << true;
        QTest::newRow("no items") << QList<QList<QByteArray>>{} << false << false;
    }
    // writeJson() returns whether any error was written. A record with only NAZEV lacks TYP, and a
    // reader Fault of kind NoName counts as an error.
    void errorsAmongTheJson() {
        QFETCH(QList<QList<QByteArray>>, records);
        QFETCH(bool, readerFault);
        QFETCH(bool, errors);
        ItemList items;
        for (const QList<QByteArray> &lines : records)
            items.append("A", ItemRecord::fromLines(lines));
        // The Fault's item is left at its default; only its kind and line are set.
        Fault unnamed;
        unnamed.kind = Fault::Kind::NoName;
        unnamed.line = 2;
        const Cli::ProblemsOutput output(items,
                                         readerFault ? QList<Fault>{unnamed} : QList<Fault>());
        // The callback drops every line, so only the returned flag is compared.
        QCOMPARE(output.writeJson(u"f"_qs, [](QByteArrayView) {}), errors);
    }

    // A reader's problem names the entry it made, when there is one; the warnings of the items
    // still follow each item.
    void readerProblemNamesItsItem_data() {
        // Item 1 names Ok. Both -1 and 3 lie outside the three entries of catalogue(), so both
        // must give a null item and a null name.
        QTest::addColumn<qsizetype>("item");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("an entry") << qsizetype(1) << QByteArray("\"item\":1,\"name\":\"Ok\",");
        QTest::newRow("none") << qsizetype(-1) << QByteArray("\"item\":null,\"name\":null,");
        QTest::newRow("past the end") << qsizetype(3) << QByteArray("\"item\":null,\"name\":null,");
    }
    void readerProblemNamesItsItem() {
        QFETCH(qsizetype, item);
        QFETCH(QByteArray, json);
        const ItemList items = catalogue();
        Fault unnamed;
        unnamed.kind = Fault::Kind::NoName;
        unnamed.line = 5;
        unnamed.item = item;
        Cli::ProblemsOutput output(items, {unnamed});
        const QList<QByteArray> lines = jsonLines(output, u"f"_qs);
        // On failure, QVERIFY2 prints the whole line.
        QVERIFY2(lines.first().startsWith("{\"file\":\"f\"," + json), lines.first().constData());
        QVERIFY(lines.first().contains("\"kind\":\"no-name\""));
        // A reader Fault leaves the catalogue note and the item warnings unchanged.
        QCOMPARE(output.catalogueLines(), Lines{"Note: Key X is not a known key (1 item)"});
        QCOMPARE(output.warningLines(0), Lines{"  Warning: URL is not a well-formed URL: mail"});
    }

    void catalogueNotesComeOnce() {
        const ItemList items = catalogue();
        const Cli::ProblemsOutput output(items, {});
        // X occurs only in Mail, so there is one note, counting 1 item.
        QCOMPARE(output.catalogueLines(), Lines{"Note: Key X is not a known key (1 item)"});
    }

    // The file name holds a non-ASCII letter and quotes, and the Fault value holds a backslash and
    // a quote, so the output must escape both for every line to parse as one JSON object.
    void everyProblemAsJson() {
        const ItemList items = catalogue();
        Fault stop;
        stop.kind = Fault::Kind::NoColon;
        stop.line = 4;
        stop.value = "a\\\"b";
        const Cli::ProblemsOutput output(items, {stop});
        QStringList got;
        for (const QByteArray &line : jsonLines(output, u"dir/\u00e9\"x\".deu"_qs)) {
            // Each problem has to stay on a single line.
            QVERIFY(!line.contains('\n'));
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            QVERIFY2(doc.isObject(), line.constData());
            const QJsonObject o = doc.object();
            QCOMPARE(o.value(u"file"_qs).toString(), u"dir/\u00e9\"x\".deu"_qs);
            // The nine keys are file, item, name, kind, key, line, row, severity and message.
            QCOMPARE(o.keys().size(), 9);
            // Each object is flattened into "|"-joined fields, with JSON nulls written as the text
            // null.
            got << QStringList{o.value(u"item"_qs).isNull()
                                   ? u"null"_qs
                                   : QString::number(o.value(u"item"_qs).toInt()),
                               o.value(u"name"_qs).toString(),
                               o.value(u"kind"_qs).toString(),
                               o.value(u"key"_qs).isNull() ? u"null"_qs
                                                           : o.value(u"key"_qs).toString(),
                               o.value(u"line"_qs).isNull()
                                   ? u"null"_qs
                                   : QString::number(o.value(u"line"_qs).toInt()),
                               o.value(u"row"_qs).isNull()
                                   ? u"null"_qs
                                   : QString::number(o.value(u"row"_qs).toInt()),
                               o.value(u"severity"_qs).toString(),
                               o.value(u"message"_qs).toString()}
                       .join(u'|');
        }
        // Reader faults come first, then catalogue notes, then each item's problems in item order;
        // Ok adds nothing. Item problems have a null line, and row is the index within the record:
        // URL is Mail's third line, row 2. The missing TYP has no row.
        QCOMPARE(
            got,
            (QStringList{
                u"null||no-colon|null|4|null|error|PARSER: Line 4: No \":\", \"a\\\"b\" found..."_qs,
                u"null||unknown-key|X|null|null|information|Key X is not a known key (1 item)"_qs,
                u"0|Mail|bad-url|URL|null|2|warning|URL is not a well-formed URL: mail"_qs,
                u"2|\u0160kola|missing-key|TYP|null|null|error|Chybi parametr TYP"_qs,
                u"2|\u0160kola|bad-host|URLIP|null|1|warning|URLIP is not an IPv4/IPv6 address or host name: a b"_qs,
            }));
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestProblemsOutput)
#include "tst_problemsoutput.moc"
