/*
 * Tests ValidateGrid, which checks the key=value rows of one item and reports faults in several
 * forms: log lines into a MessageLog from raw lines or from an ItemRecord, Fault records into a
 * list, text into a ValidationLines sink, and counted runs from ValidateGridRuns. The validateGrid
 * table fixes the text and order of messages, and the slot checks that every form agrees with it.
 * faultRecords and duplicateKeys pin the kind, key, row and value of each Fault, for short items
 * and for items long enough to have their duplicate keys counted. duplicatePairsAreCounted checks
 * run counts against n(n-1)/2 pairs and that repeated log lines share storage. checkArea covers
 * the bytes that CheckArea accepts.
 */
#include "itemrecord.h"
#include "messagelog.h"
#include "validation.h"

#include <QTest>

using Lines = QList<QByteArray>;

class TestValidation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void validateGrid_data();
    void validateGrid();
    void validateGridKeepsEarlierLines();
    void faultRecords_data();
    void faultRecords();
    void duplicateKeys_data();
    void duplicateKeys();
    void duplicatePairsAreCounted_data();
    void duplicatePairsAreCounted();
    void checkArea_data();
    void checkArea();
};

void TestValidation::validateGrid_data() {
    QTest::addColumn<Lines>("rows");
    QTest::addColumn<Lines>("messages");
    QTest::addColumn<bool>("ok");

    // Every expected message starts with two blanks; the lambdas build the texts with the key or
    // value spliced in.
    const QByteArray ok = "  Check OK";
    auto missing = [](const char *key) { return QByteArray("  Chybi parametr ") + key; };
    auto duplicate = [](const char *key) {
        return QByteArray("  Duplicitni parametr ") + key + " - v zaznamu muze byt jen jednou";
    };
    auto empty = [](const char *key) { return QByteArray("  Parametr ") + key + " je nulovy"; };
    auto badArea = [](const char *value) {
        return QByteArray("  Spatny format oblasti: ") + value;
    };

    // With no rows there is one message and no "Check OK" line.
    QTest::newRow("no rows") << Lines{} << Lines{"  Vybec nic tam neni..."} << false;
    QTest::newRow("TYP and NAZEV") << Lines{"TYP=x", "NAZEV=y"} << Lines{ok} << true;
    // Only the first '=' splits a row, so values such as "a=b: c" and a URL with '=' pass
    // unchecked.
    QTest::newRow("a full item") << Lines{"TYP=Server",
                                          "NAZEV=Mail",
                                          "POPIS=a=b: c",
                                          "URL=http://mail/?q=1",
                                          "OBLAST=10.0.0.0/8",
                                          "TIMESTAMP=1104580800 12:00:00 1.1.2005"}
                                 << Lines{ok} << true;

    // Required keys: looked up ignoring case, reported NAZEV first.
    QTest::newRow("no TYP") << Lines{"NAZEV=y"} << Lines{missing("TYP")} << false;
    // Missing keys are reported NAZEV before TYP, whatever the order of the rows.
    QTest::newRow("neither required key")
        << Lines{"POPIS=p"} << Lines{missing("NAZEV"), missing("TYP")} << false;
    QTest::newRow("required keys in lower case") << Lines{"typ=x", "nazev=y"} << Lines{ok} << true;
    // Keys are not trimmed, so "NAZEV " does not count as NAZEV and is not itself reported.
    QTest::newRow("required key with a blank")
        << Lines{"TYP=x", "NAZEV =y"} << Lines{missing("NAZEV")} << false;

    // Duplicates: exact comparison, every pair, ICON alone may repeat.
    QTest::newRow("TYP and typ differ") << Lines{"TYP=x", "typ=z", "NAZEV=y"} << Lines{ok} << true;
    QTest::newRow("two ICON") << Lines{"TYP=x", "NAZEV=y", "ICON=BASE64=AA", "ICON=BASE64=BB"}
                              << Lines{ok} << true;
    // Only the exact key ICON may repeat; lower-case icon is reported.
    QTest::newRow("two icon") << Lines{"TYP=x", "NAZEV=y", "icon=a", "icon=b"}
                              << Lines{duplicate("icon")} << false;
    // Three rows give three pairs, (0,2), (0,4) and (2,4), so three messages.
    QTest::newRow("three URL, every pair")
        << Lines{"URL=a", "TYP=x", "URL=b", "NAZEV=y", "URL=c"}
        << Lines{duplicate("URL"), duplicate("URL"), duplicate("URL")} << false;
    QTest::newRow("two NAZEV") << Lines{"NAZEV=a", "TYP=x", "NAZEV=b"} << Lines{duplicate("NAZEV")}
                               << false;

    // Values: empty ones, and the area test for the key exactly OBLAST.
    QTest::newRow("area well formed")
        << Lines{"TYP=x", "NAZEV=y", "OBLAST=10.0.0.0/8"} << Lines{ok} << true;
    QTest::newRow("area with a blank") << Lines{"TYP=x", "NAZEV=y", "OBLAST=10.0.0.0 /8"}
                                       << Lines{badArea("10.0.0.0 /8")} << false;
    // The area test sees the whole value after the first '=', and '=' is not an allowed byte.
    QTest::newRow("area value holds =")
        << Lines{"TYP=x", "NAZEV=y", "OBLAST=10/8=1"} << Lines{badArea("10/8=1")} << false;
    QTest::newRow("oblast is not OBLAST")
        << Lines{"TYP=x", "NAZEV=y", "oblast=abc"} << Lines{ok} << true;
    // An empty OBLAST is reported once, as empty; CheckArea itself accepts an empty value.
    QTest::newRow("empty area is only empty")
        << Lines{"TYP=x", "NAZEV=y", "OBLAST="} << Lines{empty("OBLAST")} << false;
    // Item-wide missing-key messages come before any per-row message.
    QTest::newRow("bad area after a missing key")
        << Lines{"NAZEV=y", "OBLAST=x"} << Lines{missing("TYP"), badArea("x")} << false;
    QTest::newRow("empty value") << Lines{"TYP=x", "NAZEV="} << Lines{empty("NAZEV")} << false;
    // An empty row, "=" and a row without '=' all yield an empty key and value.
    QTest::newRow("empty row") << Lines{"TYP=x", "NAZEV=y", ""} << Lines{empty("")} << false;
    QTest::newRow("row =") << Lines{"TYP=x", "NAZEV=y", "="} << Lines{empty("")} << false;
    QTest::newRow("row without =")
        << Lines{"TYP=x", "NAZEV=y", "garbage"} << Lines{empty("")} << false;

    // Order: per row its duplicates with later rows, then its value.
    QTest::newRow("two empty rows")
        << Lines{"TYP=x", "NAZEV=y", "", ""} << Lines{duplicate(""), empty(""), empty("")} << false;
    QTest::newRow("duplicate before empty value")
        << Lines{"TYP=", "NAZEV=a", "TYP=b"} << Lines{duplicate("TYP"), empty("TYP")} << false;
    // Row 2 reports its duplicate with row 3 and then its own bad area; row 3 then reports its bad
    // area.
    QTest::newRow("two bad areas")
        << Lines{"TYP=x", "NAZEV=y", "OBLAST=a", "OBLAST=b"}
        << Lines{duplicate("OBLAST"), badArea("a"), badArea("b")} << false;
    // Traced: NAZEV and TYP are missing; row 0 pairs with row 2 and is empty; row 1 pairs with row
    // 3 and fails the area test; row 2 adds nothing; row 3 is empty.
    QTest::newRow("all kinds in order")
        << Lines{"URL=", "OBLAST=1 2", "URL=u", "OBLAST="}
        << Lines{missing("NAZEV"),    missing("TYP"), duplicate("URL"), empty("URL"),
                 duplicate("OBLAST"), badArea("1 2"), empty("OBLAST")}
        << false;
}

