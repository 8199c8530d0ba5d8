#include "editingworkflow.h"
#include "filebytes.h"
#include "findbar.h"
#include "fixedclock.h"
#include "gridrows.h"
#include "keyvaluegrid.h"
#include "problemsmodel.h"
#include "problemspanel.h"
#include "problemsproxymodel.h"
#include "scriptedprompter.h"
#include "unit1.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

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
    // "item: message" of each row, in the order the panel shows them.
    QStringList shownRows() const {
        QStringList out;
        QAbstractItemModel *model = panel->view()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            out << model->index(r, ProblemsModel::ItemColumn).data().toString() + u": "_qs +
                       model->index(r, ProblemsModel::MessageColumn).data().toString();
        }
        return out;
    }
    int currentProblem() const { return panel->view()->currentIndex().row(); }
    QString filterText(Problem::Severity severity) const {
        return panel->filterButton(severity)->text();
    }
    // Clicks the header of column in the panel's view.
    void clickHeader(int column) {
        QHeaderView *header = panel->view()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
};

QStringList listNamesOf(const QListView &list) {
    QStringList out;
    for (int r = 0; r < list.model()->rowCount(); ++r)
        out << list.model()->index(r, 0).data().toString();
    return out;
}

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
        QVERIFY(problems && w.catalogueAction(u"Find…"_qs));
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
        QCOMPARE(entries.count(u"Find…"_qs), 1);
    }

    void activatingAProblemSelectsItsItemAndRow() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.load(kProblems);
        w.catalogueAction(u"Problems"_qs)->trigger();
        QCOMPARE(w.filterText(Problem::Severity::Error), u"5 errors"_qs);
        // What a screen reader says of the filter: its kind and count.
        QCOMPARE(w.panel->filterButton(Problem::Severity::Error)->accessibleName(),
                 u"Errors: 5"_qs);
        QCOMPARE(w.filterText(Problem::Severity::Warning), u"3 warnings"_qs);
        QCOMPARE(w.filterText(Problem::Severity::Information), u"0 notes"_qs);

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

    // A double-click on the note about an unknown key finds the items that hold that key, exactly
    // from the item after the current one.
    void unknownKeyNoteFindsItsItems() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"owners.deu"_qs);
        QVERIFY(writeFile(path, "TYP: Web\nNAZEV: A\nOWNER: x\n\n"
                                "TYP: Web\nNAZEV: B\nOWNERSHIP: y\n\n"
                                "TYP: Web\nNAZEV: C\nOWNER: z\n"));
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.load(path);
        w.catalogueAction(u"Problems"_qs)->trigger();
        QTest::mouseClick(w.panel->filterButton(Problem::Severity::Information), Qt::LeftButton);
        QTableView *view = w.panel->view();
        const QModelIndex at = w.problemRow(u"Key OWNER is not a known key (2 items)"_qs);
        QVERIFY(at.isValid());
        const QPoint centre = view->visualRect(at).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
        QVERIFY(w.bar->isVisible());
        QTRY_VERIFY(!w.bar->isSearching());
        QTRY_COMPARE(w.form->workflow().listSelection(), 0);
        QCOMPARE(w.bar->position()->text(), u"1 of 2"_qs);
        w.bar->findNext();
        QTRY_COMPARE(w.form->workflow().listSelection(), 2);
        QVERIFY(w.errors.isEmpty());
    }

    // The severity with its icon, the filter buttons with their counts, notes hidden until their
    // button is pressed, and sorting by a click on a header.
    void panelFiltersAndSorts() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"notes.deu"_qs);
        QVERIFY(writeFile(path, "TYP: Web\nNAZEV: Beta\nURL: a b\nOWNER: x\nIDPOLOZKY: 1\n\n"
                                "NAZEV: alfa\nIDPOLOZKY: 2\n\n"
                                "TYP: Web\nNAZEV: Gama\nIDPOLOZKY: 3\n"));
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.load(path);
        w.catalogueAction(u"Problems"_qs)->trigger();
        const QString type = u"alfa: Chybi parametr TYP"_qs;
        const QString url = u"Beta: URL is not a well-formed URL: a b"_qs;
        const QString owner = u"1 item: Key OWNER is not a known key (1 item)"_qs;
        QCOMPARE(w.shownRows(), (QStringList{type, url}));
        QCOMPARE(w.filterText(Problem::Severity::Error), u"1 error"_qs);
        QCOMPARE(w.filterText(Problem::Severity::Warning), u"1 warning"_qs);
        QCOMPARE(w.filterText(Problem::Severity::Information), u"1 note"_qs);
        QAbstractItemModel *shown = w.panel->view()->model();
        const QModelIndex severity = shown->index(0, ProblemsModel::SeverityColumn);
        QCOMPARE(severity.data().toString(), u"Error"_qs);
        const QIcon icon = severity.data(Qt::DecorationRole).value<QIcon>();
        QVERIFY(!icon.isNull());
        QCOMPARE(
            icon.pixmap(16).toImage(),
            w.panel->style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16).toImage());

        // Pressing a filter button shows or hides its severity.
        QToolButton *notes = w.panel->filterButton(Problem::Severity::Information);
        QVERIFY(!notes->isChecked());
        QTest::mouseClick(notes, Qt::LeftButton);
        QCOMPARE(w.shownRows(), (QStringList{type, url, owner}));
        QCOMPARE(shown->index(2, ProblemsModel::SeverityColumn).data().toString(), u"Note"_qs);
        QTest::mouseClick(w.panel->filterButton(Problem::Severity::Error), Qt::LeftButton);
        QCOMPARE(w.shownRows(), (QStringList{url, owner}));
        QTest::mouseClick(w.panel->filterButton(Problem::Severity::Error), Qt::LeftButton);

        // A click on the item column's header sorts by name, a second one the other way.
        // A note about the whole catalogue has no item name.
        w.clickHeader(ProblemsModel::ItemColumn);
        QCOMPARE(w.shownRows(), (QStringList{owner, type, url}));
        w.clickHeader(ProblemsModel::ItemColumn);
        QCOMPARE(w.shownRows(), (QStringList{url, type, owner}));
        w.clickHeader(ProblemsModel::MessageColumn);
        QCOMPARE(w.shownRows(), (QStringList{type, owner, url}));

        // The order and the filter follow a change of the catalogue.
        w.form->list()->setFocus();
        QTest::keyClick(w.form->list(), Qt::Key_Home);
        QCOMPARE(w.form->workflow().listSelection(), 0);
        QVERIFY(w.rows().setData(w.rows().index(2, GridRows::ValueColumn), u"Zeta"_qs));
        QVERIFY(w.rows().setData(w.rows().index(2, GridRows::KeyColumn), u"POPIS"_qs));
        w.form->button4()->click();
        QCOMPARE(w.shownRows(), (QStringList{type, owner}));
        QVERIFY(w.errors.isEmpty());

        // Hidden, the panel's rows leave the model alone; shown again, they are the catalogue's
        // as it now stands, in the order last chosen, and the columns as they were left.
        QHeaderView *header = w.panel->view()->horizontalHeader();
        header->resizeSection(ProblemsModel::ItemColumn, 173);
        w.catalogueAction(u"Problems"_qs)->trigger();
        QVERIFY(!w.panel->isVisible());
        QCOMPARE(w.panel->view()->model()->rowCount(), 0);
        w.form->list()->setFocus();
        QTest::keyClick(w.form->list(), Qt::Key_Z, Qt::ControlModifier);
        w.catalogueAction(u"Problems"_qs)->trigger();
        QVERIFY(w.panel->isVisible());
        QCOMPARE(w.shownRows(), (QStringList{type, owner, url}));
        QCOMPARE(header->sectionSize(ProblemsModel::ItemColumn), 173);
        QCOMPARE(header->sectionResizeMode(ProblemsModel::MessageColumn), QHeaderView::Stretch);
        QCOMPARE(header->sortIndicatorSection(), int(ProblemsModel::MessageColumn));
        QVERIFY(w.errors.isEmpty());

        // Nothing of this is kept: a new window hides the notes again.
        Window next;
        next.load(path);
        next.catalogueAction(u"Problems"_qs)->trigger();
        QVERIFY(!next.panel->filterButton(Problem::Severity::Information)->isChecked());
        QCOMPARE(next.shownRows(), (QStringList{type, url}));
    }

    // F8 and Shift+F8 from anywhere in the window go from problem to problem in the panel's
    // order, as a double-click on each would, the panel shown.
    void nextAndPreviousProblem() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.load(kProblems);
        QAction *next = w.catalogueAction(u"Next problem"_qs);
        QAction *previous = w.catalogueAction(u"Previous problem"_qs);
        QVERIFY(next && previous);
        QCOMPARE(next->shortcut(), QKeySequence(Qt::Key_F8));
        QCOMPARE(previous->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F8));
        QVERIFY(!w.panel->isVisible());
        QWidget *grid = QApplication::focusWidget();
        QVERIFY(grid && (grid == w.form->itemedit() || w.form->itemedit()->isAncestorOf(grid)));

        // None current: the first row, a message of the reader's, which has no item to go to.
        QTest::keyClick(grid, Qt::Key_F8, Qt::ShiftModifier);
        QVERIFY(w.panel->isVisible());
        QCOMPARE(w.currentProblem(), 0);
        QCOMPARE(w.form->workflow().listSelection(), -1);
        QTest::keyClick(grid, Qt::Key_F8);
        QCOMPARE(w.currentProblem(), 1);
        QTest::keyClick(grid, Qt::Key_F8);
        QCOMPARE(w.currentProblem(), 2);
        QCOMPARE(w.form->workflow().listSelection(), 1);
        QCOMPARE(w.form->workflow().lastItemIndex(), 1);
        QCOMPARE(w.form->list()->currentIndex().row(), 1);
        QCOMPARE(w.rows().currentRow(), 2);
        QCOMPARE(QApplication::focusWidget(), grid);

        // From the list.
        w.form->list()->setFocus();
        QTest::keyClick(w.form->list(), Qt::Key_F8);
        QCOMPARE(w.currentProblem(), 3);
        QCOMPARE(w.form->workflow().listSelection(), 2);
        QTest::keyClick(w.form->list(), Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(w.currentProblem(), 2);
        QCOMPARE(w.form->workflow().listSelection(), 1);
        QVERIFY(w.prompter.questions.isEmpty());

        // Unsaved rows in the grid: the list's question first; No drops them and goes on.
        QVERIFY(w.rows().setData(w.rows().index(0, GridRows::ValueColumn), u"Tisk"_qs));
        w.form->itemedit()->setFocus();
        w.prompter.answers << Prompter::Answer::No;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        QCOMPARE(w.prompter.questions, QStringList{u"Save changes ?"_qs});
        QCOMPARE(w.currentProblem(), 3);
        QCOMPARE(w.form->workflow().listSelection(), 2);
        QCOMPARE(w.form->workflow().lastItemIndex(), 2);
        QCOMPARE(w.form->workflow().items().record(1).valueOfKey("TYP"), QByteArray("Web"));

        // Past the last row, the first again; before the first, the last.
        const int rows = w.panel->view()->model()->rowCount();
        QCOMPARE(rows, 8);
        for (int i = 3; i < rows; ++i)
            next->trigger();
        QCOMPARE(w.currentProblem(), 0);
        previous->trigger();
        QCOMPARE(w.currentProblem(), rows - 1);
        QCOMPARE(w.form->workflow().listSelection(), 2);
        QCOMPARE(w.rows().currentRow(), 0);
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

    // While the bar shows, the list draws the matching items in bold; their text stays the same,
    // and the marks go with the bar and follow its text.
    void findMarksTheMatchesInTheList() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        w.load(kProblems);
        QListView *list = w.form->list();
        const QStringList names = listNamesOf(*list);
        // The width each row's text takes as the list draws it.
        const auto widths = [list] {
            QList<int> out;
            QStyleOptionViewItem option;
            option.initFrom(list);
            for (int r = 0; r < list->model()->rowCount(); ++r)
                out << list->itemDelegate()->sizeHint(option, list->model()->index(r, 0)).width();
            return out;
        };
        const QList<int> plain = widths();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(w.bar->textField(), u"MAIL"_qs);
        QCOMPARE(w.bar->position()->text(), u"2 matches"_qs);
        const QList<int> marked = widths();
        QCOMPARE(marked.size(), 4);
        QVERIFY(marked[0] > plain[0] && marked[2] > plain[2]);
        QCOMPARE(marked[1], plain[1]);
        QCOMPARE(marked[3], plain[3]);
        QCOMPARE(listNamesOf(*list), names);
        QTest::keyClick(w.bar->textField(), Qt::Key_Backspace);
        QTest::keyClicks(w.bar->textField(), u"ZZZ"_qs);
        QCOMPARE(widths(), plain);
        QTest::keyClick(w.bar->textField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.bar->textField(), u"MAIL"_qs);
        QCOMPARE(widths(), marked);
        QTest::keyClick(w.bar->textField(), Qt::Key_Escape);
        QCOMPARE(widths(), plain);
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
