#pragma once

#include "listobserver.h"

#include <QObject>

class ItemList;

// An ItemList's reports as a Qt signal, for a view that only needs to know that the catalogue
// changed (find, a count): listChanged() follows every append, removal, change of a name or a
// record, clearing and replacement, once the list is in its new state (once for a whole
// replacement). The watcher detaches itself when destroyed; the list may be destroyed first.
class ItemListWatcher : public QObject, public ListObserver {
    Q_OBJECT

public:
    explicit ItemListWatcher(const ItemList &items, QObject *parent = nullptr);
    ~ItemListWatcher() override;

Q_SIGNALS:
    void listChanged();

protected:
    void endAppend() override;
    void endInsert() override { endAppend(); }
    void endRemove() override;
    void endClear() override;
    void changed(qsizetype row, Part part) override;
    void endReplace() override;
    void sequenceDestroyed() override { m_items = nullptr; }

private:
    const ItemList *m_items;
};