void TestValidation::validateGrid() {
    QFETCH(Lines, rows);
    QFETCH(Lines, messages);
    QFETCH(bool, ok);

    MessageLog gridLog;
    QCOMPARE(ValidateGrid(rows, gridLog), ok);
    QCOMPARE(gridLog.lines(), messages);

    MessageLog recordLog;
    QCOMPARE(ValidateGrid(ItemRecord::fromLines(rows), recordLog), ok);
    QCOMPARE(recordLog.lines(), messages);

    // The log keeps a record of each fault line; the dry run gives the same records.
    Lines fromRecords;
    for (const Fault &fault : recordLog.faults())
        fromRecords << fault.logLine();
    // A successful run logs "Check OK" but records no fault.
    QCOMPARE(fromRecords, ok ? Lines{} : messages);
    QList<Fault> faults;
    QCOMPARE(ValidateGrid(ItemRecord::fromLines(rows), faults), ok);
    QCOMPARE(faults, recordLog.faults());

    // The same faults with each row's alike duplicate keys as one counted record.
    QList<Fault> runs;
    // A run stands for `count` identical pair faults whose own count is 0; a run with a count
    // below 1 would lose faults, hence the check.
    QCOMPARE(ValidateGridRuns(ItemRecord::fromLines(rows), runs), ok);
    QList<Fault> listed;
    for (Fault run : std::as_const(runs)) {
        qint64 n = 1;
        if (run.kind == Fault::Kind::DuplicateKey) {
            n = run.count;
            run.count = 0;
        }
        QVERIFY(n >= 1);
        for (qint64 k = 0; k < n; ++k)
            listed << run;
    }
    QCOMPARE(listed, faults);

    // Lines handed on as they are found: the same words, and nothing left over from the lines
    // before (the words of every line share one buffer, also across calls).
    struct Collected : ValidationLines {
        Lines lines;
        // The text is copied because the view points into a buffer that the next line overwrites.
        void line(QByteArrayView text) override { lines << text.toByteArray(); }
    };
    // Two passes, so the second call starts with a buffer already filled by the first.
    for (int pass = 0; pass < 2; ++pass) {
        Collected collected;
        QCOMPARE(ValidateGrid(ItemRecord::fromLines(rows), collected), ok);
        QCOMPARE(collected.lines, messages);
    }
}

