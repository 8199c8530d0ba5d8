/*
 * Checks the catalogue exporters, writeCsv and writeJson, and the JSON importer readJson. Items
 * are built from raw key=value lines in the code page and written into in-memory buffers. CSV
 * output is compared byte for byte with cells built the way the writer should build them. JSON
 * output is parsed and read back with readJson, and the result is checked by writing both
 * catalogues with WriteCatalogue and comparing those bytes. Other tests cover the inputs readJson
 * must refuse, with their error texts, and the AppError both writers throw when the device takes
 * nothing.
 */
#include "apperror.h"
#include "catalogueexport.h"
#include "cataloguewriter.h"
#include "codepage.h"
#include "failingdevice.h"
#include "itemlist.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Builds an ItemList with one record per list of lines, naming each item by the value of its NAZEV
// key.
ItemList makeItems(const QList<QList<QByteArray>> &records) {
    ItemList items;
    for (const QList<QByteArray> &lines : records) {
        const ItemRecord record = ItemRecord::fromLines(lines);
        items.append(record.valueOfKey("NAZEV"), record);
    }
    return items;
}

// Two items: a repeated ICON key, a key of its own, letters of the code page (0xE1 a-acute, 0x9A
// s-caron, 0xF8 r-caron), quotes, a comma and a line break inside values.
ItemList fixture() {
    return makeItems({
        {"NAZEV=Tisk\xe1rna \"A\"", "TYP=1", "ICON=BASE64=AAAA", "X-OWN=a,b", "ICON=BASE64=BBBB"},
        {"TYP=2", "POPIS=\x9a\xed\xf8ka\r\nnext", "NAZEV=Mail"},
    });
}

// Runs one exporter into an in-memory buffer and returns all it wrote, so a test can compare whole
// outputs; the function pointer lets writeCsv and writeJson share it.
QByteArray written(void (*write)(QIODevice &, const ItemList &), const ItemList &items) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(buffer, items);
    return buffer.data();
}

// Writes items in the catalogue's own format; the round trips compare these bytes instead of the
// lists, so every line, its order and every repeat must survive.
QByteArray catalogueBytes(const ItemList &items) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteCatalogue(buffer, items);
    return buffer.data();
}

} // namespace

class TestCatalogueExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void csvHeaderKnownKeysThenOthersInFirstSeenOrder() {
        // The first item's ZZZ comes before the second item's AAA, and the second ZZZ adds no
        // column; "=odd" has an empty key, which still gets its own, last, column.
        const ItemList items = makeItems({{"ZZZ=1", "NAZEV=a"}, {"AAA=2", "ZZZ=3", "=odd"}});
        QCOMPARE(CatalogueExport::csvColumns(items),
                 (QList<QByteArray>{"TYP", "NAZEV", "POPIS", "URL", "URLIP", "URLINET", "OBLAST",
                                    "TIMESTAMP", "ICON", "KONTAKT", "PRIVATNI", "IDPOLOZKY", "ZZZ",
                                    "AAA", ""}));
    }

    void csvRowsQuoteAndJoinRepeatedValues() {
        const QByteArray csv = written(CatalogueExport::writeCsv, fixture());
        const QByteArray header = "TYP,NAZEV,POPIS,URL,URLIP,URLINET,OBLAST,TIMESTAMP,ICON,"
                                  "KONTAKT,PRIVATNI,IDPOLOZKY,X-OWN\r\n";
        // Cells are the UTF-8 of the code-page text with quotes doubled; the two ICON values are
        // joined by a bare LF inside one quoted cell, absent keys leave empty cells, and the
        // unknown X-OWN column comes last.
        const QByteArray first = "1,\"Tisk\xc3\xa1rna \"\"A\"\"\",,,,,,,"
                                 "\"BASE64=AAAA\nBASE64=BBBB\",,,,\"a,b\"\r\n";
        // Cells follow the header, not the record, so NAZEV lands second though the record ends
        // with it; the CR LF inside POPIS stays raw within the quotes, and the ten commas after it
        // are the nine remaining known columns plus X-OWN.
        const QByteArray second = "2,Mail,\"\xc5\xa1\xc3\xad\xc5\x99ka\r\nnext\",,,,,,,,,,\r\n";
        QCOMPARE(csv, header + first + second);
    }

    // Each byte of the code page reaches the cell as its character in UTF-8; a cell is quoted
    // when it holds a comma, a quote, CR or LF, or joins several values.
    void csvCellsOfEveryByte_data() {
        QTest::addColumn<QList<QByteArray>>("values");
        QTest::addColumn<bool>("quoted");
        // every holds all 256 byte values, NUL included; plain drops only the four bytes that
        // force quoting.
        QByteArray every;
        QByteArray plain;
        for (int b = 0; b < 256; ++b) {
            every.append(char(b));
            if (b != ',' && b != '"' && b != '\r' && b != '\n')
                plain.append(char(b));
        }
        QTest::newRow("every byte") << QList<QByteArray>{every} << true;
        QTest::newRow("every byte but the quoting ones") << QList<QByteArray>{plain} << false;
        // addRow names each of these rows by the byte's hex code.
        for (const char special : {',', '"', '\r', '\n'})
            QTest::addRow("only 0x%02x", special)
                << QList<QByteArray>{QByteArray(1, special)} << true;
        // Two values of one key are joined with LF, which forces quotes even though neither value
        // needs them alone.
        QTest::newRow("repeated key") << QList<QByteArray>{plain, plain} << true;
        // An empty value still creates the X column but leaves its cell empty and unquoted.
        QTest::newRow("empty value") << QList<QByteArray>{QByteArray()} << false;
    }
    void csvCellsOfEveryByte() {
        QFETCH(QList<QByteArray>, values);
        QFETCH(bool, quoted);
        QList<QByteArray> lines{"NAZEV=n"};
        for (const QByteArray &value : values)
            lines.append("X=" + value);
        const QByteArray csv = written(CatalogueExport::writeCsv, makeItems({lines}));
        // The expected cell: repeats joined with LF, decoded from the code page, re-encoded as
        // UTF-8, and only when quoted wrapped in quotes with inner quotes doubled.
        QByteArray cell = CodePage::toUnicode(values.join('\n')).toUtf8();
        if (quoted)
            cell = '"' + cell.replace("\"", "\"\"") + '"';
        const QByteArray header = "TYP,NAZEV,POPIS,URL,URLIP,URLINET,OBLAST,TIMESTAMP,ICON,KONTAKT,"
                                  "PRIVATNI,IDPOLOZKY,X\r\n";
        // The row opens with the empty TYP cell; the eleven commas after n are the ten empty known
        // columns from POPIS to IDPOLOZKY plus the separator before X.
        QCOMPARE(csv, header + ",n" + QByteArray(11, ',') + cell + "\r\n");
    }

    void jsonKeepsOrderRepeatedKeysAndNamesItsDecoding() {
        const QByteArray json = written(CatalogueExport::writeJson, fixture());
        QJsonParseError error{};
        const QJsonObject root = QJsonDocument::fromJson(json, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The root names the code page the values were decoded from; each item is an array of
        // [key, value] pairs in the record's order.
        QCOMPARE(root.value(u"decoding").toString(), QStringLiteral("windows-1250"));
        const QJsonArray items = root.value(u"items").toArray();
        QCOMPARE(items.size(), 2);
        const QJsonArray first = items.at(0).toArray();
        // Five pairs for five lines: the repeated ICON stays two separate pairs, at positions 2
        // and 4, instead of being joined as in CSV.
        QCOMPARE(first.size(), 5);
        QCOMPARE(first.at(0).toArray(),
                 (QJsonArray{QStringLiteral("NAZEV"), QStringLiteral("Tiskárna \"A\"")}));
        QCOMPARE(first.at(2).toArray(),
                 (QJsonArray{QStringLiteral("ICON"), QStringLiteral("BASE64=AAAA")}));
        QCOMPARE(first.at(4).toArray(),
                 (QJsonArray{QStringLiteral("ICON"), QStringLiteral("BASE64=BBBB")}));
        // The second pair of the second item is POPIS, with its CR LF kept inside the string.
        QCOMPARE(items.at(1).toArray().at(1).toArray().at(1).toString(),
                 QStringLiteral("šířka\r\nnext"));
    }

    void emptyCatalogue() {
        // Exact bytes of an export without items; reading it back succeeds, shown by the empty
        // error string, and gives no items.
        QCOMPARE(written(CatalogueExport::writeJson, ItemList()),
                 QByteArray("{\"decoding\":\"windows-1250\",\"items\":[\n]}\n"));
        ItemList back;
        QCOMPARE(CatalogueExport::readJson(written(CatalogueExport::writeJson, ItemList()), back),
                 QString());
        QCOMPARE(back.count(), 0);
    }

    void jsonRoundTripOverRandomCatalogues() {
        // Every byte value, "=" and ":" at any place, lines without "=", empty lines, long lines,
        // line breaks and trailing backslashes: the writer's bytes come back exactly.
        QRandomGenerator rng(1215);
        // The fixed seed makes the 300 rounds the same on every run, so a failure can be replayed;
        // the alphabet holds bytes that look like structure: separators, a backslash, blanks, line
        // breaks, a tab, a quote and NUL.
        const QByteArray alphabet = QByteArray("=:\\ \r\n\tAZaz09\"") + QByteArray(1, '\0');
        for (int round = 0; round < 300; ++round) {
            ItemList items;
            const int itemCount = rng.bounded(6);
            for (int i = 0; i < itemCount; ++i) {
                ItemRecord record;
                const int lineCount = rng.bounded(7);
                for (int l = 0; l < lineCount; ++l) {
                    QByteArray line;
                    // One line in four is up to 199 bytes long, the others under 12; each
                    // character comes half the time from the alphabet and otherwise is any byte.
                    const int length = rng.bounded(4) == 0 ? rng.bounded(200) : rng.bounded(12);
                    for (int c = 0; c < length; ++c)
                        line.append(rng.bounded(2) == 0 ? alphabet.at(rng.bounded(alphabet.size()))
                                                        : char(rng.bounded(256)));
                    record.append(line);
                }
                // Every item gets the name "n" whatever its lines; readJson names items by NAZEV,
                // so names are left out of the comparison.
                items.append("n", record);
            }
            const QByteArray json = written(CatalogueExport::writeJson, items);
            ItemList back;
            QCOMPARE(CatalogueExport::readJson(json, back), QString());
            // Written in the catalogue format, the items read back must give the same bytes as the
            // items written.
            QCOMPARE(catalogueBytes(back), catalogueBytes(items));
        }
    }

    void valuesLargerThanTheBuffers() {
        // Over three megabytes: many slices of escaping and several buffers' worth, with quotes,
        // control characters and letters of the code page at every place.
        QRandomGenerator rng(77);
        // Each byte is one of the quote, 0x01, 0xE1 or the backslash with a chance of one in
        // fifty; otherwise it cycles through a to z.
        QByteArray value;
        for (int i = 0; i < 3'300'000; ++i)
            value.append(rng.bounded(50) == 0 ? "\"\x01\xe1\\"[rng.bounded(4)]
                                              : char('a' + i % 26));
        // The second item has only a TYP, so its CSV row has empty NAZEV and POPIS cells.
        const ItemList items = makeItems({{"NAZEV=big", "POPIS=" + value}, {"TYP=" + value}});

        ItemList back;
        QCOMPARE(CatalogueExport::readJson(written(CatalogueExport::writeJson, items), back),
                 QString());
        // QVERIFY rather than QCOMPARE, so a failure does not print megabytes of values.
        QVERIFY(catalogueBytes(back) == catalogueBytes(items));

        QByteArray cell = CodePage::toUnicode(value).toUtf8();
        cell.replace("\"", "\"\"");
        const QByteArray csv = written(CatalogueExport::writeCsv, items);
        // Both cells are quoted because the value holds quotes; the first row opens with the empty
        // TYP cell and ends with nine empty columns, URL to IDPOLOZKY; the second has eleven empty
        // columns after TYP.
        const QByteArray expected =
            "TYP,NAZEV,POPIS,URL,URLIP,URLINET,OBLAST,TIMESTAMP,ICON,KONTAKT,PRIVATNI,IDPOLOZKY\r\n"
            ",big,\"" +
            cell + "\"" + QByteArray(9, ',') + "\r\n\"" + cell + "\"" + QByteArray(11, ',') +
            "\r\n";
        QVERIFY(csv == expected);
    }

    void readJsonNamesItemsByNazev() {
        ItemList back;
        QCOMPARE(CatalogueExport::readJson(written(CatalogueExport::writeJson, fixture()), back),
                 QString());
        // Names come back as the NAZEV values in code-page bytes, 0xE1 included, not as the UTF-8
        // of the JSON.
        QCOMPARE(back.name(0), QByteArray("Tisk\xe1rna \"A\""));
        QCOMPARE(back.name(1), QByteArray("Mail"));
    }

    void readJsonRefusesWhatItCannotWriteBack_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::newRow("not json") << QByteArray("{\"items\":[") << QStringLiteral("not JSON");
        QTest::newRow("an array at the top")
            << QByteArray("[]") << QStringLiteral("not an export of a catalogue");
        QTest::newRow("another decoding") << QByteArray("{\"decoding\":\"utf-8\",\"items\":[]}")
                                          << QStringLiteral("not an export of a catalogue");
        // These rows have no decoding key and still reach the item checks, so a missing decoding
        // and an empty item are both accepted; items and lines are counted from 1.
        QTest::newRow("item not an array")
            << QByteArray("{\"items\":[[],{}]}") << QStringLiteral("item 2: not an array");
        QTest::newRow("three strings") << QByteArray("{\"items\":[[[\"a\",\"b\",\"c\"]]]}")
                                       << QStringLiteral("item 1: line 1 is not [key, value]");
        QTest::newRow("a number") << QByteArray("{\"items\":[[[\"a\",1]]]}")
                                  << QStringLiteral("item 1: line 1 is not [key, value]");
        QTest::newRow("not in the code page")
            << QByteArray(
                   "{\"items\":[[[\"NAZEV\",\"x\"],[\"URL\",\"\xe2\x82\xac\xe4\xb8\xad\"]]]}")
            << QStringLiteral("item 1: line 2 has a character that windows-1250 cannot hold");
        // A key holding "=" is refused, since it could not be written back as a key=value line.
        QTest::newRow("key with =") << QByteArray("{\"items\":[[[\"A=B\",\"c\"]]]}")
                                    << QStringLiteral("item 1: line 1 has a key holding \"=\"");
    }
    void readJsonRefusesWhatItCannotWriteBack() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        ItemList items;
        const QString wrong = CatalogueExport::readJson(json, items);
        // Only the start of the message is fixed, and the whole text is printed on failure.
        QVERIFY2(wrong.startsWith(error), qPrintable(wrong));
    }

    void failedWriteThrows() {
        // A device that takes nothing, as a full disk.
        FailingDevice device;
        // With a write limit of 0 every write fails, as on a full disk, and each writer must throw
        // AppError.
        device.setWriteLimit(0);
        QVERIFY(device.open(QIODevice::WriteOnly));
        QVERIFY_THROWS_EXCEPTION(AppError, CatalogueExport::writeCsv(device, fixture()));
        QVERIFY_THROWS_EXCEPTION(AppError, CatalogueExport::writeJson(device, fixture()));
    }
};

QTEST_GUILESS_MAIN(TestCatalogueExport)
#include "tst_catalogueexport.moc"
