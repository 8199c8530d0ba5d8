/*
 * Returns the menu bar's direct child menu named "Catalogue1", adding it at the end of the bar
 * under that name only when none exists yet.
 */
#include "cataloguemenu.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

QMenu *catalogueMenu(QMainWindow &window) {
    const QString name = QStringLiteral("Catalogue1");
    if (auto *menu = window.menuBar()->findChild<QMenu *>(name, Qt::FindDirectChildrenOnly))
        return menu;
    QMenu *menu = window.menuBar()->addMenu(QStringLiteral("Catalogue"));
    menu->setObjectName(name);
    return menu;
}
