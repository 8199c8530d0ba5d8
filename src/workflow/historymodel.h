#pragma once

#include <QAbstractListModel>

class EditingWorkflow;
class QUndoStack;

// The steps of the catalogue's history as a list: row 0 is the start ("<start>"), row i the state
// after step i, numbered and named by the step's text ("2. Delete "Posta""), so that steps of the
// same name stay apart. The row of the current position is shown in bold; the row last written to
// the catalogue's file says so (" (written)"). Follows the workflow by its signals; the workflow
// must outlive the model.
class HistoryModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit HistoryModel(const EditingWorkflow &workflow, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void restart();

    const EditingWorkflow &m_workflow;
    const QUndoStack &m_history;
};
