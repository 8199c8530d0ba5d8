#pragma once

#include "itemrecord.h"

#include <QByteArray>
#include <QList>

class ListObserver;

// The catalogue in memory: entries of a display name and the ItemRecord they own, in the order
// they were added. Indexes run from 0; display names need not be unique.
class ItemList {
public:
    qsizetype count() const { return m_entries.size(); }
    const QByteArray &name(qsizetype index) const { return m_entries.at(index).name; }
    const ItemRecord &record(qsizetype index) const { return m_entries.at(index).record; }

    // Appends an entry and returns its index.
    qsizetype append(QByteArray name, ItemRecord record);
    void setName(qsizetype index, QByteArray name);
    void setRecord(qsizetype index, ItemRecord record);
    void remove(qsizetype index);
    void clear();
    void reserve(qsizetype size) { m_entries.reserve(size); }

    // At most one observer; nullptr detaches it. The observer must outlive its attachment.
    void setObserver(ListObserver *observer) { m_observer = observer; }

    // How an entry is stored (public only so that Qt can be told it moves by memcpy).
    struct Entry {
        QByteArray name;
        ItemRecord record;
    };

private:
    QList<Entry> m_entries;
    ListObserver *m_observer = nullptr;
};

// Entries move by memcpy when the list grows, which lets a large list grow in place.
Q_DECLARE_TYPEINFO(ItemList::Entry, Q_RELOCATABLE_TYPE);
