#pragma once

#include "recordchange.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

class ItemList;

// One change made to many items at once: set a key's value (adding the line KEY=VALUE at the end
// of a record that lacks the key), rename a key, or remove a key. Keys compare as
// ItemRecord::indexOfKey() compares them, ignoring letter case by the code page's folding; every
// line with the key is changed (a key may repeat). Keys and values are code page bytes.
//
// Applying it to a list changes nothing there: it returns the new records of the entries that
// would change, in ascending index order, with the count of items and lines that change. A line
// that would be left as it is (the value is already that value, the key already spelled that way)
// does not count, and an item none of whose lines change is not reported. The cost is linear in
// the size of the records selected.
class BulkChange {
public:
    enum class Operation { SetValue, RenameKey, RemoveKey };

    static BulkChange setValue(QByteArray key, QByteArray value);
    static BulkChange renameKey(QByteArray key, QByteArray newKey);
    static BulkChange removeKey(QByteArray key);

    Operation operation() const { return m_operation; }
    const QByteArray &key() const { return m_key; }
    // The value set (SetValue) or the new key (RenameKey).
    const QByteArray &argument() const { return m_argument; }

    // What keeps the change from being made, in words, or an empty string: an empty key, or a key
    // or value that would not read back as itself once written (ReadsBack).
    QString problem() const;

    struct Counts {
        qsizetype items = 0;
        qsizetype lines = 0;
        friend bool operator==(const Counts &, const Counts &) = default;
    };
    struct Outcome {
        RecordChanges changes;
        Counts counts;
    };

    // The change over the entries at indexes (in any order; repeated and out-of-range indexes
    // are ignored), or over every entry.
    Outcome apply(const ItemList &items, const QList<qsizetype> &indexes) const;
    Outcome applyToAll(const ItemList &items) const;
    // The counts alone, as apply() and applyToAll() would give them, without making records.
    Counts count(const ItemList &items, const QList<qsizetype> &indexes) const;
    Counts countAll(const ItemList &items) const;

    // The record after the change, or nothing when no line of it changes; lines gets the number
    // of lines that change (0 when nothing does).
    std::optional<ItemRecord> applyTo(const ItemRecord &record, qsizetype &lines) const;

    // Where matching() looks.
    enum class Where { Names, Keys, Values, All };
    // The entries, in ascending order, whose display name, a key or a value (as text through the
    // code page) the expression matches somewhere, as the find bar matches a regular expression.
    static QList<qsizetype> matching(const ItemList &items, const QRegularExpression &expression,
                                     Where where);

private:
    BulkChange(Operation operation, QByteArray key, QByteArray argument);
    // The lines of record that change.
    qsizetype changedLines(const ItemRecord &record) const;
    template <typename Each>
    void forSelected(const ItemList &items, const QList<qsizetype> &indexes, Each each) const;

    Operation m_operation;
    QByteArray m_key;
    QByteArray m_argument;
};
