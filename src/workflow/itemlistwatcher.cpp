/*
 * Turns each completed change that an ItemList reports into listChanged(), whatever row or part it
 * touched.
 */
#include "itemlistwatcher.h"

#include "itemlist.h"

ItemListWatcher::ItemListWatcher(const ItemList &items, QObject *parent)
    : QObject(parent)
    , m_items(&items) {
    m_items->addObserver(this);
}

ItemListWatcher::~ItemListWatcher() {
    // m_items is null once sequenceDestroyed() has run, when there is no list left to detach from.
    if (m_items)
        m_items->removeObserver(this);
}

void ItemListWatcher::endAppend() {
    Q_EMIT listChanged();
}

void ItemListWatcher::endRemove() {
    Q_EMIT listChanged();
}

void ItemListWatcher::endClear() {
    Q_EMIT listChanged();
}

void ItemListWatcher::changed(qsizetype row, Part part) {
    Q_UNUSED(row);
    Q_UNUSED(part);
    Q_EMIT listChanged();
}

void ItemListWatcher::endReplace() {
    Q_EMIT listChanged();
}