namespace {

// "kind key@row=value" for each record.
Lines recordsOf(const QList<Fault> &faults) {
    Lines out;
    for (const Fault &f : faults) {
        // "?" stays for any kind not listed in the switch.
        const char *kind = "?";
        switch (f.kind) {
        case Fault::Kind::NoRows:
            kind = "NoRows";
            break;
        case Fault::Kind::MissingKey:
            kind = "MissingKey";
            break;
        case Fault::Kind::DuplicateKey:
            kind = "DuplicateKey";
            break;
        case Fault::Kind::EmptyValue:
            kind = "EmptyValue";
            break;
        case Fault::Kind::BadArea:
            kind = "BadArea";
            break;
        default:
            break;
        }
        // The parentheses make " " + f.key a QByteArray first, since adding two const char
        // pointers does not compile.
        out << kind + (" " + f.key) + '@' + QByteArray::number(f.row) + '=' + f.value;
    }
    return out;
}

} // namespace

void TestValidation::faultRecords_data() {
    QTest::addColumn<Lines>("rows");
    QTest::addColumn<Lines>("records");
    // Item-wide faults carry row -1 and an empty key.
    QTest::newRow("no rows") << Lines{} << Lines{"NoRows @-1="};
    QTest::newRow("valid") << Lines{"TYP=x", "NAZEV=y"} << Lines{};
    // Only BadArea carries the value; lower-case "oblast=x y" is not area-tested, and each
    // duplicate names its earlier row.
    QTest::newRow("all kinds") << Lines{"URL=", "OBLAST=1 2", "URL=u", "OBLAST=", "oblast=x y"}
                               << Lines{"MissingKey NAZEV@-1=",   "MissingKey TYP@-1=",
                                        "DuplicateKey URL@0=",    "EmptyValue URL@0=",
                                        "DuplicateKey OBLAST@1=", "BadArea OBLAST@1=1 2",
                                        "EmptyValue OBLAST@3="};
    // Pairs (2,3), (2,4) and (3,4) give records at rows 2, 2 and 3.
    QTest::newRow("pairs name the earlier row")
        << Lines{"TYP=x", "NAZEV=y", "URL=a", "URL=b", "URL=c"}
        << Lines{"DuplicateKey URL@2=", "DuplicateKey URL@2=", "DuplicateKey URL@3="};
    // "=v" and "" both have an empty key, so they pair at row 2, but only "" has an empty value.
    QTest::newRow("empty key") << Lines{"TYP=x", "NAZEV=y", "=v", ""}
                               << Lines{"DuplicateKey @2=", "EmptyValue @3="};

    // An item of many rows has its duplicates counted instead of compared pairwise: the same
    // records, in the same order.
    Lines large{"TYP=x", "NAZEV=y"};
    for (int i = 0; i < 100; ++i)
        large << "K" + QByteArray::number(i) + "=v";
    large << "URL=a"
          << "URL=b"
          << "URL=c"
          << "ICON=1"
          << "ICON=2"
          << "=v"
          << ""
          << "url=d"
          << "K5=w";
    // Rows: K5 is row 7 and pairs with "K5=w" at row 110; the URL rows are 102 to 104; ICON
    // repeats freely; "=v" at 107 pairs with "" at 108; "url=d" is a different key.
    QTest::newRow("many rows") << large << Lines{"DuplicateKey K5@7=",    "DuplicateKey URL@102=",
                                                 "DuplicateKey URL@102=", "DuplicateKey URL@103=",
                                                 "DuplicateKey @107=",    "EmptyValue @108="};
}

