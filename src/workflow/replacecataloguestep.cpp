#include "replacecataloguestep.h"

#include <utility>

ReplaceCatalogueStep::ReplaceCatalogueStep(Target &target, const QString &text, ItemList before,
                                           qsizetype selectionBefore)
    : CatalogueStep(target, text, selectionBefore, -1)
    , m_other(std::move(before)) {
    markApplied();
}

void ReplaceCatalogueStep::swapLists(ItemList &items) {
    // Moving out reports nothing; moving in is one replacement.
    ItemList current(std::move(items));
    items = std::move(m_other);
    m_other = std::move(current);
}

void ReplaceCatalogueStep::apply(ItemList &items) {
    swapLists(items);
}

void ReplaceCatalogueStep::revert(ItemList &items) {
    swapLists(items);
}
