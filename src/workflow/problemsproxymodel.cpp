#include "problemsproxymodel.h"

#include "problemsmodel.h"

ProblemsProxyModel::ProblemsProxyModel(ProblemsModel &model, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_model(model) {
    setSourceModel(&model);
    setDynamicSortFilter(true);
    sort(ProblemsModel::SeverityColumn, Qt::AscendingOrder);
}

void ProblemsProxyModel::setShown(Problem::Severity severity, bool shown) {
    if (m_shown[int(severity)] == shown)
        return;
    m_shown[int(severity)] = shown;
    invalidateRowsFilter();
}

void ProblemsProxyModel::setFollowing(bool following) {
    if (following == isFollowing())
        return;
    setSourceModel(following ? &m_model : nullptr);
}

bool ProblemsProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    return !sourceParent.isValid() && m_shown[int(m_model.severity(sourceRow))];
}

bool ProblemsProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const int order = m_model.compare(left.row(), right.row(), sortColumn());
    if (order != 0)
        return order < 0;
    // Equal rows stay in item order: a descending sort swaps its arguments.
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}