void TestValidation::faultRecords() {
    QFETCH(Lines, rows);
    QFETCH(Lines, records);
    QList<Fault> faults;
    // The result is true exactly when no record is expected.
    QCOMPARE(ValidateGrid(ItemRecord::fromLines(rows), faults), records.isEmpty());
    QCOMPARE(recordsOf(faults), records);
}

void TestValidation::duplicateKeys_data() {
    QTest::addColumn<Lines>("rows");
    QTest::addColumn<QList<int>>("duplicates"); // the earlier row of each pair, in order

    // A key of prefix followed by bytes up to size.
    auto key = [](QByteArray prefix, qsizetype size, char fill = 'x') {
        // Pads prefix with fill up to size bytes; size must be at least the prefix length.
        prefix.append(QByteArray(size - prefix.size(), fill));
        return prefix;
    };
    // Lengths that differ by a multiple of this agree in their low 16 bits.
    const qsizetype wrap = 65536;

    QTest::newRow("same long key") << Lines{"POPISEK1=a", "POPISEK1=b"} << QList<int>{0};
    QTest::newRow("long keys differing last") << Lines{"POPISEK1=a", "POPISEK2=b"} << QList<int>{};
    QTest::newRow("one key a prefix of the other")
        << Lines{"POPIS=a", "POPISEK=b", "POPISE=c"} << QList<int>{};
    // Lengths that differ by 65,536 with the same first six bytes: different keys, and the
    // shorter one is not read past its end whichever comes first.
    QTest::newRow("lengths differ by 65536, shorter first")
        << Lines{key("POPISEK", 7) + "=a", key("POPISEK", 7 + wrap) + "=b"} << QList<int>{};
    QTest::newRow("lengths differ by 65536, longer first")
        << Lines{key("POPISEK", 7 + wrap) + "=a", key("POPISEK", 7) + "=b"} << QList<int>{};
    // The six-byte prefix keeps its NULs; padded to 65539 bytes, it starts with "URL" and its
    // length matches 3 in the low 16 bits.
    QTest::newRow("lengths differ by 65536, short key")
        << Lines{"URL=a", key(QByteArray("URL\0\0\0", 6), 3 + wrap) + "=b"} << QList<int>{};
    QTest::newRow("lengths differ by 131072")
        << Lines{key("POPISEK", 8) + "=a", key("POPISEK", 8 + 2 * wrap) + "=b"} << QList<int>{};
    // Rows 0 and 2 are equal, so the one pair names row 0; row 1 differs in length.
    QTest::newRow("two equal keys of 65543 bytes")
        << Lines{key("POPISEK", 7 + wrap) + "=a", key("POPISEK", 7) + "=b",
                 key("POPISEK", 7 + wrap) + "=c"}
        << QList<int>{0};
    // Only the key exactly ICON may repeat, not one that shares its first bytes and the low bits
    // of its length.
    const QByteArray iconLike = key(QByteArray("ICON\0\0", 6), 4 + wrap, '\0');
    QTest::newRow("ICON and a longer key like it")
        << Lines{"ICON=a", iconLike + "=b", "ICON=c", iconLike + "=d"} << QList<int>{1};

    // Exact comparison: the code page's letters in another case are another key.
    QTest::newRow("S caron in both cases") << Lines{"\x8aKOLA=a", "\x9aKOLA=b"} << QList<int>{};
    QTest::newRow("accented letters in another case")
        << Lines{"POPIS\xc8\xc1ST=a", "POPIS\xe8\xe1ST=b", "popis\xe8\xe1st=c"} << QList<int>{};
    QTest::newRow("accented letters the same")
        << Lines{"POPIS\xc8\xc1ST=a", "POPIS\xc8\xc1ST=b"} << QList<int>{0};
}

