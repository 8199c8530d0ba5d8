#include "editingworkflow.h"
#include "findbar.h"
#include "fixedclock.h"
#include "gridrows.h"
#include "keyvaluegrid.h"
#include "problemsmodel.h"
#include "problemspanel.h"
#include "scriptedprompter.h"
#include "unit1.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>

namespace {

const QString kProblems = QStringLiteral(VANDREL_TEST_DATA "/workflow/problems.deu");

struct Window {
    FixedClock clock;
    ScriptedPrompter prompter;
    QStringList errors;
    std::unique_ptr<TForm1> form;
    ProblemsPanel *panel = nullptr;
    FindBar *bar = nullptr;

    Window() {
        TForm1::Seams seams;
        seams.prompter = &prompter;
        seams.showError = [this](const QString &text) { errors.append(text); };
        seams.clock = &clock;
        seams.languageFilePath = QStringLiteral(VANDREL_TEST_DATA "/window/types.lng");
        form = std::make_unique<TForm1>(seams);
        panel = form->problemsPanel();
        bar = form->findBar();
        form->show();
        form->activateWindow();
    }

    void load(const QString &path) {
        prompter.openChoices << path;
        form->Load1()->trigger();
    }
    QAction *catalogueAction(const QString &text) const {
        for (QAction *menu : form->menuBar()->actions()) {
            if (menu->text() == u"Catalogue"_qs && menu->menu()) {
                for (QAction *action : menu->menu()->actions()) {
                    if (action->text() == text)
                        return action;
                }
            }
        }
        return nullptr;
    }
    // The first row of the problems whose message starts with text.
    QModelIndex problemRow(const QString &text) const {
        QAbstractItemModel *model = panel->view()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex message = model->index(r, ProblemsModel::MessageColumn);
            if (message.data().toString().startsWith(text))
                return message;
        }
        return {};
    }
    GridRows &rows() { return form->workflow().rows(); }
};

} // namespace

class TestCatalogueViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hiddenUntilAskedForFromTheCatalogueMenu() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        QVERIFY(w.panel && w.bar);
        QVERIFY(!w.panel->isVisible());
        QVERIFY(!w.bar->isVisible());
        QStringList file;
        for (QAction *action : w.form->File1()->actions())
            file << (action->isSeparator() ? u"-"_qs : action->text());
        QCOMPARE(file, (QStringList{u"New"_qs, u"Load"_qs, u"Save"_qs, u"-"_qs, u"Quit"_qs}));
        QAction *problems = w.catalogueAction(u"Problems"_qs);
        QVERIFY(problems && w.catalogueAction(u"Find..."_qs));
        problems->trigger();
        QVERIFY(w.panel->isVisible());
        problems->trigger();
        QVERIFY(!w.panel->isVisible());

        // One of each, each entry once.
        QCOMPARE(w.form->findChildren<ProblemsPanel *>().size(), 1);
        QCOMPARE(w.form->findChildren<FindBar *>().size(), 1);
        QMenu *catalogue = w.form->menuBar()->findChild<QMenu *>(u"Catalogue1"_qs);
        QVERIFY(catalogue);
        QStringList entries;
        for (QAction *action : catalogue->actions())
            entries << action->text();
        QCOMPARE(entries.count(u"Problems"_qs), 1);
        QCOMPARE(entries.count(u"Find..."_qs), 1);
    }

    void activatingAProblemSelectsItsItemAndRow() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.load(kProblems);
        w.catalogueAction(u"Problems"_qs)->trigger();
        QCOMPARE(w.panel->summary()->text(), u"5 errors, 3 warnings"_qs);

        // Double-click: Intranet's bad area, its third line.
        QTableView *view = w.panel->view();
        QModelIndex at = w.problemRow(u"Spatny format oblasti"_qs);
        QVERIFY(at.isValid());
        // A double-click is a click and then the double-click event, as a mouse sends it.
        const QPoint centre = view->visualRect(at).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(w.form->workflow().listSelection(), -1);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(w.form->workflow().listSelection(), 1);
        QCOMPARE(w.form->workflow().lastItemIndex(), 1);
        QCOMPARE(w.form->list()->currentIndex().row(), 1);
        QCOMPARE(w.rows().currentRow(), 2);
        QCOMPARE(w.rows().currentColumn(), int(GridRows::ValueColumn));
        QCOMPARE(w.form->itemedit()->currentIndex().row(), 2);
        // Nothing was validated or logged on the way.
        QCOMPARE(w.form->workflow().log().count(), 2);

        // Enter on a row, with unsaved changes: the selection asks its question first; on
        // "Validation failed. Discard changes?" No, the grid keeps the rows.
        QVERIFY(w.rows().setData(w.rows().index(0, GridRows::ValueColumn), u""_qs));
        at = w.problemRow(u"URL is not"_qs);
        view->setCurrentIndex(at);
        view->setFocus();
        w.prompter.answers << Prompter::Answer::Yes << Prompter::Answer::No;
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(w.prompter.questions,
                 (QStringList{u"Save changes ?"_qs, u"Validation failed. Discard changes?"_qs}));
        QCOMPARE(w.form->workflow().listSelection(), 1);
        QCOMPARE(w.rows().currentRow(), 2);

        // Answered No to "Save changes ?": the change is lost and the item shown.
        w.prompter.answers << Prompter::Answer::No;
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(w.form->workflow().listSelection(), 0);
        QCOMPARE(w.form->workflow().lastItemIndex(), 0);
        QCOMPARE(w.rows().currentRow(), 2);
        QVERIFY(w.errors.isEmpty());
    }

    void findGoesFromMatchToMatchAndWrapsAround() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.load(kProblems);
        QWidget *before = QApplication::focusWidget();
        QVERIFY(before);
        QTest::keyClick(before, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w.bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), w.bar->textField());
        // Above the item list.
        QVERIFY(w.bar->geometry().bottom() <= w.form->list()->geometry().top());

        QTest::keyClicks(w.bar->textField(), u"MAIL"_qs);
        QCOMPARE(w.bar->position()->text(), u"2 matches"_qs);

        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            qsizetype item;
            QString position;
        };
        const QList<Step> steps = {
            {Qt::Key_Return, {}, 0, u"1 of 2"_qs},
            {Qt::Key_Enter, {}, 2, u"2 of 2"_qs},
            {Qt::Key_F3, {}, 0, u"1 of 2"_qs},
            {Qt::Key_Return, Qt::ShiftModifier, 2, u"2 of 2"_qs},
            {Qt::Key_F3, Qt::ShiftModifier, 0, u"1 of 2"_qs},
        };
        for (const Step &step : steps) {
            QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
            QCOMPARE(w.form->workflow().listSelection(), step.item);
            QCOMPARE(w.form->workflow().lastItemIndex(), step.item);
            QCOMPARE(w.bar->position()->text(), step.position);
        }
        // The grid is on the first matching line: Mail's name.
        QCOMPARE(w.rows().currentRow(), 1);
        // The list is neither filtered nor reordered.
        QCOMPARE(w.form->list()->model()->rowCount(), 4);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!w.bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), before);
    }

    // F3 and Shift+F3 repeat the last search with the bar closed; the focus stays where it is.
    // With nothing searched yet, F3 opens the bar.
    void findRepeatsWithTheBarClosed() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.load(kProblems);
        QWidget *grid = QApplication::focusWidget();
        QVERIFY(grid);
        QTest::keyClick(grid, Qt::Key_F3);
        QVERIFY(w.bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), w.bar->textField());
        QTest::keyClicks(w.bar->textField(), u"MAIL"_qs);
        QTest::keyClick(w.bar->textField(), Qt::Key_Return);
        QCOMPARE(w.form->workflow().listSelection(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!w.bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), grid);

        QTest::keyClick(grid, Qt::Key_F3);
        QCOMPARE(w.form->workflow().listSelection(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QCOMPARE(w.form->workflow().listSelection(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(w.form->workflow().listSelection(), 2);
        QVERIFY(!w.bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(w.bar->position()->text(), u"2 of 2"_qs);
        QVERIFY(w.errors.isEmpty());
    }

    // Whatever the bar says, the left pane keeps its width.
    void findPositionKeepsItsWidth() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.load(kProblems);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QWidget *pane = w.form->list()->parentWidget();
        QTest::keyClicks(w.bar->textField(), u"MAIL"_qs);
        QTest::keyClick(w.bar->textField(), Qt::Key_Return);
        QCOMPARE(w.bar->position()->text(), u"1 of 2"_qs);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        const int width = pane->width();
        const int labelWidth = w.bar->position()->width();
        for (const QString &text : {u"16666 of 16667"_qs, u"1234567 of 1234567"_qs,
                                    u"Not a valid expression"_qs, u""_qs, u"1 of 10"_qs}) {
            w.bar->position()->setText(text);
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
            QCOMPARE(pane->width(), width);
            QCOMPARE(w.bar->position()->width(), labelWidth);
            // All of it shows.
            QVERIFY(w.bar->position()->fontMetrics().horizontalAdvance(text) <= labelWidth);
        }
    }

    // A search shows the busy cursor while it runs and until the window takes input again.
    void findShowsABusyCursor() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.load(kProblems);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(w.bar->textField(), u"MAIL"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::overrideCursor());
        // The catalogue changes: the next F3 searches anew.
        w.load(kProblems);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QCOMPARE(w.form->workflow().listSelection(), 0);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QTRY_VERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(TestCatalogueViews)
#include "tst_catalogueviews.moc"
