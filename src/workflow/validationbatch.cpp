/*
 * Gathers each entry's headline and validation into a private MessageLog, noting where each
 * entry's lines and faults end, then replays all of it into the real log under one bulk change.
 */
#include "validationbatch.h"

#include "itemlist.h"
#include "observedlistmodel.h"
#include "validation.h"

bool ValidationBatch::check(const ItemList &items, qsizetype item) {
    m_gathered.append(QByteArrayLiteral("== ") + items.name(item));
    const bool passed = ValidateGrid(items.record(item), m_gathered);
    // Ends are running totals: with a headline, two fault lines and a verdict, the first entry
    // ends at {4, 2}.
    m_ends.append({m_gathered.count(), m_gathered.faults().size()});
    return passed;
}

void ValidationBatch::flushTo(MessageLog &log, ObservedListModel &model) {
    if (m_ends.isEmpty())
        return;
    // Held to the end of the function, so every append below is one change for the model.
    const ObservedListModel::BulkChange change(model);
    const QList<QByteArray> &lines = m_gathered.lines();
    const QList<Fault> &faults = m_gathered.faults();
    qsizetype line = 0;
    qsizetype fault = 0;
    // line and fault carry on across entries, since each Ends is cumulative.
    for (const Ends &ends : std::as_const(m_ends)) {
        // The headline; then the validation's faults, each a line of its own, come before its
        // closing verdict.
        log.append(lines.at(line++));
        for (; fault < ends.faults; ++fault, ++line)
            log.append(faults.at(fault), lines.at(line));
        for (; line < ends.lines; ++line)
            log.append(lines.at(line));
    }
    // Emptied so that isEmpty() is true and the next flush starts from nothing.
    m_ends.clear();
    m_gathered.clear();
}
