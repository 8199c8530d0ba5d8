/*
 * Builds the problems dock and the find bar once per window and puts their entries in the
 * Catalogue menu. Both panels send their go-to requests through goToItem. The find bar's matches
 * are thrown away when the item list model resets, gains or loses rows, or changes data, and when
 * an item becomes saved; its position follows the list selection.
 */
#include "catalogueviews.h"

#include "cataloguemenu.h"
#include "findbar.h"
#include "problemsmodel.h"
#include "problemspanel.h"
#include "unit1.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>

namespace {

// Selects item in the list as the user would, so that Select item runs with its question, and
// puts the grid's current cell on row of the record once the item is in the grid.
void goToItem(TForm1 &form, qsizetype item, int row) {
    EditingWorkflow &workflow = form.workflow();
    // An item index outside the list, such as a stale match or problem, does nothing.
    if (item < 0 || item >= workflow.items().count())
        return;
    form.list->pickRow(int(item));
    form.list->scrollTo(form.list->model()->index(int(item), 0));
    // The row is set only when the workflow shows item as both the last loaded and the selected
    // one, which is not the case when the selection was refused. The row must also exist among the
    // grid's lines; a negative row leaves the current cell where it is.
    if (row >= 0 && workflow.lastItemIndex() == item && workflow.listSelection() == item &&
        row < workflow.rows().lineCount())
        workflow.rows().setCurrentCell(row, GridRows::ValueColumn);
}

} // namespace

void installCatalogueViews(TForm1 &form) {
    // An existing ProblemsPanel child named "problemsPanel" means the views are already installed.
    if (form.findChild<ProblemsPanel *>(QStringLiteral("problemsPanel")))
        return;
    EditingWorkflow &workflow = form.workflow();
    QMenu *menu = catalogueMenu(form);

    auto *model = new ProblemsModel(workflow.items(), QLocale(), &form);
    auto *panel = new ProblemsPanel(*model, &form);
    form.addDockWidget(Qt::BottomDockWidgetArea, panel);
    panel->hide();
    model->follow(workflow);
    QAction *problems = panel->toggleViewAction();
    problems->setText(QStringLiteral("Problems"));
    problems->setObjectName(QStringLiteral("Problems1"));
    menu->addAction(problems);
    QObject::connect(panel, &ProblemsPanel::problemActivated, &form,
                     [&form](qsizetype item, int row) { goToItem(form, item, row); });

    auto *bar = new FindBar(
        workflow.items(), [&workflow] { return workflow.listSelection(); }, form.Panel2);
    bar->hide();
    // Inserted at the list's index, the bar sits just before the list; without a box layout it
    // stays an unplaced child.
    if (auto *layout = qobject_cast<QBoxLayout *>(form.Panel2->layout()))
        layout->insertWidget(layout->indexOf(form.list), bar);
    QAction *find = menu->addAction(QStringLiteral("Find..."));
    find->setObjectName(QStringLiteral("Find1"));
    find->setShortcut(QKeySequence::Find);
    // Window scope lets Ctrl+F work from any widget in the window, not only from the menu.
    find->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(find, &QAction::triggered, bar, &FindBar::open);
    QObject::connect(bar, &FindBar::goTo, &form,
                     [&form](qsizetype item, int row) { goToItem(form, item, row); });

    // The matches follow the catalogue, the position the selection.
    QAbstractItemModel *list = &workflow.itemListModel();
    QObject::connect(list, &QAbstractItemModel::modelReset, bar, &FindBar::invalidate);
    QObject::connect(list, &QAbstractItemModel::rowsInserted, bar, &FindBar::invalidate);
    QObject::connect(list, &QAbstractItemModel::rowsRemoved, bar, &FindBar::invalidate);
    QObject::connect(list, &QAbstractItemModel::dataChanged, bar, &FindBar::invalidate);
    QObject::connect(&workflow, &EditingWorkflow::itemSavedChanged, bar, [bar](bool saved) {
        if (saved)
            bar->invalidate();
    });
    QObject::connect(&workflow, &EditingWorkflow::listSelectionChanged, bar,
                     &FindBar::updatePosition);
}
