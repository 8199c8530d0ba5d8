/*
 * Checks CatalogueComparison's report of items added, removed and changed between an older and a
 * newer item list, and the sequence matcher beneath it. Each row builds records with the items()
 * shorthand and turns them into lists with makeItems. The report is expected line by line: a count
 * line, then one line per difference giving the item's 1-based number in its own list, and for a
 * changed item its indented removed and added record lines. A second test runs matchSequences on
 * random sequences and checks its pairs against a plain longest-common-subsequence table.
 */
#include "cataloguecomparison.h"
#include "catalogueformat.h"
#include "sequencematch.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

using Records = QList<QList<QByteArray>>;
using Lines = QList<QByteArray>;

namespace {

// Items named by their NAZEV with one TYP line each: "A" is {NAZEV=A, TYP=x}, "A:y" has TYP=y.
Records items(const QList<const char *> &shorthands) {
    Records out;
    for (const char *shorthand : shorthands) {
        const QByteArray text(shorthand);
        // With no colon the whole text is the name and the type defaults to x; "N:2" gives
        // {NAZEV=N, TYP=2}.
        const qsizetype colon = text.indexOf(':');
        const QByteArray name = colon < 0 ? text : text.left(colon);
        const QByteArray type = colon < 0 ? QByteArray("x") : text.mid(colon + 1);
        out.append({"NAZEV=" + name, "TYP=" + type});
    }
    return out;
}

// t[i][j] holds the longest common subsequence length of a from i and b from j. It is filled from
// the back, and the extra row and column stay zero from construction. For a={1,2} and b={2}:
// t[1][0]=1, then a[0]!=b[0] gives t[0][0]=max(t[1][0], t[0][1])=1.
qsizetype lcsLength(const QList<quint64> &a, const QList<quint64> &b) {
    std::vector<std::vector<qsizetype>> t(size_t(a.size() + 1),
                                          std::vector<qsizetype>(size_t(b.size() + 1)));
    for (qsizetype i = a.size() - 1; i >= 0; --i) {
        for (qsizetype j = b.size() - 1; j >= 0; --j) {
            t[size_t(i)][size_t(j)] =
                a[i] == b[j] ? t[size_t(i + 1)][size_t(j + 1)] + 1
                             : std::max(t[size_t(i + 1)][size_t(j)], t[size_t(i)][size_t(j + 1)]);
        }
    }
    return t[0][0];
}

} // namespace

class TestComparison : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void compares_data() {
        QTest::addColumn<Records>("older");
        QTest::addColumn<Records>("newer");
        QTest::addColumn<Lines>("text");

