#pragma once

#include "problem.h"

#include <QSortFilterProxyModel>

class ProblemsModel;

// The problems in the order and selection the panel shows: the severities switched on (errors
// and warnings at first, notes not), sorted by any column through the model's own comparison;
// rows that compare equal keep the item order, whichever the direction. Errors first at start.
class ProblemsProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    // model must outlive the proxy.
    explicit ProblemsProxyModel(ProblemsModel &model, QObject *parent = nullptr);

    bool isShown(Problem::Severity severity) const { return m_shown[int(severity)]; }
    void setShown(Problem::Severity severity, bool shown);

    ProblemsModel &problems() const { return m_model; }

    // Whether the proxy follows the model. A proxy keeps two maps as long as the model has rows,
    // and sorts again on every change; one that does not follow shows no rows (but the model's
    // columns and headers, so that a view keeps its column widths) and costs nothing. Following
    // again maps and sorts the model as it then stands. On at start.
    bool isFollowing() const { return sourceModel() != m_noRows; }
    void setFollowing(bool following);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    ProblemsModel &m_model;
    QAbstractItemModel *m_noRows = nullptr;
    bool m_shown[3] = {true, true, false};
};
