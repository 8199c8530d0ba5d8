/*
 * Runs each step's change on the target's list, then gives the target the selection recorded for
 * that direction. A step marked as applied skips its first apply but still sets the selection.
 */
#include "cataloguestep.h"

#include "itemlist.h"

CatalogueStep::CatalogueStep(Target &target, const QString &text, qsizetype selectionBefore,
                             qsizetype selectionAfter)
    : QUndoCommand(text)
    , m_target(target)
    , m_selectionBefore(selectionBefore)
    , m_selectionAfter(selectionAfter) {
}

void CatalogueStep::undo() {
    revert(m_target.stepItems());
    m_target.setStepSelection(m_selectionBefore);
}

void CatalogueStep::redo() {
    if (m_skipRedo)
        m_skipRedo = false;
    else
        apply(m_target.stepItems());
    m_target.setStepSelection(m_selectionAfter);
}
