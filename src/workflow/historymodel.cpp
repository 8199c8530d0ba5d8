/*
 * Presents the undo stack of an EditingWorkflow as a list model whose extra row 0 stands for the
 * state before any step. A move of the stack's index or of the written position resets the whole
 * model, and data() reads every row afresh from the stack.
 */
#include "historymodel.h"

#include "editingworkflow.h"

#include <QFont>
#include <QUndoStack>

HistoryModel::HistoryModel(const EditingWorkflow &workflow, QObject *parent)
    : QAbstractListModel(parent)
    , m_workflow(workflow)
    , m_history(workflow.history()) {
    // A push drops the steps after the position and clear() drops all: both move the index.
    connect(&m_history, &QUndoStack::indexChanged, this, &HistoryModel::restart);
    connect(&workflow, &EditingWorkflow::writtenPositionChanged, this, &HistoryModel::restart);
}

void HistoryModel::restart() {
    // A reset rather than row signals, because one push can drop any number of later steps at
    // once.
    beginResetModel();
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex &parent) const {
    // count() steps give count() + 1 states: three steps show as rows 0 to 3.
    return parent.isValid() ? 0 : m_history.count() + 1;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    if (role == Qt::DisplayRole) {
        QString text = row == 0 ? QStringLiteral("<start>")
                                : QStringLiteral("%1. %2").arg(row).arg(m_history.text(row - 1));
        if (row == m_workflow.writtenPosition())
            text += QStringLiteral(" (written)");
        return text;
    }
    // index() is the number of steps applied, which is exactly the row of the current state.
    if (role == Qt::FontRole && row == m_history.index()) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}
