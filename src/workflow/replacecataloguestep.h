#pragma once

#include "cataloguefile.h"
#include "cataloguestep.h"
#include "itemlist.h"

#include <optional>

// The whole list replaced by another (Import JSON, Load, File New). Holds the list that is not in
// place (the one before while the step is done, the new one while it is undone), moved, never
// copied; for Load and File New also what that list belonged to (CatalogueFileState), swapped
// with it.
class ReplaceCatalogueStep : public CatalogueStep {
public:
    // For a replacement already made: before is the list as it was; no entry is selected after,
    // selectionBefore before. fileBefore, when given, is what the list before belonged to.
    ReplaceCatalogueStep(Target &target, const QString &text, ItemList before,
                         qsizetype selectionBefore,
                         std::optional<CatalogueFileState> fileBefore = std::nullopt);

protected:
    void apply(ItemList &items) override;
    void revert(ItemList &items) override;

private:
    void swapLists(ItemList &items);

    ItemList m_other;
    std::optional<CatalogueFileState> m_otherFile;
};
