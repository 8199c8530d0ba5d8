/*
 * Keeps the entries and reports each change through notify(): adding, inserting, removing and
 * clearing report a begin before the change and an end after it, while setName() and setRecord()
 * report one changed() afterwards. While m_replaceDepth is above zero notify() is silent, so the
 * assignments bracket themselves in beginReplace() and endReplace() and observers hear a single
 * replacement. Copies and moves take only the entries; the observers and arenas stay with their
 * own list.
 */
#include "itemlist.h"

#include <utility>

// Names and records copied this way still share the other list's blocks; this list's arenas start
// empty.
ItemList::ItemList(const ItemList &other)
    : m_entries(other.m_entries) {
}

ItemList::ItemList(ItemList &&other) noexcept
    : m_entries(std::move(other.m_entries)) {
}

ItemList &ItemList::operator=(const ItemList &other) {
    // Self-assignment is skipped, so observers hear no replacement when nothing changes.
    if (this != &other) {
        beginReplace();
        m_entries = other.m_entries;
        endReplace();
    }
    return *this;
}

ItemList &ItemList::operator=(ItemList &&other) {
    if (this != &other) {
        beginReplace();
        m_entries = std::move(other.m_entries);
        endReplace();
    }
    return *this;
}

ItemList::~ItemList() {
    // Taken out first, so an observer that calls removeObserver() while reacting alters nothing
    // being iterated.
    const QList<ListObserver *> observers = std::exchange(m_observers, {});
    for (ListObserver *observer : observers)
        observer->sequenceDestroyed();
}

template <typename Report> void ItemList::notify(Report report) {
    if (m_replaceDepth > 0)
        return;
    // By index: an observer may be removed by another one's reaction.
    for (qsizetype i = 0; i < m_observers.size(); ++i)
        report(*m_observers.at(i));
}

qsizetype ItemList::append(QByteArray name, ItemRecord record) {
    // The new entry's index is the old count: a list of 3 appends at row 3.
    const qsizetype row = m_entries.size();
    notify([row](ListObserver &observer) { observer.beginAppend(row); });
    // No advice on the entries' pages: it would split their mapping, and a large list could no
    // longer grow in place (mremap) but only by a copy, twice its size at the peak.
    m_entries.append(Entry{std::move(name), std::move(record)});
    notify([](ListObserver &observer) { observer.endAppend(); });
    return row;
}

void ItemList::insert(qsizetype index, QByteArray name, ItemRecord record) {
    notify([index](ListObserver &observer) { observer.beginInsert(index); });
    m_entries.insert(index, Entry{std::move(name), std::move(record)});
    notify([](ListObserver &observer) { observer.endInsert(); });
}

qsizetype ItemList::appendBuilt(QByteArrayView name, ItemRecord::Builder &builder) {
    // The name first: it may lie in the builder, which take() empties.
    QByteArray stored = m_names.copy(name);
    return append(std::move(stored), builder.take(m_records));
}

void ItemList::setName(qsizetype index, QByteArray name) {
    Entry &entry = m_entries[index];
    // An equal name is neither stored nor reported.
    if (entry.name == name)
        return;
    entry.name = std::move(name);
    notify([index](ListObserver &observer) { observer.changed(index, ListObserver::Part::Name); });
}

void ItemList::setRecord(qsizetype index, ItemRecord record) {
    m_entries[index].record = std::move(record);
    notify(
        [index](ListObserver &observer) { observer.changed(index, ListObserver::Part::Record); });
}

void ItemList::remove(qsizetype index) {
    notify([index](ListObserver &observer) { observer.beginRemove(index); });
    m_entries.remove(index);
    notify([](ListObserver &observer) { observer.endRemove(); });
}

void ItemList::clear() {
    notify([](ListObserver &observer) { observer.beginClear(); });
    // Assigning an empty list, not only emptying it, lets the storage go; the arenas then drop
    // their blocks once no copied name or record holds them.
    m_entries = QList<Entry>();
    m_names.release();
    m_records.release();
    notify([](ListObserver &observer) { observer.endClear(); });
}

void ItemList::beginReplace() {
    // Notifies before incrementing, since notify() is silent once the depth is above zero.
    if (m_replaceDepth == 0)
        notify([](ListObserver &observer) { observer.beginReplace(); });
    ++m_replaceDepth;
}

void ItemList::endReplace() {
    // An unmatched endReplace() is ignored, so the depth never goes negative.
    if (m_replaceDepth == 0)
        return;
    // Decrements first, so the outermost end reaches notify() at depth 0 and is reported.
    if (--m_replaceDepth == 0)
        notify([](ListObserver &observer) { observer.endReplace(); });
}

void ItemList::addObserver(ListObserver *observer) const {
    // Null and an observer already present are ignored.
    if (observer && !m_observers.contains(observer))
        m_observers.append(observer);
}

void ItemList::removeObserver(ListObserver *observer) const {
    // Removing an observer never added does nothing.
    m_observers.removeAll(observer);
}
