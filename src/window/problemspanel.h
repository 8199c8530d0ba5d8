#pragma once

#include "problem.h"

#include <QDockWidget>

class ProblemsModel;
class ProblemsProxyModel;
class QAction;
class QLabel;
class QModelIndex;
class QTableView;
class QToolButton;

// The dock that lists the problems of the catalogue: a severity column with the style's error,
// warning and information icons, sorting by a click on any column's header (errors first, then
// item order, at start), and a filter button per severity that tells its count ("15 errors");
// notes are hidden until their button is pressed. Double-click or Enter on a row reports the item
// and the record's line it is about; so do the Next problem (F8) and Previous problem
// (Shift+F8) actions, which move to the next or previous row in the order shown (the first when
// none is current), wrapping around, and show the panel. Shows the model; does not own it.
class ProblemsPanel : public QDockWidget {
    Q_OBJECT

public:
    explicit ProblemsPanel(ProblemsModel &model, QWidget *parent = nullptr);

    QTableView *view() const { return m_view; }
    // "Checking..." while a full check runs, empty otherwise.
    QLabel *summary() const { return m_summary; }
    QToolButton *filterButton(Problem::Severity severity) const { return m_filters[int(severity)]; }
    ProblemsProxyModel *shownProblems() const { return m_shown; }
    // For the window's menu; their shortcuts work anywhere in the window.
    QAction *nextProblemAction() const { return m_next; }
    QAction *previousProblemAction() const { return m_previous; }

    // Moves delta rows from the current row (the first row when none is current) and reports
    // the problem there, as an activation does.
    void step(int delta);

    // A hidden panel's rows do not follow the model: they cost no memory and no time while the
    // background check fills the model. Shown again, it maps and sorts the model as it stands.
    void setVisible(bool visible) override;

Q_SIGNALS:
    // item -1: a problem of the file itself, not of a stored item; row -1: of the whole item.
    void problemActivated(qsizetype item, int row);
    // A note about a key that no item type knows: the items that hold it are wanted.
    void keyNoteActivated(const QByteArray &key);

private:
    void showCounts();
    void activate(const QModelIndex &index);

    ProblemsModel &m_model;
    ProblemsProxyModel *m_shown = nullptr;
    QLabel *m_summary = nullptr;
    QTableView *m_view = nullptr;
    QToolButton *m_filters[3] = {nullptr, nullptr, nullptr};
    QAction *m_next = nullptr;
    QAction *m_previous = nullptr;
};
