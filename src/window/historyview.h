#pragma once

#include <QDockWidget>

class EditingWorkflow;
class HistoryModel;
class QListView;
class QUndoStack;

// The History view: the steps of the catalogue's history in a list, the current position
// selected. A click on a row (or Enter on it) asks to go to that position (stepChosen); the
// view itself moves nothing. Hidden until its toggle action shows it.
class HistoryView : public QDockWidget {
    Q_OBJECT

public:
    // workflow must outlive the view.
    explicit HistoryView(const EditingWorkflow &workflow, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }

Q_SIGNALS:
    // Position index (0: before the first step) was chosen.
    void stepChosen(int index);

private:
    // Selects the row of the current position.
    void showPosition();

    const QUndoStack &m_history;
    HistoryModel *m_model = nullptr;
    QListView *m_list = nullptr;
};