void TestValidation::duplicateKeys() {
    QFETCH(Lines, rows);
    QFETCH(QList<int>, duplicates);

    // The rows alone are compared pairwise; with many more after them their keys are counted.
    Lines many = rows;
    // The added keys are all distinct and come after the rows, so they add no duplicates and leave
    // the row numbers expected above unchanged.
    for (int i = 0; i < 70; ++i)
        many << "K" + QByteArray::number(i) + "=v";
    for (const Lines &lines : {rows, many}) {
        QList<int> found;
        QList<Fault> faults;
        ValidateGrid(ItemRecord::fromLines(lines), faults);
        for (const Fault &f : faults) {
            if (f.kind == Fault::Kind::DuplicateKey) {
                // The fault's key must equal the whole key of its row, even at 65543 bytes.
                QCOMPARE(f.key, ItemRecord::keyOf(lines[f.row]).toByteArray());
                found << f.row;
            }
        }
        QCOMPARE(found, duplicates);

        // The grid's rows, each in a buffer of its own.
        MessageLog log;
        ValidateGrid(lines, log);
        qsizetype reported = 0;
        for (const Fault &f : log.faults())
            reported += f.kind == Fault::Kind::DuplicateKey;
        // Only the count is compared here, not the text of the lines.
        QCOMPARE(reported, duplicates.size());
    }
}

void TestValidation::duplicatePairsAreCounted_data() {
    QTest::addColumn<int>("same"); // lines of one key after TYP and NAZEV
    // Pairwise up to 64 rows, counted above.
    for (const int same : {2, 3, 62, 63, 2000})
        QTest::addRow("%d lines of one key", same) << same;
}

