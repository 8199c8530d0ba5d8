/*
 * Checks BulkChange, an operation that sets, renames or removes a key across the records of an
 * ItemList, either on every entry or on given indexes. Tests describe catalogues and operations in
 * a compact text shorthand and turn them into ItemList and BulkChange objects with the helpers in
 * the anonymous namespace. They compare the changed records of the outcome in the same shorthand,
 * together with the counts of changed entries and lines. They also check that counting gives the
 * same numbers as applying and that the list is left untouched. Further tests cover which keys and
 * values an operation rejects, and how matching picks entries by name, key or value with a regular
 * expression.
 */
#include "bulkchange.h"
#include "itemlist.h"

#include <QTest>

namespace {

// An item in shorthand: its lines joined by "|" ("NAZEV=a|URL=x"); "" is an item without lines.
// Entries are named "i0", "i1", ... unless a test names them.
ItemList catalogue(const QByteArrayList &shorthands) {
    ItemList items;
    for (const QByteArray &shorthand : shorthands) {
        // Splitting "" would give one empty line, so an empty shorthand is taken as no lines at
        // all.
        const QByteArrayList lines = shorthand.isEmpty() ? QByteArrayList{} : shorthand.split('|');
        items.append("i" + QByteArray::number(items.count()), ItemRecord::fromLines(lines));
    }
    return items;
}

// "set KEY VALUE", "rename KEY NEW", "remove KEY"; an argument "-" stands for an empty one.
BulkChange operation(const QByteArray &text) {
    // Splitting at spaces means a value with a space cannot be written here, and too few words
    // make at() fail; problems() builds such a value directly.
    QByteArrayList words = text.split(' ');
    for (QByteArray &word : words) {
        if (word == "-")
            word.clear();
    }
    if (words.at(0) == "set")
        return BulkChange::setValue(words.at(1), words.at(2));
    if (words.at(0) == "rename")
        return BulkChange::renameKey(words.at(1), words.at(2));
    // Any first word other than set or rename makes a removal.
    return BulkChange::removeKey(words.at(1));
}

// A change in shorthand: "INDEX:lines" as in catalogue().
QByteArrayList shorthand(const RecordChanges &changes) {
    QByteArrayList out;
    for (const RecordChange &change : changes)
        out.append(QByteArray::number(change.index) + ':' + change.record.lines().join('|'));
    return out;
}

using Indexes = QList<qsizetype>;

} // namespace

class TestBulkChange : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void changes_data() {
        QTest::addColumn<QByteArrayList>("items");
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<bool>("all");
        QTest::addColumn<Indexes>("indexes");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::addColumn<qsizetype>("lines");

