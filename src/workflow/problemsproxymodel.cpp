/*
 * Filters the problem rows by the severities switched on and sorts them with
 * ProblemsModel::compare. While the proxy does not follow the model, NoRows takes the model's
 * place as the source: it has the model's columns and headers but no rows, so nothing is mapped or
 * sorted.
 */
#include "problemsproxymodel.h"

#include "problemsmodel.h"

namespace {

// Stands in for the problems while the proxy does not follow them: their columns and headers, and
// no rows.
class NoRows : public QAbstractTableModel {
public:
    NoRows(const QAbstractItemModel &columnsOf, QObject *parent)
        : QAbstractTableModel(parent)
        , m_columnsOf(columnsOf) {}

    int rowCount(const QModelIndex & = QModelIndex()) const override { return 0; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override {
        // Indexes below the top level get no columns, so views see a flat table.
        return parent.isValid() ? 0 : m_columnsOf.columnCount();
    }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        return m_columnsOf.headerData(section, orientation, role);
    }

private:
    const QAbstractItemModel &m_columnsOf;
};

} // namespace

ProblemsProxyModel::ProblemsProxyModel(ProblemsModel &model, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_model(model)
    , m_noRows(new NoRows(model, this)) {
    setSourceModel(&model);
    // With dynamic sorting and filtering, rows the model adds or changes are filtered and put in
    // order as they come.
    setDynamicSortFilter(true);
    sort(ProblemsModel::SeverityColumn, Qt::AscendingOrder);
}

void ProblemsProxyModel::setShown(Problem::Severity severity, bool shown) {
    if (m_shown[int(severity)] == shown)
        return;
    m_shown[int(severity)] = shown;
    // Only rows are filtered again; the columns are kept.
    invalidateRowsFilter();
}

void ProblemsProxyModel::setFollowing(bool following) {
    if (following == isFollowing())
        return;
    // Changing the source model resets the proxy, so following again maps and sorts the model as
    // it stands.
    setSourceModel(following ? static_cast<QAbstractItemModel *>(&m_model) : m_noRows);
}

bool ProblemsProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    // m_model is read here even while NoRows is the source; that works because NoRows has no rows
    // to ask about.
    return !sourceParent.isValid() && m_shown[int(m_model.severity(sourceRow))];
}

bool ProblemsProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    // A sign from the model's comparison; 0 falls through to the row order below.
    const int order = m_model.compare(left.row(), right.row(), sortColumn());
    if (order != 0)
        return order < 0;
    // Equal rows stay in item order: a descending sort swaps its arguments.
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}
