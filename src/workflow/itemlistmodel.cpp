/*
 * Shows the name of each entry of an ItemList as a row, registering as the list's observer in the
 * constructor and leaving in the destructor. A BulkChange here becomes a replacement of the list
 * itself, which its observers, this model among them, receive as one reset.
 */
#include "itemlistmodel.h"

#include "itemlist.h"

ItemListModel::ItemListModel(ItemList &items, QObject *parent)
    : ObservedListModel(parent)
    , m_items(items) {
    m_items.addObserver(this);
}

ItemListModel::~ItemListModel() {
    m_items.removeObserver(this);
}

QVariant ItemListModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return displayText(m_items.name(index.row()));
}

qsizetype ItemListModel::sourceCount() const {
    return m_items.count();
}

void ItemListModel::beginBulkChange() {
    m_items.beginReplace();
}

void ItemListModel::endBulkChange() {
    m_items.endReplace();
}
