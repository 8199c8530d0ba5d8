#pragma once

#include <QAbstractListModel>

class QUndoStack;

// The steps of a history as a list: row 0 is the start ("<start>"), row i the state after step
// i, named by the step's text. The row of the current position is shown in bold. Follows the
// stack by its signals; the stack must outlive the model.
class HistoryModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit HistoryModel(const QUndoStack &history, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void restart();

    const QUndoStack &m_history;
};
