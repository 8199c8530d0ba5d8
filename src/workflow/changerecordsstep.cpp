#include "changerecordsstep.h"

#include "catalogueterms.h"
#include "itemlist.h"

#include <optional>
#include <utility>

namespace {

// Above this many entries a change reaches the list's observers as one replacement: they then
// look at the list once, not once per entry.
constexpr qsizetype kReplaceAbove = 256;

} // namespace

ChangeRecordsStep::ChangeRecordsStep(Target &target, const QString &text, RecordChanges changes,
                                     qsizetype selection)
    : CatalogueStep(target, text, selection, selection)
    , m_changes(std::move(changes)) {
}

void ChangeRecordsStep::swapRecords(ItemList &items) {
    std::optional<ItemList::Replacement> replacement;
    if (m_changes.size() > kReplaceAbove)
        replacement.emplace(items);
    // The first time through, each entry's new name: as Save item names it, from the record's
    // last NAZEV line, or the name it has when the record holds none.
    const bool named = m_names.size() == m_changes.size();
    if (!named)
        m_names.reserve(m_changes.size());
    for (qsizetype k = 0; k < m_changes.size(); ++k) {
        RecordChange &change = m_changes[k];
        if (!named)
            m_names.append(nameIn(change.record, items.name(change.index)));
        QByteArray oldName = items.name(change.index);
        ItemRecord old = items.record(change.index);
        items.setRecord(change.index, std::move(change.record));
        items.setName(change.index, std::move(m_names[k]));
        change.record = std::move(old);
        m_names[k] = std::move(oldName);
    }
}

QByteArray ChangeRecordsStep::nameIn(const ItemRecord &record, const QByteArray &otherwise) {
    for (qsizetype line = record.count() - 1; line >= 0; --line) {
        const QByteArrayView text = record.lineView(line);
        if (ItemRecord::keyOf(text) == CatalogueTerms::NameKey)
            return ItemRecord::valueOf(text).toByteArray();
    }
    return otherwise;
}

void ChangeRecordsStep::apply(ItemList &items) {
    swapRecords(items);
}

void ChangeRecordsStep::revert(ItemList &items) {
    swapRecords(items);
}
