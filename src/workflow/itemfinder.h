#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

class ItemList;

// Finds the items of an ItemList whose names, keys or values hold a text, ignoring letter case
// by the code page's folding, or match a regular expression (case-insensitive). Read only: the
// list is neither filtered nor reordered, and nothing of it is copied: the finder keeps only the
// matches (item and row).
//
// The search goes through the list in order and can stop at a deadline and go on later
// (searchUntil), so that a caller can run it in slices. The finder follows changes of the list
// without searching again: each change it is told of re-checks the changed entries only.
class ItemFinder {
public:
    enum class Scope { Names, Keys, Values, All };
    struct Match {
        qsizetype item = -1;
        int row = -1; // the first record line that matches; for a name, the NAZEV line (or -1)
        friend bool operator==(const Match &, const Match &) = default;
    };

    // items must outlive the finder.
    explicit ItemFinder(const ItemList &items);

    // What to look for; the search starts afresh. Returns false, and finds nothing, for an
    // invalid regular expression or a text with a character the code page cannot hold. An empty
    // text finds nothing.
    bool setQuery(const QString &text, Scope scope, bool regularExpression);

    // Whether every entry has been checked, so that matches() costs nothing.
    bool isComplete() const;
    // Checks the entries not yet checked, in list order, until all are or deadline passes (it
    // checks at least a few entries per call). Returns isComplete().
    bool searchUntil(QDeadlineTimer deadline);

    // Every matching item in list order (completes the search first).
    const QList<Match> &matches();
    // The matches among the entries checked so far: all of them once isComplete().
    const QList<Match> &found() const { return m_matches; }
    // The position in matches() of the first match after item from (before it, for previous),
    // wrapping around; from -1 starts before the first. Nothing when there is no match.
    std::optional<qsizetype> next(qsizetype from);
    std::optional<qsizetype> previous(qsizetype from);
    // The position of item in matches(), or -1.
    qsizetype positionOf(qsizetype item);

    // Changes of the list, told after they happened. The entries first..last changed (record or
    // name); count entries were inserted at first; count entries at first were removed; anything
    // else (a new list): the search starts afresh.
    void entriesChanged(qsizetype first, qsizetype last);
    void entriesInserted(qsizetype first, qsizetype count);
    void entriesRemoved(qsizetype first, qsizetype count);
    void reset();

    // What searching has cost so far: searches begun from the first entry, searches that reached
    // the last, and entries checked (each check of an entry counts, re-checks included).
    struct Statistics {
        qsizetype searchesStarted = 0;
        qsizetype searchesCompleted = 0;
        qsizetype entriesChecked = 0;
    };
    const Statistics &statistics() const { return m_statistics; }

private:
    bool holds(QByteArrayView text) const;
    // The matching row of entry item (see Match::row), or nothing.
    std::optional<int> check(qsizetype item);
    QList<Match>::iterator lowerBound(qsizetype item);

    const ItemList &m_items;
    Scope m_scope = Scope::All;
    bool m_regular = false;
    QByteArray m_folded;                // the plain text, folded
    unsigned char m_firsts[2] = {0, 0}; // the bytes that fold to its first one
    int m_firstCount = 0;
    QRegularExpression m_expression;
    bool m_empty = true;
    // The entries before m_checked have been checked; m_matches holds their matches.
    qsizetype m_checked = 0;
    QList<Match> m_matches;
    Statistics m_statistics;
};
