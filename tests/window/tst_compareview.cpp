/*
 * Tests the main window's "Compare with file on disk" action through a scripted form whose
 * questions and file choices come from a prompter script and whose time comes from a fixed clock.
 * The tests check where the action sits in the menus, and the summary and entry tree the compare
 * view builds from the in-memory catalogue against a file. They also check that comparing leaves
 * the editing state untouched, and that a double-click on an entry selects the item through the
 * list, asking about unsaved changes first. Further cases cover tooltips for cut-off values, the
 * default button, the file prompt when nothing is open, a stale comparison and its Refresh, and a
 * file that disappeared.
 */
#include "compareview.h"
#include "editingworkflow.h"
#include "gridrows.h"
#include "scriptedform.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Three items in the catalogue text format: CRLF lines of "KEY: value", each item closed by a
// blank line; the view names them 1-based, so Intranet is "item 2".
const QByteArray kCatalogue = "TYP: Server\r\nNAZEV: Mail\r\nOBLAST: 10.0.0.0/8\r\n\r\n"
                              "TYP: Web\r\nNAZEV: Intranet\r\nURL: intranet.example.org\r\n\r\n"
                              "TYP: Server\r\nNAZEV: Files\r\nURL: files.example.org\r\n\r\n";

} // namespace

class TestCompareView : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Handed to every window this fixture makes, so each window reads the same fixed time.
    FixedClock m_clock;

    std::unique_ptr<ScriptedForm> makeWindow() { return ScriptedForm::makeActive(m_clock); }

    // Writes bytes into the test's temporary folder and returns the path, ready to queue as a
    // prompter's open choice.
    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Found by object name among the menu bar's descendants, so the test does not rely on the
    // menu's position.
    static QAction *compareAction(TForm1 &form) {
        return form.menuBar()->findChild<QAction *>(QStringLiteral("CompareWithFile1"));
    }

    static CompareView *view(TForm1 &form) {
        return form.findChild<CompareView *>(QStringLiteral("compareView"));
    }

    // A user's double-click: press and release, then the second press that comes as a double-click.
    static void doubleClick(QTreeWidget *tree, QTreeWidgetItem *item) {
        // The centre of the item's rectangle, in viewport coordinates, which is where the mouse
        // events are sent.
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
    }

    // Sets the value of the grid row with key, as typing and leaving the cell does.
    static void setGridValue(TForm1 &form, const QByteArray &key, const QString &value) {
        GridRows &rows = form.workflow().rows();
        for (int r = 0; r < rows.lineCount(); ++r) {
            if (rows.key(r) == key) {
                // Only the first row carrying key is changed; the value goes through the model's
                // setData as an edit would.
                QVERIFY(rows.setData(rows.index(r, GridRows::ValueColumn), value));
                return;
            }
        }
        // Reached only when no row has the key, so a misspelt key fails the test instead of
        // passing silently.
        QFAIL("no such row");
    }

