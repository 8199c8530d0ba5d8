/*
 * Tests ItemFinder, which searches an ItemList for a text or regular expression without regard to
 * case and reports matches as (item index, row) pairs. Each test builds a small fixed catalogue or
 * a generated list, sets a query with a scope, and checks the matches. They also cover wrap-around
 * navigation with next and previous, looking up positions, searching in time slices through
 * searchUntil with its statistics counters, and keeping matches current when the finder is told of
 * changed, inserted or removed entries. The last of these is checked against a fresh finder built
 * over the changed list.
 */
#include "itemfinder.h"
#include "itemlist.h"

#include <QTest>

using Matches = QList<QPair<qsizetype, int>>;
using Scope = ItemFinder::Scope;

namespace {

// Names and values in the code page: "Řepa" and "Čtení" use accented capitals.
ItemList catalogue() {
    ItemList items;
    items.append("Mail", ItemRecord::fromLines({"TYP=Server", "NAZEV=Mail", "URL=http://mail"}));
    items.append("\xd8"
                 "epa",
                 ItemRecord::fromLines({"TYP=Web",
                                        "NAZEV=\xd8"
                                        "epa",
                                        "POPIS=\xc8teni rep"}));
    // The KONTAKT key appears only in this item, so only this item can match in the keys scope.
    items.append("Tisk", ItemRecord::fromLines({"TYP=Tisk", "NAZEV=Tisk", "KONTAKT=mail@firma"}));
    // The list name differs from the NAZEV value, so a Names search can be told apart from a
    // search of the NAZEV row.
    items.append("Old name", ItemRecord::fromLines({"TYP=Web", "NAZEV=New name"}));
    return items;
}

// count items, "needle" in the URL of every seventh, in the name of every eleventh.
ItemList generated(qsizetype count) {
    ItemList items;
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray name = (i % 11 == 0 ? "Needle " : "Item ") + n;
        items.append(name, ItemRecord::fromLines({"TYP=Web", "NAZEV=" + name,
                                                  (i % 7 == 0 ? "URL=needle." : "URL=hay.") + n}));
    }
    return items;
}

// Copies the matches into plain pairs so that QCOMPARE can print and compare them. Calling
// matches() is also how followsChanges finishes a search in one go.
Matches matchesOf(ItemFinder &finder) {
    Matches out;
    for (const ItemFinder::Match &m : finder.matches())
        out.append({m.item, m.row});
    return out;
}

} // namespace

