#pragma once

#include <QDockWidget>

class ProblemsModel;
class QLabel;
class QTableView;

// The dock that lists every problem of the catalogue, under a line with their counts ("3 errors,
// 12 warnings"). Double-click or Enter on a row reports the item and the record's line it is
// about. Shows the model; does not own it.
class ProblemsPanel : public QDockWidget {
    Q_OBJECT

public:
    explicit ProblemsPanel(ProblemsModel &model, QWidget *parent = nullptr);

    QTableView *view() const { return m_view; }
    QLabel *summary() const { return m_summary; }

Q_SIGNALS:
    // item -1: a problem of the file itself, not of a stored item; row -1: of the whole item.
    void problemActivated(qsizetype item, int row);

private:
    ProblemsModel &m_model;
    QLabel *m_summary = nullptr;
    QTableView *m_view = nullptr;
};
