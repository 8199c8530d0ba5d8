#pragma once

#include "cataloguestep.h"
#include "recordchange.h"

// A change of the records of many entries at once (names and order stay). Holds the new and
// the old record of each entry changed.
class ChangeRecordsStep : public CatalogueStep {
public:
    // changes in ascending index order, each inside target's list; the selection stays selection.
    ChangeRecordsStep(Target &target, const QString &text, RecordChanges changes,
                      qsizetype selection);

protected:
    void apply(ItemList &items) override;
    void revert(ItemList &items) override;

private:
    // Puts each change's record in, keeping the one it replaces in its place.
    void swapRecords(ItemList &items);

    RecordChanges m_changes;
};
