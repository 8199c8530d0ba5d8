#pragma once

#include "cataloguestep.h"
#include "itemrecord.h"

#include <QByteArray>

// Delete (or Cut): one entry taken out of the list. Holds the entry and where it stood.
class DeleteItemStep : public CatalogueStep {
public:
    // Removes entry index of target's list, which is selected before; none is selected after.
    DeleteItemStep(Target &target, const QString &text, qsizetype index);

protected:
    void apply(ItemList &items) override;
    void revert(ItemList &items) override;

private:
    qsizetype m_index;
    QByteArray m_name;
    ItemRecord m_record;
};
