#pragma once

#include "cataloguestep.h"
#include "itemlist.h"

// Import: the whole list replaced by another. Holds the list that is not in place (the one
// before while the step is done, the imported one while it is undone).
class ReplaceCatalogueStep : public CatalogueStep {
public:
    // For a replacement already made: before is the list as it was; no entry is selected after,
    // selectionBefore before.
    ReplaceCatalogueStep(Target &target, const QString &text, ItemList before,
                         qsizetype selectionBefore);

protected:
    void apply(ItemList &items) override;
    void revert(ItemList &items) override;

private:
    void swapLists(ItemList &items);

    ItemList m_other;
};