private Q_SLOTS:
    void entryInTheCatalogueMenuOnly() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        QAction *action = compareAction(form);
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Compare with file on disk"));
        QVERIFY(!form.File1()->actions().contains(action));
        const auto *menu = qobject_cast<QMenu *>(action->parent());
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("Catalogue"));
        // File keeps exactly its five entries; the compare action was not added there as well.
        QCOMPARE(form.File1()->actions().size(), 5);
        QCOMPARE(menu->actions().count(action), 1);
        // One action of that name in the whole form, so the lookup at the top cannot pick a
        // duplicate.
        QCOMPARE(form.findChildren<QAction *>(QStringLiteral("CompareWithFile1")).size(), 1);
        QCOMPARE(view(form), form.compareView());
        QVERIFY(!form.compareView()->isVisible()); // hidden until asked for
    }

    // The comparison against the loaded file changes nothing; a double-click selects the item
    // through the list, with the unsaved-changes question.
    void showsChangesAndSelectsThroughTheList() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        // The queued path answers the open dialog that Load raises.
        w->prompter.openChoices << writeFile(QStringLiteral("load.deu"), kCatalogue);
        form.Load1()->trigger();

        // Row 1 is Intranet; its URL is changed and stored into the catalogue by Save item.
        clickListRow(form, 1);
        setGridValue(form, "URL", QStringLiteral("www.example.org"));
        QTest::mouseClick(form.button4(), Qt::LeftButton); // Save item: the catalogue differs
        clickListRow(form, 0);
        // Mail's OBLAST is changed in the grid only and never stored, so the comparison must not
        // count it.
        setGridValue(form, "OBLAST", QStringLiteral("10.1.0.0/16")); // unsaved rows in the grid

        // Snapshot of the editing state, compared again after the view opens to show that
        // comparing only reads.
        EditingWorkflow &workflow = form.workflow();
        const QList<QByteArray> log = workflow.log().lines();
        const bool saved = workflow.itemSaved();
        const qsizetype last = workflow.lastItemIndex();
        const QList<QByteArray> gridLines = workflow.rows().lines();

        compareAction(form)->trigger();
        CompareView *compare = view(form);
        QVERIFY(compare);
        QVERIFY(compare->isVisible());
        // Only Intranet differs: Mail's OBLAST change sits in the grid, not in the catalogue.
        QCOMPARE(compare->summaryLabel()->text(), QStringLiteral("0 added, 0 removed, 1 changed"));
        QTreeWidget *tree = compare->entryTree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *entry = tree->topLevelItem(0);
        QCOMPARE(entry->text(0), QStringLiteral("Changed: Intranet (item 2)"));
        QCOMPARE(entry->childCount(), 1);
        // Column 1 holds the file's line and column 2 the catalogue's line.
        QCOMPARE(entry->child(0)->text(1), QStringLiteral("URL=intranet.example.org"));
        QCOMPARE(entry->child(0)->text(2), QStringLiteral("URL=www.example.org"));

        // Read-only.
        QCOMPARE(workflow.log().lines(), log);
        QCOMPARE(workflow.itemSaved(), saved);
        QCOMPARE(workflow.lastItemIndex(), last);
        QCOMPARE(workflow.rows().lines(), gridLines);
        QCOMPARE(workflow.listSelection(), 0);

        // Double-click: the question first; No drops the grid's changes and shows the item.
        w->prompter.answers << Prompter::Answer::No;
        doubleClick(tree, entry);
        QCOMPARE(w->prompter.questions, QStringList{QStringLiteral("Save changes ?")});
        // Item 2 of the view is list row 1; the selection moves there only after the question is
        // answered.
        QCOMPARE(workflow.listSelection(), 1);
        QCOMPARE(form.list()->currentIndex().row(), 1);
        QCOMPARE(workflow.lastItemIndex(), 1);
        // With No, the grid's OBLAST edit is dropped and the grid shows Intranet's stored URL.
        QVERIFY(workflow.rows().lines().contains("URL=www.example.org"));
        QVERIFY(w->errors.isEmpty());
    }

    // With no file loaded or saved the user picks one; cancelling shows nothing.
    // A long value cut short by its column shows whole as the cell's tooltip; Enter closes the
    // window, whatever button was made last.
    void wholeValuesAndEnterCloses() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        // Ten characters plus sixty zeros, long enough for its column to cut it short.
        const QString longValue = QStringLiteral("10.0.0.0/8") + QString(60, u'0');
        w->prompter.openChoices << writeFile(QStringLiteral("whole.deu"), kCatalogue);
        form.Load1()->trigger();
        clickListRow(form, 0);
        setGridValue(form, "OBLAST", longValue);
        // Storing the item makes Mail differ from the file, so the view has one changed entry.
        QTest::mouseClick(form.button4(), Qt::LeftButton);

        compareAction(form)->trigger();
        CompareView *compare = view(form);
        QVERIFY(QTest::qWaitForWindowExposed(compare));
        QTreeWidget *tree = compare->entryTree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *line = tree->topLevelItem(0)->child(0);
        QVERIFY(line);
        // The tooltips carry whole lines even where the cell shows them cut.
        QCOMPARE(line->toolTip(1), QStringLiteral("OBLAST=10.0.0.0/8"));
        QCOMPARE(line->toolTip(2), QStringLiteral("OBLAST=") + longValue);
        QCOMPARE(tree->topLevelItem(0)->toolTip(0), tree->topLevelItem(0)->text(0));

        QVERIFY(compare->closeButton()->isDefault());
        QVERIFY(!compare->otherFileButton()->isDefault());
        QVERIFY(!compare->refreshButton()->isDefault());
        // The view must be the active window for Return to reach its tree and then its default
        // button.
        compare->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(compare));
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Return);
        // Waits, since closing may finish after the key event returns.
        QTRY_VERIFY(!compare->isVisible());
        QVERIFY(w->prompter.unexpected.isEmpty());
    }

    void asksForAFileWhenNoneIsOpen() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        // Cancelling the file choice: the view stays hidden and records no compared file.
        w->prompter.openChoices << std::nullopt;
        compareAction(form)->trigger();
        QVERIFY(!view(form)->isVisible());
        QVERIFY(view(form)->comparedFile().isEmpty());

        // Nothing is loaded, so the in-memory catalogue is empty and all three items in the file
        // count as removed.
        w->prompter.openChoices << writeFile(QStringLiteral("other.deu"), kCatalogue);
        compareAction(form)->trigger();
        QVERIFY(view(form) && view(form)->isVisible());
        QCOMPARE(view(form)->summaryLabel()->text(),
                 QStringLiteral("0 added, 3 removed, 0 changed"));
        QCOMPARE(view(form)->entryTree()->topLevelItem(1)->text(0),
                 QStringLiteral("Removed: Intranet (item 2)"));

        // A removed item is not in the catalogue: a double-click on it selects nothing.
        QTreeWidget *tree = view(form)->entryTree();
        doubleClick(tree, tree->topLevelItem(1));
        // -1 means no list selection; a removed entry has no list row, so nothing is asked either.
        QCOMPARE(form.workflow().listSelection(), -1);
        QVERIFY(w->prompter.questions.isEmpty());
    }

    // A file that cannot be read is named in the view; a change of the catalogue after the
    // comparison makes it stale until Refresh.
    void unreadableFileAndStaleComparison() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        const QString path = writeFile(QStringLiteral("gone.deu"), kCatalogue);
        w->prompter.openChoices << path;
        form.Load1()->trigger();
        compareAction(form)->trigger();
        // Compared with the file just loaded, nothing differs.
        QCOMPARE(view(form)->summaryLabel()->text(),
                 QStringLiteral("0 added, 0 removed, 0 changed"));

        // Answers the delete question for the row selected next.
        w->prompter.answers << Prompter::Answer::Yes;
        clickListRow(form, 2);
        QTest::mouseClick(form.ToolButton7(), Qt::LeftButton); // Delete "Files"
        // The view notices the catalogue changed after the comparison and says so in its summary
        // instead of recounting.
        QVERIFY(view(form)->summaryLabel()->text().contains(QStringLiteral("changed since")));
        QTest::mouseClick(view(form)->refreshButton(), Qt::LeftButton);
        // After Refresh the deleted Files is in the file but not in the catalogue, so it counts as
        // removed.
        QCOMPARE(view(form)->summaryLabel()->text(),
                 QStringLiteral("0 added, 1 removed, 0 changed"));

        QVERIFY(QFile::remove(path));
        QTest::mouseClick(view(form)->refreshButton(), Qt::LeftButton);
        // A missing file is reported in the summary with its path, and the tree is emptied, with
        // no error box.
        QCOMPARE(view(form)->summaryLabel()->text(), path + QStringLiteral(": File not found"));
        QCOMPARE(view(form)->entryTree()->topLevelItemCount(), 0);
        QVERIFY(w->errors.isEmpty());
    }
};

QTEST_MAIN(TestCompareView)
#include "tst_compareview.moc"