        QTest::newRow("equal") << items({"A", "B"}) << items({"A", "B"})
                               << Lines{"0 added, 0 removed, 0 changed"};
        QTest::newRow("both empty")
            << Records{} << Records{} << Lines{"0 added, 0 removed, 0 changed"};
        // X shifts B and C to later numbers, yet they still match, so only X is reported.
        QTest::newRow("insert leaves later items matched")
            << items({"A", "B", "C"}) << items({"A", "X", "B", "C"})
            << Lines{"1 added, 0 removed, 0 changed", "+ X (item 2)"};
        QTest::newRow("delete") << items({"A", "B", "C"}) << items({"A", "C"})
                                << Lines{"0 added, 1 removed, 0 changed", "- B (item 2)"};
        QTest::newRow("change of a value")
            << items({"A", "B", "C"}) << items({"A", "B:y", "C"})
            << Lines{"0 added, 0 removed, 1 changed", "~ B (item 2)", "    - TYP=x", "    + TYP=y"};
        // A changed item's lines follow record order, each marked + or -, so POPIS, second in the
        // newer record, comes before URL, third in the older.
        QTest::newRow("line added and line removed")
            << Records{{"NAZEV=A", "TYP=x", "URL=u"}} << Records{{"NAZEV=A", "POPIS=p", "TYP=x"}}
            << Lines{"0 added, 0 removed, 1 changed", "~ A (item 1)", "    + POPIS=p",
                     "    - URL=u"};
        // A changed NAZEV between the matched A and C still pairs the two items, and the item line
        // shows the newer name.
        QTest::newRow("rename") << items({"A", "B", "C"}) << items({"A", "Bee", "C"})
                                << Lines{"0 added, 0 removed, 1 changed", "~ Bee (item 2)",
                                         "    - NAZEV=B", "    + NAZEV=Bee"};
        // Only an order-preserving match is kept, so a moved item appears as removed at 2 and
        // added at 4 rather than as a move.
        QTest::newRow("move") << items({"A", "B", "C", "D"}) << items({"A", "C", "D", "B"})
                              << Lines{"1 added, 1 removed, 0 changed", "- B (item 2)",
                                       "+ B (item 4)"};
        QTest::newRow("insert and change side by side")
            << items({"A", "B", "C"}) << items({"A", "X", "B:y", "C"})
            << Lines{"1 added, 0 removed, 1 changed", "+ X (item 2)", "~ B (item 3)", "    - TYP=x",
                     "    + TYP=y"};
        // All three items share the name N, so the report naming item 2 rather than item 3 shows
        // that pairing looks past the name.
        QTest::newRow("repeated names: the right one removed")
            << items({"N:1", "N:2", "N:3"}) << items({"N:1", "N:3"})
            << Lines{"0 added, 1 removed, 0 changed", "- N (item 2)"};
        QTest::newRow("repeated names: the right one changed")
            << items({"N:1", "N:2", "N:3"}) << items({"N:1", "N:9", "N:3"})
            << Lines{"0 added, 0 removed, 1 changed", "~ N (item 2)", "    - TYP=2", "    + TYP=9"};
        // Differing items between two matches stay unpaired, and their removals are listed before
        // their additions.
        QTest::newRow("different items between matches are not paired")
            << items({"A", "B", "C", "D"}) << items({"A", "X", "Y", "D"})
            << Lines{"2 added, 2 removed, 0 changed", "- B (item 2)", "- C (item 3)",
                     "+ X (item 2)", "+ Y (item 3)"};
        QTest::newRow("everything new")
            << Records{} << items({"A", "B"})
            << Lines{"2 added, 0 removed, 0 changed", "+ A (item 1)", "+ B (item 2)"};
    }

    void compares() {
        QFETCH(Records, older);
        QFETCH(Records, newer);
        QFETCH(Lines, text);
        const CatalogueComparison comparison(makeItems(older), makeItems(newer));
        QCOMPARE(comparison.toText(), text);
        // isEqual must hold exactly when the report is the count line alone.
        QCOMPARE(comparison.isEqual(), text.size() == 1);
    }

    // Against a plain table of common subsequence lengths: the match is a common subsequence, and
    // a longest one while the differences stay within bounds.
    void matchIsACommonSubsequence_data() {
        QTest::addColumn<int>("maxDifferences");
        QTest::newRow("within bounds") << 1024;
        // Most random rows exceed 3 differences, so here only the common-subsequence properties
        // are checked, not the length.
        QTest::newRow("past the bounds: unique elements anchor") << 3;
        QTest::newRow("no room at all") << 0;
    }

    void matchIsACommonSubsequence() {
        QFETCH(int, maxDifferences);
        // The fixed seed 7 makes the 300 rounds the same on every run.
        QRandomGenerator random(7);
        for (int round = 0; round < 300; ++round) {
            QList<quint64> a;
            QList<quint64> b;
            // The alphabet cycles through sizes 2 to 13, giving many repeats in some rounds and
            // few in others; lengths run from 0 to 24, so empty inputs occur.
            const int alphabet = 2 + round % 12;
            for (int i = 0, n = int(random.bounded(25)); i < n; ++i)
                a.append(random.bounded(alphabet));
            for (int i = 0, n = int(random.bounded(25)); i < n; ++i)
                b.append(random.bounded(alphabet));
            // The callback returns true for every index pair, so it never vetoes a match here.
            const MatchedPairs pairs = matchSequences(
                a, b, [](qsizetype, qsizetype) { return true; }, maxDifferences);
            for (qsizetype p = 0; p < pairs.size(); ++p) {
                const auto [i, j] = pairs[p];
                QCOMPARE(a[i], b[j]);
                // Indices strictly increasing on both sides make the pairs a common subsequence
                // that uses no element twice.
                if (p > 0)
                    QVERIFY(pairs[p - 1].first < i && pairs[p - 1].second < j);
            }
            // Only with ample room must the match be a longest one. Two 24-element inputs differ
            // by at most 48, far below 1024.
            if (maxDifferences >= 1024)
                QCOMPARE(pairs.size(), lcsLength(a, b));
        }
    }
};

QTEST_GUILESS_MAIN(TestComparison)
#include "tst_comparison.moc"
