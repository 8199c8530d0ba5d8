#pragma once

#include "observedlistmodel.h"

class ItemList;

// The display names of an ItemList, one row per entry, kept up to date through the list's
// observer. The list must outlive the model; the model detaches itself when destroyed.
class ItemListModel : public ObservedListModel {
    Q_OBJECT

public:
    explicit ItemListModel(ItemList &items, QObject *parent = nullptr);
    ~ItemListModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    qsizetype sourceCount() const override;

private:
    ItemList &m_items;
};
