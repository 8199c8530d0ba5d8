#pragma once

#include "listobserver.h"

#include <QAbstractListModel>
#include <QByteArrayView>
#include <QString>

// A list model over a sequence that reports its changes through ListObserver (ItemList,
// MessageLog). Single appends, inserts, removals and changes reach the views as row signals; a
// replacement of the whole sequence, and the changes made while a BulkChange lives, reach them as
// one model reset.
class ObservedListModel : public QAbstractListModel, public ListObserver {
    Q_OBJECT

public:
    // Qt::DisplayRole gives at most DisplayLength characters of a line (more than the widest
    // screen shows), then "…": a view lays out the whole text it is given, so a line of hundreds
    // of megabytes would stall or crash it. The whole line stays in the sequence.
    static constexpr qsizetype DisplayLength = 1024;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

    // Turns every change of the sequence during its life into one model reset, so that a
    // large change costs the views one update; a model over an ItemList makes it one
    // replacement of the list, reported so to every observer of the list. Nests. Show no dialog
    // while one lives: views must not read the model during the reset.
    class BulkChange {
    public:
        explicit BulkChange(ObservedListModel &model);
        ~BulkChange();
        BulkChange(const BulkChange &) = delete;
        BulkChange &operator=(const BulkChange &) = delete;

    private:
        ObservedListModel &m_model;
    };

protected:
    explicit ObservedListModel(QObject *parent = nullptr);

    virtual qsizetype sourceCount() const = 0;
    // bytes in the code page as shown: their first DisplayLength characters, then "…".
    static QString displayText(QByteArrayView bytes);

    void beginAppend(qsizetype row) override;
    void endAppend() override;
    void beginInsert(qsizetype row) override { beginAppend(row); }
    void endInsert() override { endAppend(); }
    void beginRemove(qsizetype row) override;
    void endRemove() override;
    void beginClear() override;
    void endClear() override;
    void changed(qsizetype row, Part part) override;
    void beginReplace() override;
    void endReplace() override;
    // What a BulkChange starts and ends: by default a replacement of the model's rows.
    virtual void beginBulkChange() { beginReplace(); }
    virtual void endBulkChange() { endReplace(); }

private:
    int m_bulkDepth = 0;
    bool m_clearing = false;
};
