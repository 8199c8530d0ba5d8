#pragma once

#include "cataloguestep.h"
#include "itemrecord.h"

#include <QByteArray>

// Save item: the rows stored into an entry (its record and name replaced) or as a new entry at
// the end of the list. Holds the entry's record and name before and after.
class SaveItemStep : public CatalogueStep {
public:
    // Stores record and name into entry index of target's list, or appends them for index -1;
    // the selection stays selection.
    SaveItemStep(Target &target, qsizetype index, QByteArray name, ItemRecord record,
                 qsizetype selection);

protected:
    void apply(ItemList &items) override;
    void revert(ItemList &items) override;

private:
    qsizetype m_index;
    bool m_added;
    QByteArray m_oldName;
    ItemRecord m_oldRecord;
    QByteArray m_name;
    ItemRecord m_record;
};