        // For "set URL x", entries 0 and 3 already hold URL=x and stay out of the outcome. Entry 1
        // gets URL=x after its last line, and entry 2 has y changed to x, so 2 entries and 2 lines
        // change.
        const QByteArrayList urls{"NAZEV=a|URL=x|TYP=t", "NAZEV=b|TYP=t", "NAZEV=c|URL=y",
                                  "NAZEV=d|URL=x"};
        QTest::newRow("set: changed, added at the end, already so")
            << urls << QByteArray("set URL x") << true << Indexes{}
            << QByteArrayList{"1:NAZEV=b|TYP=t|URL=x", "2:NAZEV=c|URL=x"} << qsizetype(2);
        // Index 3 given twice counts once, -1 and 4 lie outside the four entries and are ignored,
        // and changes come back in ascending index order.
        QTest::newRow("set on the entries given, in any order, repeated, out of range")
            << urls << QByteArray("set URL z") << false << Indexes{3, 1, 3, -1, 4}
            << QByteArrayList{"1:NAZEV=b|TYP=t|URL=z", "3:NAZEV=d|URL=z"} << qsizetype(2);
        QTest::newRow("set on no entries") << urls << QByteArray("set URL z") << false << Indexes{}
                                           << QByteArrayList{} << qsizetype(0);
        QTest::newRow("set on an empty catalogue")
            << QByteArrayList{} << QByteArray("set URL z") << true << Indexes{} << QByteArrayList{}
            << qsizetype(0);
        // Both url=x and Url=y match without regard to case. Only the first changes, keeping its
        // own spelling, so 1 line counts.
        QTest::newRow("set keeps the key as each line spells it")
            << QByteArrayList{"url=x|Url=y|TYP=t"} << QByteArray("set URL y") << true << Indexes{}
            << QByteArrayList{"0:url=y|Url=y|TYP=t"} << qsizetype(1);
        QTest::newRow("set folds accented letters")
            << QByteArrayList{"\xe8\xedslo=1", "\xc8\xcdSLO=2"} << QByteArray("set \xc8\xcdslo 2")
            << true << Indexes{} << QByteArrayList{"0:\xe8\xedslo=2"} << qsizetype(1);
        // Matching is on the whole key, so URLX, XURL and UR are left alone and URL=9 is appended.
        QTest::newRow("set: a key that only begins or ends the same is another key")
            << QByteArrayList{"URLX=1|XURL=2|UR=3"} << QByteArray("set URL 9") << true << Indexes{}
            << QByteArrayList{"0:URLX=1|XURL=2|UR=3|URL=9"} << qsizetype(1);
        // The key ends at the first "=", so A=b=c has key A and value b=c, which set turns into
        // A=b.
        QTest::newRow("set: \"=\" in the value belongs to the value")
            << QByteArrayList{"A=b=c|B=x"} << QByteArray("set A b") << true << Indexes{}
            << QByteArrayList{"0:A=b|B=x"} << qsizetype(1);
        // The empty value turns A=1 into A=. The item without lines gains a=, spelled as the
        // operation gives the key, and A= already holds the value.
        QTest::newRow("set an empty value; an item without lines gets the line")
            << QByteArrayList{"A=1", "", "A="} << QByteArray("set a -") << true << Indexes{}
            << QByteArrayList{"0:A=", "1:a="} << qsizetype(2);

        const QByteArrayList icons{"NAZEV=a|ICON=1|ICON=2|ICON=3", "NAZEV=b|ICON=2", "NAZEV=c"};
        // Only lines whose text changes count: ICON=1 and ICON=3 in entry 0, plus icon=2 added to
        // entry 2, make 3 lines over 2 entries. Entry 1 already has ICON=2.
        QTest::newRow("set changes every line of a repeated key")
            << icons << QByteArray("set icon 2") << true << Indexes{}
            << QByteArrayList{"0:NAZEV=a|ICON=2|ICON=2|ICON=2", "2:NAZEV=c|icon=2"} << qsizetype(3);
        // Rename touches every matching line: 3 in entry 0 and 1 in entry 1, 4 in all; entry 2 has
        // no ICON line.
        QTest::newRow("rename every line of a repeated key, keeping values and places")
            << icons << QByteArray("rename ICON PIC") << true << Indexes{}
            << QByteArrayList{"0:NAZEV=a|PIC=1|PIC=2|PIC=3", "1:NAZEV=b|PIC=2"} << qsizetype(4);
        QTest::newRow("remove every line of a repeated key")
            << icons << QByteArray("remove Icon") << true << Indexes{}
            << QByteArrayList{"0:NAZEV=a", "1:NAZEV=b"} << qsizetype(4);
        QTest::newRow("remove on the entries given")
            << icons << QByteArray("remove ICON") << false << Indexes{1, 2}
            << QByteArrayList{"1:NAZEV=b"} << qsizetype(1);
        // An item whose last line is removed shows as "0:" and still counts as changed.
        QTest::newRow("remove the only line leaves an item without lines")
            << QByteArrayList{"A=1", "B=1"} << QByteArray("remove a") << true << Indexes{}
            << QByteArrayList{"0:"} << qsizetype(1);
        QTest::newRow("remove a key no item has") << icons << QByteArray("remove URL") << true
                                                  << Indexes{} << QByteArrayList{} << qsizetype(0);

