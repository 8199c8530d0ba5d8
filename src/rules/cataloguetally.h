#pragma once

#include "problem.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

// What the checks of a whole catalogue count over its items, exactly (bytes compared): the NAZEV
// and IDPOLOZKY values, the unknown keys and the TIMESTAMP forms that the locale cannot read
// back. Kept item by item: add() each item's facts (ItemChecker::facts()), remove() them again
// before the item changes or goes.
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
        // Each unknown key of the item once, in row order.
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
    // (3 items)"), in byte order of the keys, then one per TIMESTAMP form, in byte order.
    QList<Problem> notes() const;

private:
    QHash<QByteArray, int> m_unique[2];
    QHash<QByteArray, qint64> m_unknownKeys;
    QHash<QByteArray, qint64> m_timestampShapes;
};
