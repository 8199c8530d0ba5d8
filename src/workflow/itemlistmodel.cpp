#include "itemlistmodel.h"

#include "itemlist.h"

ItemListModel::ItemListModel(ItemList &items, QObject *parent)
    : ObservedListModel(parent)
    , m_items(items) {
    m_items.setObserver(this);
}

ItemListModel::~ItemListModel() {
    m_items.setObserver(nullptr);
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
