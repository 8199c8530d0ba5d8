#include "replacecataloguestep.h"

#include <utility>

ReplaceCatalogueStep::ReplaceCatalogueStep(Target &target, const QString &text, ItemList before,
                                           qsizetype selectionBefore,
                                           std::optional<CatalogueFileState> fileBefore)
    : CatalogueStep(target, text, selectionBefore, -1)
    , m_other(std::move(before))
    , m_otherFile(std::move(fileBefore)) {
    markApplied();
}

void ReplaceCatalogueStep::swapLists(ItemList &items) {
    // The file first: those told of the replacement find what belongs to the list moved in.
    if (m_otherFile)
        target().exchangeFileState(*m_otherFile);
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
