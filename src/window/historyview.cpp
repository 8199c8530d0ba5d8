/*
 * A dock widget that shows a HistoryModel in a read-only, single-selection list. The current row
 * follows the undo stack's index after each model reset and after each click or activation.
 */
#include "historyview.h"

#include "editingworkflow.h"
#include "historymodel.h"

#include <QListView>
#include <QUndoStack>

HistoryView::HistoryView(const EditingWorkflow &workflow, QWidget *parent)
    : QDockWidget(QStringLiteral("History"), parent)
    , m_history(workflow.history()) {
    setObjectName(QStringLiteral("HistoryView"));
    m_model = new HistoryModel(workflow, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setAccessibleName(QStringLiteral("History steps"));
    m_list->setModel(m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    setWidget(m_list);
    connect(m_model, &QAbstractItemModel::modelReset, this, &HistoryView::showPosition);
    // A click and Enter (activation) both emit the row as the position. showPosition then sets the
    // selection from the stack.
    const auto choose = [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT stepChosen(index.row());
        // Whatever the move did, the list shows where the history is.
        showPosition();
    };
    connect(m_list, &QAbstractItemView::clicked, this, choose);
    connect(m_list, &QAbstractItemView::activated, this, choose);
    showPosition();
}

void HistoryView::showPosition() {
    // Row n of the model stands for undo index n, so row 0 is the state before any step.
    const QModelIndex current = m_model->index(m_history.index());
    m_list->setCurrentIndex(current);
    m_list->scrollTo(current);
}
