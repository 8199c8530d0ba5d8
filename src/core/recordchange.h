#pragma once

#include "itemrecord.h"

#include <QByteArray>
#include <QList>

// A new record for one entry of an ItemList, by index; a change of many items is a list of them
// in ascending index order. Applying it replaces the record and leaves the name as it is.
struct RecordChange {
    qsizetype index = -1;
    ItemRecord record;
};

using RecordChanges = QList<RecordChange>;
