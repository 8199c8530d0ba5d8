/*
 * An undoable insertion of a run of entries into an item list at one fixed index, undone by
 * removing that same run.
 */
#include "insertitemsstep.h"

#include <utility>

InsertItemsStep::InsertItemsStep(Target &target, const QString &text, qsizetype index,
                                 QList<ItemList::Entry> entries, qsizetype selectionBefore)
    : CatalogueStep(target, text, selectionBefore, index)
    , m_index(index)
    , m_entries(std::move(entries)) {
}

void InsertItemsStep::apply(ItemList &items) {
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        items.insert(m_index + i, m_entries.at(i).name, m_entries.at(i).record);
}

void InsertItemsStep::revert(ItemList &items) {
    // Removes from the last inserted position back to m_index, so no removal shifts an entry still
    // to be removed.
    for (qsizetype i = m_entries.size(); i > 0; --i)
        items.remove(m_index + i - 1);
}