        // Url folds to both url and URL, but only url=1 is spelled otherwise than URL. So 1 line
        // in 1 entry changes, and entry 1 is left out.
        QTest::newRow("rename in another case counts only lines spelled otherwise")
            << QByteArrayList{"url=1|URL=2", "URL=3"} << QByteArray("rename Url URL") << true
            << Indexes{} << QByteArrayList{"0:URL=1|URL=2"} << qsizetype(1);
        // Renaming onto an existing key is accepted and leaves two B lines.
        QTest::newRow("rename onto a key that is there already")
            << QByteArrayList{"A=1|B=2"} << QByteArray("rename A B") << true << Indexes{}
            << QByteArrayList{"0:B=1|B=2"} << qsizetype(1);
        QTest::newRow("rename a key no item has") << urls << QByteArray("rename POPIS TEXT") << true
                                                  << Indexes{} << QByteArrayList{} << qsizetype(0);
        // The line junk has no "=", so it holds no key, and set appends junk=2.
        QTest::newRow("a line without \"=\" has no key")
            << QByteArrayList{"junk|A=1"} << QByteArray("set junk 2") << true << Indexes{}
            << QByteArrayList{"0:junk|A=1|junk=2"} << qsizetype(1);
    }

    void changes() {
        QFETCH(QByteArrayList, items);
        QFETCH(QByteArray, operation);
        QFETCH(bool, all);
        QFETCH(Indexes, indexes);
        QFETCH(QByteArrayList, expected);
        QFETCH(qsizetype, lines);

        const ItemList list = catalogue(items);
        const BulkChange change = ::operation(operation);
        QVERIFY2(change.problem().isEmpty(), qPrintable(change.problem()));
        const BulkChange::Outcome outcome =
            all ? change.applyToAll(list) : change.apply(list, indexes);
        QCOMPARE(shorthand(outcome.changes), expected);
        // The expected counts are the number of changed entries, one per expected row, and then
        // the number of lines changed.
        const BulkChange::Counts counts{expected.size(), lines};
        QCOMPARE(outcome.counts, counts);
        // Counting without applying must agree with the counts that applying reports.
        QCOMPARE(all ? change.countAll(list) : change.count(list, indexes), counts);
        // Every index given in descending order must give the same changes as applyToAll, so the
        // order of the indexes does not shape the outcome.
        if (all) {
            Indexes every;
            for (qsizetype i = list.count() - 1; i >= 0; --i)
                every.append(i);
            QCOMPARE(shorthand(change.apply(list, every).changes), expected);
        }
        // The list itself is left alone, names included.
        QCOMPARE(list.count(), items.size());
        for (qsizetype i = 0; i < list.count(); ++i) {
            QCOMPARE(list.record(i).lines().join('|'), items.at(i));
            QCOMPARE(list.name(i), "i" + QByteArray::number(i));
        }
    }

    void problems_data() {
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<QString>("problem");

        // A valid operation has an empty problem text.
        QTest::newRow("set") << QByteArray("set URL a b") << QString();
        QTest::newRow("set an empty value") << QByteArray("set URL -") << QString();
        QTest::newRow("rename") << QByteArray("rename URL LINK") << QString();
        QTest::newRow("remove") << QByteArray("remove URL") << QString();
        // An empty key is rejected, though an empty value is not.
        QTest::newRow("empty key") << QByteArray("remove -") << QStringLiteral("the key is empty");
        QTest::newRow("empty new key")
            << QByteArray("rename URL -") << QStringLiteral("the new key is empty");
        QTest::newRow("colon in a key")
            << QByteArray("set A:B 1") << QStringLiteral("the key \"A:B\" holds \":\"");
        QTest::newRow("equals sign in a new key")
            << QByteArray("rename A B=C") << QStringLiteral("the new key \"B=C\" holds \"=\"");
        QTest::newRow("line break in a key")
            << QByteArray("remove A\nB") << QStringLiteral("the key \"A\\nB\" holds a line break");
        QTest::newRow("carriage return in a value")
            << QByteArray("set A 1\r") << QStringLiteral("the value of \"A\" holds a line break");
        QTest::newRow("Ctrl-Z in a value")
            << QByteArray("set A 1\x1a") << QStringLiteral("the value of \"A\" holds a Ctrl-Z");
        // A tab stands for the blank because the shorthand splits at spaces. Control bytes in the
        // problem text are shown escaped, a tab as \x09 and a line feed as \n.
        QTest::newRow("blank before a key")
            << QByteArray("set \tA 1") << QStringLiteral("the key \"\\x09A\" begins with a blank");
        QTest::newRow("blank after a new key")
            << QByteArray("rename A B\t")
            << QStringLiteral("the new key \"B\\x09\" ends with a blank");
        QTest::newRow("blank after a value")
            << QByteArray("set A 1\t") << QStringLiteral("the value of \"A\" ends with a blank");
        QTest::newRow("blank before a value")
            << QByteArray("set A \t1") << QStringLiteral("the value of \"A\" begins with a blank");
        // A high byte of the code page in a key is accepted.
        QTest::newRow("a key in the code page") << QByteArray("remove \x8a") << QString();
    }

    void problems() {
        QFETCH(QByteArray, operation);
        QFETCH(QString, problem);
        // "set A a b": the test's shorthand splits at spaces; a value with an inner space is
        // made here.
        const BulkChange change = operation == "set URL a b" ? BulkChange::setValue("URL", "a b")
                                                             : ::operation(operation);
        QCOMPARE(change.problem(), problem);
    }

    // A key with "=" is no line's key: the text before a line's first "=" is.
    void keyWithEqualsSignMatchesNothing() {
        const ItemList list = catalogue({"A=b=c|A=b"});
        QCOMPARE(BulkChange::removeKey("A=b").applyToAll(list).counts, BulkChange::Counts{});
        // With case folded, "a" finds both lines of the single item: 1 entry, 2 lines.
        QCOMPARE(BulkChange::removeKey("a").countAll(list), (BulkChange::Counts{1, 2}));
    }

    void matching_data() {
        QTest::addColumn<QString>("expression");
        // Where is held as an int in the data table and cast back in matching().
        QTest::addColumn<int>("where");
        QTest::addColumn<Indexes>("expected");

        using W = BulkChange::Where;
        QTest::newRow("names") << QStringLiteral("^mail") << int(W::Names) << Indexes{0};
        // Names are matched as read through the code page, so this expression finds the third
        // entry's name.
        QTest::newRow("names, through the code page")
            << QStringLiteral("\u010de") << int(W::Names) << Indexes{2};
        // Keys URL and url both match ^url$ under the case-insensitive option.
        QTest::newRow("keys") << QStringLiteral("^url$") << int(W::Keys) << Indexes{0, 1};
        QTest::newRow("keys, not values") << QStringLiteral("mail") << int(W::Keys) << Indexes{};
        // Only the value mail.example holds example.
        QTest::newRow("values") << QStringLiteral("example") << int(W::Values) << Indexes{1};
        QTest::newRow("values, not keys") << QStringLiteral("^url$") << int(W::Values) << Indexes{};
        QTest::newRow("values, through the code page")
            << QStringLiteral("\u0160") << int(W::Values) << Indexes{2};
        // All searches names, keys and values: Mailserver matches by its name and value, and Web
        // by its value mail.example.
        QTest::newRow("all") << QStringLiteral("mail") << int(W::All) << Indexes{0, 1};
        // The key of the last line of the last entry is searched too.
        QTest::newRow("all, a key of the last line")
            << QStringLiteral("^POPIS$") << int(W::All) << Indexes{2};
        QTest::newRow("nothing") << QStringLiteral("zzz") << int(W::All) << Indexes{};
    }

    void matching() {
        QFETCH(QString, expression);
        QFETCH(int, where);
        QFETCH(Indexes, expected);

        ItemList items;
        items.append("Mailserver", ItemRecord::fromLines({"NAZEV=Mailserver", "URL=x"}));
        items.append("Web", ItemRecord::fromLines({"NAZEV=Web", "url=mail.example"}));
        items.append("\xe8"
                     "esky",
                     ItemRecord::fromLines({"TYP=\x8a", "POPIS=y"}));
        // CaseInsensitiveOption is what lets ^mail find Mailserver and ^url$ find URL.
        const QRegularExpression re(expression, QRegularExpression::CaseInsensitiveOption);
        // Matching entries are expected in ascending index order.
        QCOMPARE(BulkChange::matching(items, re, BulkChange::Where(where)), expected);
    }
};

QTEST_GUILESS_MAIN(TestBulkChange)
#include "tst_bulkchange.moc"