void TestValidation::duplicatePairsAreCounted() {
    QFETCH(int, same);
    Lines lines{"TYP=x", "NAZEV=y"};
    for (int i = 0; i < same; ++i)
        lines << "X=" + QByteArray::number(i);
    const ItemRecord record = ItemRecord::fromLines(lines);

    // One record a row, holding the number of later rows with its key: n(n-1)/2 pairs in all.
    QList<Fault> runs;
    QVERIFY(!ValidateGridRuns(record, runs));
    // One run per X row except the last, which has no later row; for same = 3 the runs sit at rows
    // 2 and 3 with counts 2 and 1, so three pairs.
    QCOMPARE(runs.size(), qsizetype(same - 1));
    for (qsizetype i = 0; i < runs.size(); ++i) {
        QCOMPARE(runs[i].kind, Fault::Kind::DuplicateKey);
        // Rows 0 and 1 hold TYP and NAZEV, so the X rows start at 2.
        QCOMPARE(runs[i].row, int(i + 2));
        QCOMPARE(runs[i].key, QByteArray("X"));
        QCOMPARE(runs[i].count, qint64(same - 1 - i));
    }

    // The log has a line and a record for every pair; the alike ones of a row share their bytes.
    MessageLog log;
    QVERIFY(!ValidateGrid(record, log));
    const qsizetype pairs = qsizetype(same) * (same - 1) / 2;
    QCOMPARE(log.count(), pairs);
    QCOMPARE(log.faults().size(), pairs);
    QCOMPARE(log.line(0), QByteArray("  Duplicitni parametr X - v zaznamu muze byt jen jednou"));
    // The last pair, between the last two X rows, has the same text as the first.
    QCOMPARE(log.line(pairs - 1), log.line(0));
    for (qsizetype i = 1; i < same - 1; ++i) {
        QVERIFY(log.line(i).constData() == log.line(0).constData());
        QVERIFY(log.faults()[i].key.constData() == log.faults()[0].key.constData());
    }
}

void TestValidation::validateGridKeepsEarlierLines() {
    MessageLog log;
    log.append("== Mail");
    // The failed call adds only its message; the passing call then appends "Check OK" after
    // everything already logged.
    QVERIFY(!ValidateGrid(Lines{"NAZEV=Mail"}, log));
    QVERIFY(ValidateGrid(Lines{"NAZEV=Mail", "TYP=Server"}, log));
    QCOMPARE(log.lines(), (Lines{"== Mail", "  Chybi parametr TYP", "  Check OK"}));
}

void TestValidation::checkArea_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("ok");

    QTest::newRow("empty") << QByteArray() << true;
    // The allowed bytes run from '.' to '9': '.', '/' and the digits.
    QTest::newRow("every allowed byte") << QByteArray("./0123456789") << true;
    QTest::newRow("network") << QByteArray("192.168.10.0/24") << true;
    // '-' is the byte just below '.' and ':' the byte just above '9', so these rows probe both
    // edges of that range.
    QTest::newRow("- just below .") << QByteArray("10-11") << false;
    QTest::newRow(": just above 9") << QByteArray("10:8") << false;
    QTest::newRow("letter") << QByteArray("10.0.0.x") << false;
    QTest::newRow("high byte") << QByteArray("10.0\xb9") << false;
    // The length is given so the inner NUL is kept.
    QTest::newRow("NUL byte") << QByteArray("10\0.0", 5) << false;
}

void TestValidation::checkArea() {
    QFETCH(QByteArray, value);
    QFETCH(bool, ok);

    MessageLog log;
    QCOMPARE(CheckArea(value, log), ok);
    // A failure logs exactly one line and one BadArea fault holding the whole value.
    QCOMPARE(log.lines(), ok ? Lines{} : Lines{"  Spatny format oblasti: " + value});
    QCOMPARE(log.faults().size(), ok ? 0 : 1);
    if (!ok) {
        QCOMPARE(log.faults().first().kind, Fault::Kind::BadArea);
        QCOMPARE(log.faults().first().value, value);
    }
}

// The .moc include is needed because this Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestValidation)
#include "tst_validation.moc"
