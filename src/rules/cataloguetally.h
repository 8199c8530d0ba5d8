#pragma once

#include "problem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

// What the checks of a whole catalogue count over its items, exactly: the NAZEV and IDPOLOZKY
// values (bytes compared), the unknown keys (ignoring letter case by the code page's folding, as
// a record looks keys up) and the TIMESTAMP forms that the locale cannot read back. Kept item by
// item: add() each item's facts (ItemChecker::facts()), remove() them again before the item changes
// or goes.
class CatalogueTally {
public:
    // The keys whose values must differ from item to item.
    enum class UniqueKey { Name, Id };

    // One item's share of the tally. Owns its bytes, so that it outlives the record.
    struct ItemFacts {
        // The value of the first NAZEV / IDPOLOZKY line (any case) and its row; empty and -1
        // for none or an empty value.
        QByteArray unique[2];
        int uniqueRow[2] = {-1, -1};
        // Each unknown key of the item once (letter case ignored, as first written), in row order.
        QList<QByteArray> unknownKeys;
        // The form of its first TIMESTAMP that the locale cannot read back but that looks like a
        // timestamp of another locale (ValueChecks::timestampShape()); empty for none.
        QByteArray timestampShape;
        int timestampRow = -1;

        friend bool operator==(const ItemFacts &, const ItemFacts &) = default;
    };

    void add(const ItemFacts &facts);
    void remove(const ItemFacts &facts);
    void clear();

    // How many items hold value for key (0 for an empty value).
    int count(UniqueKey key, QByteArrayView value) const;
    // Whether another item holds the same non-empty value too.
    bool isDuplicate(UniqueKey key, QByteArrayView value) const { return count(key, value) > 1; }

    // The notes about the whole catalogue: one per unknown key ("Key OWNER is not a known key
    // (3 items)"), keys that differ only in letter case being one, named by the spelling first
    // in byte order among the items that hold it; in byte order of those names. Then one per
    // TIMESTAMP form, in byte order.
    QList<Problem> notes() const;

private:
    // Adds (sign 1) or takes away (-1) one item holding the unknown key spelt key.
    void changeKey(const QByteArray &key, int sign);

    QHash<QByteArray, int> m_unique[2];
    // An unknown key, by its folded bytes: the items holding it and how many of them spell it
    // which way.
    struct KeyCount {
        qint64 items = 0;
        QHash<QByteArray, qint64> spellings;
    };
    QHash<QByteArray, KeyCount> m_unknownKeys;
    QHash<QByteArray, qint64> m_timestampShapes;
};
