/*
 * Copies the entry's name and record when the step is built, before apply removes the entry, so
 * that revert can insert them back at the same index.
 */
#include "deleteitemstep.h"

#include "itemlist.h"

DeleteItemStep::DeleteItemStep(Target &target, const QString &text, qsizetype index)
    : CatalogueStep(target, text, index, -1)
    , m_index(index)
    , m_name(target.stepItems().name(index))
    , m_record(target.stepItems().record(index)) {
}

void DeleteItemStep::apply(ItemList &items) {
    items.remove(m_index);
}

void DeleteItemStep::revert(ItemList &items) {
    items.insert(m_index, m_name, m_record);
}
