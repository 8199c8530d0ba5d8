#pragma once

#include "itemrecord.h"
#include "listobserver.h"

#include <QByteArray>
#include <QList>

// The catalogue in memory: entries of a display name and the ItemRecord they own, in the order
// they were added. Indexes run from 0; display names need not be unique. Entries added by
// appendBuilt() keep their names and records in large blocks of the list's (see
// ItemRecord::Arena), so that they cost no allocation each; a name or record copied out of the
// list shares its block and stays valid however long it lives, whatever happens to the list.
//
// Every change is reported to each observer (ListObserver), in the order they were added: an
// entry appended, inserted or removed, a name or a record changed, the list cleared, and the whole
// list replaced (beginReplace() / endReplace(), which bracket changes reported as one).
class ItemList {
public:
    ItemList() = default;
    // A copy, or a list moved into, has no observers: they follow the list they were added to.
    ItemList(const ItemList &other);
    ItemList(ItemList &&other) noexcept;
    ItemList &operator=(const ItemList &other);
    ItemList &operator=(ItemList &&other);
    // Tells the observers left (ListObserver::sequenceDestroyed()).
    ~ItemList();

    qsizetype count() const { return m_entries.size(); }
    const QByteArray &name(qsizetype index) const { return m_entries.at(index).name; }
    const ItemRecord &record(qsizetype index) const { return m_entries.at(index).record; }

    // Appends an entry and returns its index.
    qsizetype append(QByteArray name, ItemRecord record);
    // Inserts an entry at index (0 to count()); the entries from index on move one down.
    // Reported as an insert, also at count().
    void insert(qsizetype index, QByteArray name, ItemRecord record);
    // The same with the record that builder holds (afterwards none is open), the name and the
    // record copied into the list's blocks. name may lie in the builder's lines.
    qsizetype appendBuilt(QByteArrayView name, ItemRecord::Builder &builder);
    // Reported only when the name differs from the one held.
    void setName(qsizetype index, QByteArray name);
    void setRecord(qsizetype index, ItemRecord record);
    void remove(qsizetype index);
    // Gives back the entries' memory too (blocks still held by names or records copied out of
    // the list stay until those go).
    void clear();
    void reserve(qsizetype size) { m_entries.reserve(size); }

    // The changes up to the matching endReplace() are one replacement of the whole list:
    // observers are told beginReplace() now and endReplace() at the end, nothing in between.
    // Nests; only the outermost pair is reported. Replacement brackets them for a scope.
    void beginReplace();
    void endReplace();
    class Replacement {
    public:
        explicit Replacement(ItemList &list)
            : m_list(list) {
            m_list.beginReplace();
        }
        ~Replacement() { m_list.endReplace(); }
        Replacement(const Replacement &) = delete;
        Replacement &operator=(const Replacement &) = delete;

    private:
        ItemList &m_list;
    };

    // Observing changes nothing in the list, so a const list takes observers. An observer must
    // be removed before it is destroyed, unless the list was destroyed first; adding one twice
    // adds it once.
    void addObserver(ListObserver *observer) const;
    void removeObserver(ListObserver *observer) const;

    // How an entry is stored (public only so that Qt can be told it moves by memcpy).
    struct Entry {
        QByteArray name;
        ItemRecord record;
    };

private:
    // Calls report on every observer, unless a replacement is under way.
    template <typename Report> void notify(Report report);

    QList<Entry> m_entries;
    // Names and records in blocks of their own, so that records replaced free their blocks even
    // while the names stay. A copy or move of the list starts blocks of its own.
    ItemRecord::Arena m_names;
    ItemRecord::Arena m_records;
    mutable QList<ListObserver *> m_observers;
    int m_replaceDepth = 0;
};

// Entries move by memcpy when the list grows, which lets a large list grow in place.
Q_DECLARE_TYPEINFO(ItemList::Entry, Q_RELOCATABLE_TYPE);