// Each private slot runs as a QtTest function, and each _data slot supplies the rows for the slot
// of the same name.
class TestItemFinder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void find_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Scope>("scope");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<Matches>("expected");

        // Item 0 holds mail in its name and in rows 1 and 2, but only {0, 1} is expected, so each
        // item yields one pair, at row 1 here. Item 2 matches through its KONTAKT value in row 2.
        QTest::newRow("all, any case")
            << u"MAIL"_qs << Scope::All << false << Matches{{0, 1}, {2, 2}};
        QTest::newRow("names only") << u"mail"_qs << Scope::Names << false << Matches{{0, 1}};
        // Item 3 is reported at row 1 through its list name, "Old name", even though that row's
        // NAZEV value reads New name.
        QTest::newRow("the list's name, not the NAZEV value")
            << u"old"_qs << Scope::Names << false << Matches{{3, 1}};
        QTest::newRow("values only") << u"http"_qs << Scope::Values << false << Matches{{0, 2}};
        QTest::newRow("keys only") << u"kontakt"_qs << Scope::Keys << false << Matches{{2, 2}};
        QTest::newRow("a key is not a value")
            << u"kontakt"_qs << Scope::Values << false << Matches{};
        // The query is a QString, while the catalogue holds code-page bytes, so case folding has
        // to work across that conversion.
        QTest::newRow("accented capital folds")
            << u"\u0159EPA"_qs << Scope::All << false << Matches{{1, 1}};
        // The POPIS value of item 1 is stored with an accented capital, yet the query's small form
        // still finds it.
        QTest::newRow("accented small folds")
            << u"\u010dten"_qs << Scope::Values << false << Matches{{1, 2}};
        // Dropping the accent gives a different letter, so nothing matches.
        QTest::newRow("no accent folding") << u"cten"_qs << Scope::Values << false << Matches{};
        // The anchor applies to the value, not to the whole KEY=value line: item 2's TYP value
        // Tisk starts the match at row 0, while NAZEV=Tisk at row 1 adds no second pair.
        QTest::newRow("regex") << u"^t.s"_qs << Scope::Values << true << Matches{{2, 0}};
        QTest::newRow("regex ignores case")
            << u"^SERV"_qs << Scope::Values << true << Matches{{0, 0}};
        QTest::newRow("regex on names") << u"name$"_qs << Scope::Names << true << Matches{{3, 1}};
        QTest::newRow("regex of accented text")
            << u"^\u010c"_qs << Scope::Values << true << Matches{{1, 2}};
        // The text is taken literally and found in item 2's KONTAKT value.
        QTest::newRow("plain text with regex characters")
            << u"@f"_qs << Scope::All << false << Matches{{2, 2}};
        // An empty query is accepted, since setQuery returns true, but it matches nothing.
        QTest::newRow("empty text") << QString() << Scope::All << false << Matches{};
    }

    void find() {
        QFETCH(QString, text);
        QFETCH(Scope, scope);
        QFETCH(bool, regex);
        QFETCH(Matches, expected);
        const ItemList items = catalogue();
        ItemFinder finder(items);
        QVERIFY(finder.setQuery(text, scope, regex));
        QCOMPARE(matchesOf(finder), expected);
    }

    // Long values are scanned sixteen bytes at a time: matches at and across the block edges, a
    // candidate too near the end, and letters whose capital and small forms are both looked for.
    void longValues_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        const QByteArray pad(40, '.');
        QTest::newRow("at the start") << "Needle" + pad << u"needle"_qs << true;
        // The 13 dots put nEEDLE at bytes 13 to 18, so the match straddles the sixteen-byte edge
        // at byte 16.
        QTest::newRow("across a block edge")
            << pad.left(13) + "nEEDLE" + pad << u"needle"_qs << true;
        // The 46-byte value ends with the match, and its length is not a multiple of sixteen.
        QTest::newRow("at the very end") << pad + "needle" << u"NEEDLE"_qs << true;
        QTest::newRow("cut off by the end") << pad + "needl" << u"needle"_qs << false;
        // Every one of the hundred leading bytes begins a candidate that fails, until the real
        // needle at byte 100.
        QTest::newRow("many false starts")
            << QByteArray(100, 'n') + "needle" << u"needle"_qs << true;
        // A single code-page byte after the padding has to match the capital first letter of the
        // query.
        QTest::newRow("accented in a long value")
            << pad + "\xf8" + "epa" << u"\u0158EPA"_qs << true;
        QTest::newRow("not there") << pad + pad << u"needle"_qs << false;
    }

    void longValues() {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QFETCH(bool, found);
        ItemList items;
        // The value sits under the POPIS key of a one-line record, which the Values scope
        // searches.
        items.append("x", ItemRecord::fromLines({"POPIS=" + value}));
        ItemFinder finder(items);
        QVERIFY(finder.setQuery(text, Scope::Values, false));
        QCOMPARE(finder.matches().size(), found ? 1 : 0);
    }

    void queriesThatCannotBeSearched() {
        const ItemList items = catalogue();
        ItemFinder finder(items);
        // An unclosed group is not a valid regular expression, so setQuery refuses it and leaves
        // no matches.
        QVERIFY(!finder.setQuery(u"(unclosed"_qs, Scope::All, true));
        QVERIFY(finder.matches().isEmpty());
        // A character the code page has no byte for can never be in the catalogue.
        QVERIFY(!finder.setQuery(u"\u4e2d"_qs, Scope::All, false));
        QVERIFY(finder.matches().isEmpty());
    }

    void nextAndPreviousWrapAround_data() {
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<qsizetype>("next");
        QTest::addColumn<qsizetype>("previous");
        // Matches at items 0, 1 and 3 (positions 0, 1, 2).
        QTest::newRow("no item yet") << qsizetype(-1) << qsizetype(0) << qsizetype(2);
        QTest::newRow("on the first") << qsizetype(0) << qsizetype(1) << qsizetype(2);
        // Item 2 is not a match, so next gives position 2 (item 3) and previous gives position 1
        // (item 1).
        QTest::newRow("between") << qsizetype(2) << qsizetype(2) << qsizetype(1);
        // From the last match, next wraps around to position 0, and previous steps back to
        // position 1 (item 1).
        QTest::newRow("on the last") << qsizetype(3) << qsizetype(0) << qsizetype(1);
    }

    void nextAndPreviousWrapAround() {
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, next);
        QFETCH(qsizetype, previous);
        const ItemList items = catalogue();
        ItemFinder finder(items);
        QVERIFY(finder.setQuery(u"a"_qs, Scope::Names, false)); // Mail, Repa, Old name
        QCOMPARE(finder.next(from), std::optional<qsizetype>(next));
        QCOMPARE(finder.previous(from), std::optional<qsizetype>(previous));
    }

    void positionAndChanges() {
        ItemList items = catalogue();
        ItemFinder finder(items);
        // Only items 1 and 3 have TYP=Web, so they are positions 0 and 1, and item 0 has no
        // position (-1). Next after item 3 wraps to 0.
        finder.setQuery(u"web"_qs, Scope::Values, false);
        QCOMPARE(finder.positionOf(3), 1);
        QCOMPARE(finder.positionOf(0), -1);
        QCOMPARE(finder.next(3), std::optional<qsizetype>(0));

        items.remove(1);
        // After the removal, old item 3 becomes item 2 and keeps its match at row 0, while old
        // item 1's match is gone.
        finder.entriesRemoved(1, 1);
        QCOMPARE(matchesOf(finder), (Matches{{2, 0}}));
        items.clear();
        finder.reset();
        QCOMPARE(finder.next(-1), std::nullopt);
        QCOMPARE(finder.previous(-1), std::nullopt);
    }

    // A search in slices finds what a search in one go finds; a new query starts afresh.
    void searchInSlices() {
        const ItemList items = generated(200);
        ItemFinder whole(items);
        QVERIFY(whole.setQuery(u"NEEDLE"_qs, Scope::All, false));
        const Matches expected = matchesOf(whole);
        // Of 0 to 199, 29 are multiples of 7 and 19 of 11, and 3 (0, 77, 154) are multiples of
        // both; each item counts once, so the total is 29 + 19 - 3 = 45.
        QCOMPARE(expected.size(), 200 / 7 + 1 + 200 / 11 + 1 - (200 / 77 + 1));

        ItemFinder sliced(items);
        QVERIFY(sliced.setQuery(u"needle"_qs, Scope::All, false));
        QVERIFY(!sliced.isComplete());
        // An already expired deadline lets each call do one slice, and the call returns false
        // until the search is complete, as the loops below rely on.
        QVERIFY(!sliced.searchUntil(QDeadlineTimer(0))); // a few entries at a time
        QVERIFY(sliced.statistics().entriesChecked < 200);
        // Halfway, another text: the search starts again from the first entry.
        QVERIFY(sliced.setQuery(u"needle"_qs, Scope::Names, false));
        int slices = 1;
        while (!sliced.searchUntil(QDeadlineTimer(0)))
            ++slices;
        QVERIFY(slices > 2);
        QVERIFY(sliced.isComplete());
        // The first two setQuery calls each start a search, but only the Names search runs to its
        // end among those two.
        QCOMPARE(sliced.statistics().searchesStarted, 2);
        QCOMPARE(sliced.statistics().searchesCompleted, 1);
        QCOMPARE(matchesOf(sliced).size(), 200 / 11 + 1);
        QVERIFY(sliced.setQuery(u"needle"_qs, Scope::All, false));
        while (!sliced.searchUntil(QDeadlineTimer(0))) {
        }
        QCOMPARE(matchesOf(sliced), expected);
        // Complete: asking again searches nothing.
        const qsizetype checked = sliced.statistics().entriesChecked;
        QCOMPARE(sliced.next(-1), std::optional<qsizetype>(0));
        // Items 0 and 7 are the first two matches, so item 7 is at position 1.
        QCOMPARE(sliced.positionOf(7), 1);
        QCOMPARE(sliced.statistics().entriesChecked, checked);
    }

    // Each change of the list, told to the finder after a search and in the middle of one: the
    // matches are those of a new search over the changed list, and only the changed entries
    // are checked again.
    void followsChanges_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qsizetype>("index");
        QTest::addColumn<int>("slicesBefore"); // -1: the search is complete
        // Each change is tried twice: once after a completed search (-1) and once after two
        // slices.
        for (const int slices : {-1, 2}) {
            const QByteArray when = slices < 0 ? " after a search" : " during a search";
            const auto row = [&](const char *name, const char *change, qsizetype index) {
                QTest::newRow(QByteArray(name + when).constData())
                    << QString::fromLatin1(change) << index << slices;
            };
            row("a value gains the text", "gain", 3);
            row("a value loses the text", "lose", 14);
            row("the match moves to another row", "move", 21);
            row("an entry past the searched part changes", "gain", 150);
            row("a name gains the text", "name", 5);
            row("a name loses the text", "unname", 22);
            row("a match inserted in the middle", "insert", 50);
            row("a match inserted past the searched part", "insert", 120);
            row("a match appended", "append match", -1);
            row("an entry appended", "append", -1);
            row("the first removed", "remove", 0);
            row("a match in the middle removed", "remove", 28);
            row("an entry in the middle removed", "remove", 29);
            row("the last removed", "remove", 199);
        }
    }

    void followsChanges() {
        QFETCH(QString, change);
        QFETCH(qsizetype, index);
        QFETCH(int, slicesBefore);
        ItemList items = generated(200);
        ItemFinder finder(items);
        QVERIFY(finder.setQuery(u"needle"_qs, Scope::All, false));
        // Asking for the matches finishes the search before the change is made.
        if (slicesBefore < 0)
            finder.matches();
        for (int i = 0; i < slicesBefore; ++i)
            QVERIFY(!finder.searchUntil(QDeadlineTimer(0)));
        // During a search, this count is also the index of the next entry to be checked, as the
        // setRecord below relies on.
        const qsizetype checked = finder.statistics().entriesChecked;
        const auto record = [](const QByteArray &name, const QByteArray &url) {
            return ItemRecord::fromLines({"TYP=Web", "NAZEV=" + name, "URL=" + url});
        };
        if (slicesBefore > 0) {
            // The search is to go on at a match, so that one skipped or checked twice shows.
            items.setRecord(checked, record(items.name(checked), "needle"));
            finder.entriesChanged(checked, checked);
        }
        if (change == u"gain") {
            items.setRecord(index, record(items.name(index), "x.needle"));
            finder.entriesChanged(index, index);
        } else if (change == u"lose") {
            items.setRecord(index, record(items.name(index), "x"));
            finder.entriesChanged(index, index);
        } else if (change == u"move") {
            // Item 21 matched through its URL in row 2; now the match comes from the POPIS value
            // in row 0.
            items.setRecord(index, ItemRecord::fromLines({"POPIS=needle", "NAZEV=Item 21"}));
            finder.entriesChanged(index, index);
        } else if (change == u"name") {
            // Only the list name changes. Item 5 is a multiple of neither 7 nor 11, so it had no
            // match before.
            items.setName(index, "Needle too");
            finder.entriesChanged(index, index);
        } else if (change == u"unname") {
            // Item 22 matched only through its name (22 % 7 is 1), so renaming it and giving it
            // the URL x drops the match.
            items.setName(index, "Item 22");
            items.setRecord(index, record("Item 22", "x"));
            finder.entriesChanged(index, index);
        } else if (change.startsWith(u"append")) {
            items.append("New", record("New", change == u"append match" ? "needle" : "x"));
            // The appended entry is the last one, at index count - 1.
            finder.entriesInserted(items.count() - 1, 1);
        } else if (change == u"insert") {
            // The list has no insert of its own: the same list built again, one more inside.
            ItemList rebuilt;
            for (qsizetype i = 0; i < items.count(); ++i) {
                if (i == index)
                    rebuilt.append("New", record("New", "needle"));
                rebuilt.append(items.name(i), items.record(i));
            }
            items = rebuilt;
            finder.entriesInserted(index, 1);
        } else if (change == u"remove") {
            items.remove(index);
            // Index 199 is a multiple of neither 7 nor 11, whereas index 0 matches on both name
            // and URL.
            finder.entriesRemoved(index, 1);
        }
        // Once the search is complete, a change checks again at most the one entry it touched.
        if (slicesBefore < 0)
            QVERIFY(finder.statistics().entriesChecked - checked <= 1);

        ItemFinder fresh(items);
        QVERIFY(fresh.setQuery(u"needle"_qs, Scope::All, false));
        QCOMPARE(matchesOf(finder), matchesOf(fresh));
        // Nothing was searched twice: every entry checked once, and the changed one again.
        QVERIFY(finder.statistics().entriesChecked <= items.count() + 1);
        // A change never starts a new search; the finder updates the search it already has.
        QCOMPARE(finder.statistics().searchesStarted, 1);
    }
};

// QtTest's entry point without a GUI application object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestItemFinder)
#include "tst_itemfinder.moc"
