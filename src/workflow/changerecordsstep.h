#pragma once

#include "cataloguestep.h"
#include "recordchange.h"

#include <QByteArray>
#include <QList>

// A change of the records of many entries at once; the order stays, and each name follows its
// record as Save item has it follow. Holds the new and the old record (and name) of each entry
// changed.
class ChangeRecordsStep : public CatalogueStep {
public:
    // changes in ascending index order, each inside target's list; the selection stays selection.
    ChangeRecordsStep(Target &target, const QString &text, RecordChanges changes,
                      qsizetype selection);

protected:
    void apply(ItemList &items) override;
    void revert(ItemList &items) override;

private:
    // Puts each change's record in, keeping the one it replaces in its place.
    void swapRecords(ItemList &items);
    // The value of record's last NAZEV line, or otherwise when it has none.
    static QByteArray nameIn(const ItemRecord &record, const QByteArray &otherwise);

    RecordChanges m_changes;
    // The names that go with the records in m_changes, once the step has been applied.
    QList<QByteArray> m_names;
};
