#pragma once

#include <QtGlobal>

// Told before and after each change of an ItemList or a MessageLog, so that a view model can
// bracket the change (Qt's begin/end calls) and anything else can follow it. Rows are indexes
// into the observed sequence; a begin call sees the sequence as it was, its end call as it is.
// Every call does nothing unless overridden.
class ListObserver {
public:
    // What changed of an entry.
    enum class Part { Name, Record };

    virtual ~ListObserver() = default;
    // An entry is appended at row, the last index afterwards.
    virtual void beginAppend(qsizetype row) { Q_UNUSED(row); }
    virtual void endAppend() {}
    // An entry is inserted at row; the entries from row on move one down.
    virtual void beginInsert(qsizetype row) { Q_UNUSED(row); }
    virtual void endInsert() {}
    // The entry at row is removed.
    virtual void beginRemove(qsizetype row) { Q_UNUSED(row); }
    virtual void endRemove() {}
    // Every entry is removed.
    virtual void beginClear() {}
    virtual void endClear() {}
    // The name or the record of the entry at row changed.
    virtual void changed(qsizetype row, Part part) {
        Q_UNUSED(row);
        Q_UNUSED(part);
    }
    // The whole sequence is replaced (a catalogue read into it): between these two calls it
    // changes without further reports, and after endReplace() nothing of it is known.
    virtual void beginReplace() {}
    virtual void endReplace() {}
    // The sequence is being destroyed: from now on the observer must neither use it nor remove
    // itself from it.
    virtual void sequenceDestroyed() {}
};
