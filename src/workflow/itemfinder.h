#pragma once

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

class ItemList;

// Finds the items of an ItemList whose names, keys or values hold a text, ignoring letter case
// by the code page's folding, or match a regular expression (case-insensitive). Read only: the
// list is neither filtered nor reordered. The matches are worked out again after invalidate().
class ItemFinder {
public:
    enum class Scope { Names, Keys, Values, All };
    struct Match {
        qsizetype item = -1;
        int row = -1; // the first record line that matches; for a name, the NAZEV line (or -1)
    };

    // items must outlive the finder.
    explicit ItemFinder(const ItemList &items);

    // What to look for. Returns false, and finds nothing, for an invalid regular expression or a
    // text with a character the code page cannot hold. An empty text finds nothing.
    bool setQuery(const QString &text, Scope scope, bool regularExpression);
    // The catalogue changed.
    void invalidate() { m_valid = false; }

    // Every matching item in list order.
    const QList<Match> &matches();
    // The position in matches() of the first match after item from (before it, for previous),
    // wrapping around; from -1 starts before the first. Nothing when there is no match.
    std::optional<qsizetype> next(qsizetype from);
    std::optional<qsizetype> previous(qsizetype from);
    // The position of item in matches(), or -1.
    qsizetype positionOf(qsizetype item);

private:
    bool holds(QByteArrayView text) const;
    void search();

    const ItemList &m_items;
    Scope m_scope = Scope::All;
    bool m_regular = false;
    QByteArray m_folded;                // the plain text, folded
    unsigned char m_firsts[2] = {0, 0}; // the bytes that fold to its first one
    int m_firstCount = 0;
    QRegularExpression m_expression;
    bool m_empty = true;
    bool m_valid = false;
    QList<Match> m_matches;
};
