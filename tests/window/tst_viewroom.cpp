#include "historyview.h"
#include "keyvaluegrid.h"
#include "problemspanel.h"
#include "scriptedform.h"

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

// The views below the grid on a screen little higher than the window: the window grows as far as
// the screen lets it, the views give up the rest, and together they are tabs of one dock.
class TestViewRoom : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void viewsLeaveTheGridItsRows_data();
    void viewsLeaveTheGridItsRows();
};

namespace {

int shownGridRows(const TForm1 &form) {
    return form.itemedit()->viewport()->height() /
           form.itemedit()->verticalHeader()->defaultSectionSize();
}

// The "»" of the item toolbar: shown when a button did not fit.
bool toolbarOverflows(const TForm1 &form) {
    const auto *extension = form.ToolBar2()->findChild<QToolButton *>(u"qt_toolbar_ext_button"_qs);
    return extension && extension->isVisible();
}

// The title of the view in front where views share the area as tabs, empty without tabs.
QString frontTab(const TForm1 &form) {
    for (const QTabBar *tabs : form.findChildren<QTabBar *>()) {
        if (tabs->isVisible() && tabs->count() > 1)
            return tabs->tabText(tabs->currentIndex());
    }
    return {};
}

} // namespace

void TestViewRoom::viewsLeaveTheGridItsRows_data() {
    QTest::addColumn<bool>("historyFirst");
    QTest::newRow("problems, then history") << false;
    QTest::newRow("history, then problems") << true;
}

void TestViewRoom::viewsLeaveTheGridItsRows() {
    QFETCH(bool, historyFirst);
    FixedClock clock;
    auto w = ScriptedForm::makeActive(clock);
    TForm1 &form = *w->form;
    w->prompter.openChoices << QStringLiteral(VANDREL_TEST_DATA "/workflow/problems.deu");
    form.Load1()->trigger();
    const QRect area = form.screen()->availableGeometry();
    const QRect start = form.frameGeometry();
    QVERIFY(start.height() < area.height()); // the window's start size, with some room below
    QCOMPARE(start.width(), 848);
    QVERIFY(shownGridRows(form) >= 8);
    QVERIFY(!toolbarOverflows(form));

    QList<QAction *> views{form.problemsAction(), form.historyAction()};
    if (historyFirst)
        std::reverse(views.begin(), views.end());
    for (QAction *view : views) {
        view->trigger();
        QTRY_VERIFY(shownGridRows(form) >= 8);
        QTest::qWait(20); // nothing takes them back
        QVERIFY2(shownGridRows(form) >= 8, qPrintable(QString::number(shownGridRows(form))));
        QVERIFY(area.contains(form.frameGeometry()));
        QVERIFY(!toolbarOverflows(form));
        QVERIFY(form.button1()->isVisible());
        // The view just opened is in front.
        auto *dock = qobject_cast<QDockWidget *>(view->parent());
        QVERIFY(dock);
        QTRY_COMPARE(frontTab(form),
                     dock == views.constFirst()->parent() ? QString() : dock->windowTitle());
    }
    // The screen's room was taken, no more.
    QCOMPARE(form.frameGeometry().height(), area.height());
    QVERIFY(form.problemsPanel()->isVisible() && form.historyView()->isVisible());
    QCOMPARE(form.tabifiedDockWidgets(form.problemsPanel()),
             QList<QDockWidget *>{form.historyView()});
    QCOMPARE(form.dockWidgetArea(form.historyView()), Qt::BottomDockWidgetArea);
}

int main(int argc, char **argv) {
    // A screen 79 pixels higher than the window at its start size.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return 2;
    file.write(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1024, "height": 560,)"
               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", (u"offscreen:configfile="_qs + config).toLocal8Bit());
    QApplication app(argc, argv);
    TestViewRoom test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewroom.moc"
