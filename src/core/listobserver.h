#pragma once

#include <QtGlobal>

// Told before and after each change of an ItemList or a MessageLog, so that a view model can
// bracket the change (Qt's begin/end calls). Rows are indexes into the observed list.
class ListObserver {
public:
    virtual ~ListObserver() = default;
    virtual void beginAppend(qsizetype row) = 0;
    virtual void endAppend() = 0;
    virtual void beginRemove(qsizetype row) = 0;
    virtual void endRemove() = 0;
    virtual void beginClear() = 0;
    virtual void endClear() = 0;
    virtual void changed(qsizetype row) { Q_UNUSED(row); }
};
