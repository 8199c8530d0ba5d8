#pragma once

#include "observedlistmodel.h"

class ItemList;

// The display names of an ItemList, one row per entry, kept up to date as one of the list's
// observers. The list must outlive the model; the model detaches itself when destroyed. Its
// BulkChange is a replacement of the list (ItemList::beginReplace()), which every observer of
// the list is told of.
class ItemListModel : public ObservedListModel {
    Q_OBJECT

public:
    explicit ItemListModel(ItemList &items, QObject *parent = nullptr);
    ~ItemListModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    qsizetype sourceCount() const override;
    void beginBulkChange() override;
    void endBulkChange() override;

private:
    ItemList &m_items;
};
