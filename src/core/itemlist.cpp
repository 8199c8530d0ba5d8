#include "itemlist.h"

#include "listobserver.h"

qsizetype ItemList::append(QByteArray name, ItemRecord record) {
    const qsizetype row = m_entries.size();
    if (m_observer)
        m_observer->beginAppend(row);
    m_entries.append(Entry{std::move(name), std::move(record)});
    if (m_observer)
        m_observer->endAppend();
    return row;
}

void ItemList::setName(qsizetype index, QByteArray name) {
    m_entries[index].name = std::move(name);
    if (m_observer)
        m_observer->changed(index);
}

void ItemList::setRecord(qsizetype index, ItemRecord record) {
    m_entries[index].record = std::move(record);
}

void ItemList::remove(qsizetype index) {
    if (m_observer)
        m_observer->beginRemove(index);
    m_entries.remove(index);
    if (m_observer)
        m_observer->endRemove();
}

void ItemList::clear() {
    if (m_observer)
        m_observer->beginClear();
    m_entries.clear();
    if (m_observer)
        m_observer->endClear();
}
