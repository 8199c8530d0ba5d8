#pragma once

#include "messagelog.h"

#include <QList>

class ItemList;
class ObservedListModel;

// What Valitate all writes to the log for entries it checks in their records, gathered while the
// walk runs and written in one step, so that the log's views follow once for the whole stretch
// instead of once per line (a view laid out again as lines arrive costs the square of the lines).
class ValidationBatch {
public:
    // Gathers the line "== NAME" for entry item of items, then validates its record as Validate
    // validates the same rows; true when it passes.
    bool check(const ItemList &items, qsizetype item);
    // Appends what was gathered since the last flush to log, in order: the lines and fault
    // records that writing each entry's headline and validation into log gives. model, the log's
    // model, sees it as one change.
    void flushTo(MessageLog &log, ObservedListModel &model);
    bool isEmpty() const { return m_ends.isEmpty(); }

private:
    // Where an entry's lines and faults end in m_gathered.
    struct Ends {
        qsizetype lines;
        qsizetype faults;
    };
    MessageLog m_gathered;
    QList<Ends> m_ends;
};
