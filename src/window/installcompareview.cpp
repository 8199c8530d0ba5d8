/*
 * Installs the comparison command once per form, recognised again by the action's object name.
 * When triggered, it takes the workflow's save file name or asks for a file, finds or creates the
 * CompareView child of the form, runs the comparison and brings that window to the front.
 */
#include "installcompareview.h"

#include "cataloguemenu.h"
#include "compareview.h"
#include "unit1.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>

void installCompareView(TForm1 &form) {
    const QString name = QStringLiteral("CompareWithFile1");
    if (form.findChild<QAction *>(name))
        return; // installed already
    QAction *action = catalogueMenu(form)->addAction(QStringLiteral("Compare with file on disk"));
    action->setObjectName(name);
    QObject::connect(action, &QAction::triggered, &form, [&form] {
        EditingWorkflow &workflow = form.workflow();
        QString path = workflow.saveFileName();
        // With no file loaded or saved, the user picks one; cancelling ends the command without
        // opening a view.
        if (path.isEmpty()) {
            const std::optional<QString> chosen = workflow.chooseComparisonFile();
            if (!chosen)
                return;
            path = *chosen;
        }
        auto *view = form.findChild<CompareView *>(QStringLiteral("compareView"));
        if (!view) {
            view = new CompareView(workflow, &form);
            // Qt::Window gives the child its own top-level window, while the form still owns and
            // deletes it.
            view->setWindowFlag(Qt::Window);
            // The list's selection goes through the window's own handler, which runs Select item
            // with its question, exactly as a click in the list does.
            QObject::connect(view, &CompareView::itemActivated, &form,
                             [&form](qsizetype index) { form.list->pickRow(int(index)); });
        }
        view->compareWith(path);
        view->show();
        view->raise();
        view->activateWindow();
    });
}
