#pragma once

#include "cataloguestep.h"
#include "itemlist.h"

#include <QList>

// Paste or Duplicate: entries inserted one after the other. Holds the entries.
class InsertItemsStep : public CatalogueStep {
public:
    // Inserts entries at index of target's list (0 to its count), in order; the first of them is
    // selected after, selectionBefore before.
    InsertItemsStep(Target &target, const QString &text, qsizetype index,
                    QList<ItemList::Entry> entries, qsizetype selectionBefore);

protected:
    void apply(ItemList &items) override;
    void revert(ItemList &items) override;

private:
    qsizetype m_index;
    QList<ItemList::Entry> m_entries;
};
