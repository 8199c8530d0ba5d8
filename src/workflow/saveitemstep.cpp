/*
 * One saved entry as an undoable step: the entry's old name and record are taken when the step is
 * made, apply writes the new ones or appends them, and revert puts the old ones back or removes
 * the appended entry.
 */
#include "saveitemstep.h"

#include "codepage.h"
#include "itemlist.h"

#include <utility>

SaveItemStep::SaveItemStep(Target &target, qsizetype index, QByteArray name, ItemRecord record,
                           qsizetype selection)
    : CatalogueStep(target, QStringLiteral("Save item \"%1\"").arg(CodePage::toUnicode(name)),
                    selection, selection)
    , m_index(index < 0 ? target.stepItems().count() : index)
    , m_added(index < 0)
    , m_name(std::move(name))
    , m_record(std::move(record)) {
    if (!m_added) {
        // Read now, so the list must still hold the entry as it was before the save.
        m_oldName = target.stepItems().name(m_index);
        m_oldRecord = target.stepItems().record(m_index);
    }
}

void SaveItemStep::apply(ItemList &items) {
    if (m_added) {
        items.append(m_name, m_record);
        return;
    }
    items.setRecord(m_index, m_record);
    items.setName(m_index, m_name);
}

void SaveItemStep::revert(ItemList &items) {
    if (m_added) {
        // The appended entry is expected at m_index, the end it was appended to.
        items.remove(m_index);
        return;
    }
    items.setRecord(m_index, m_oldRecord);
    items.setName(m_index, m_oldName);
}
