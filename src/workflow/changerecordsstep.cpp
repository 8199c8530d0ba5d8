#include "changerecordsstep.h"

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
    for (RecordChange &change : m_changes) {
        ItemRecord old = items.record(change.index);
        items.setRecord(change.index, std::move(change.record));
        change.record = std::move(old);
    }
}

void ChangeRecordsStep::apply(ItemList &items) {
    swapRecords(items);
}

void ChangeRecordsStep::revert(ItemList &items) {
    swapRecords(items);
}
