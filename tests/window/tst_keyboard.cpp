#include "celleditor.h"
#include "editingworkflow.h"
#include "findbar.h"
#include "gridrows.h"
#include "historyview.h"
#include "itemlistview.h"
#include "keychooser.h"
#include "keyvaluegrid.h"
#include "problemspanel.h"
#include "scriptedform.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

constexpr auto Yes = Prompter::Answer::Yes;
constexpr auto No = Prompter::Answer::No;

const QByteArray kThreeItems = "NAZEV: Mail\r\nTYP: Server\r\nPOPIS: x\r\n\r\n"
                               "NAZEV: Web\r\nTYP: Web\r\n\r\n"
                               "NAZEV: Ftp\r\nTYP: FTP\r\n\r\n";

// The widget that has the focus is widget or inside it.
bool focusIn(const QWidget *widget) {
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

// How many pixels of widget, as drawn now, have the colour of the selection of a focused view.
int highlightedPixels(QWidget *widget) {
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == highlight ? 1 : 0;
    }
    return count;
}

} // namespace

// The keyboard and the focus through the real window: the menus and every command reached from
// the keyboard, the panes F6 visits and how the focused one shows, keys that never type into a
// cell, Undo where the user is, F8 to the fault; what a screen reader and the pointer are told
// of the controls.
class TestKeyboard : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    FixedClock m_clock;

    std::unique_ptr<ScriptedForm> makeWindow() { return ScriptedForm::makeActive(m_clock); }

    void loadCatalogue(ScriptedForm &w, const QByteArray &bytes = kThreeItems) {
        const QString path = m_dir.filePath(QStringLiteral("catalogue.deu"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        w.prompter.openChoices << path;
        w.form->Load1()->trigger();
    }

    static QWidget *focusWidget() { return QApplication::focusWidget(); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // F10 and a lone Alt open the File menu from anywhere in the window; the arrows move
    // through the menus and Enter runs the entry, here Load.
    void theMenusOpenFromTheKeyboard_data() {
        QTest::addColumn<bool>("alt");
        QTest::addColumn<bool>("fromList");
        QTest::newRow("F10 in the grid") << false << false;
        QTest::newRow("F10 on the list") << false << true;
        QTest::newRow("Alt in the grid") << true << false;
        QTest::newRow("Alt on the list") << true << true;
    }
    void theMenusOpenFromTheKeyboard() {
        QFETCH(bool, alt);
        QFETCH(bool, fromList);
        auto w = makeWindow();
        TForm1 &form = *w->form;
        loadCatalogue(*w);
        if (fromList) {
            clickListRow(form, 1);
            QTRY_VERIFY(form.list()->hasFocus());
        } else {
            QTRY_VERIFY(focusIn(form.itemedit()));
        }
        // Through the window, as the system hands keys on: its window sees them first.
        QTest::keyClick(form.windowHandle(), alt ? Qt::Key_Alt : Qt::Key_F10);
        QTRY_COMPARE(QApplication::activePopupWidget(), form.File1());
        QTest::keyClick(form.File1(), Qt::Key_Right);
        QTRY_COMPARE(QApplication::activePopupWidget(), form.catalogueMenu());
        QTest::keyClick(form.catalogueMenu(), Qt::Key_Left);
        QTRY_COMPARE(QApplication::activePopupWidget(), form.File1());
        // No access letters anywhere in the menus.
        for (QAction *menu : form.menuBar()->actions()) {
            QVERIFY2(!menu->text().contains(u'&'), qPrintable(menu->text()));
            for (QAction *entry : menu->menu()->actions())
                QVERIFY2(!entry->text().contains(u'&'), qPrintable(entry->text()));
        }
        // The first entry is highlighted: one Down reaches Load.
        QCOMPARE(form.File1()->activeAction(), form.New1());
        QTest::keyClick(form.File1(), Qt::Key_Down);
        w->prompter.openChoices << std::nullopt;
        QTest::keyClick(form.File1(), Qt::Key_Return);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(w->prompter.openStarts.size(), 2);
        QVERIFY(w->prompter.scriptUsedUp());
    }

    // Alt with a letter is no lone Alt and types nothing: the cell keeps its value and no menu
    // opens. Ctrl+Alt as well.
    void altKeysNeverTypeIntoACell_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Alt+F") << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::newRow("Alt+Shift+F") << (Qt::AltModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Alt+F") << (Qt::AltModifier | Qt::ControlModifier);
    }
    void altKeysNeverTypeIntoACell() {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        auto w = makeWindow();
        TForm1 &form = *w->form;
        loadCatalogue(*w);
        clickListRow(form, 0);
        clickCell(form, 0, GridRows::ValueColumn);
        QTRY_VERIFY(form.itemedit()->cellEditor()->hasFocus());
        QTest::keyClick(focusWidget(), Qt::Key_F, modifiers);
        QCOMPARE(form.workflow().rows().value(0), QByteArray("Mail"));
        QCOMPARE(form.itemedit()->cellEditor()->text(), u"Mail"_qs);
        QVERIFY(!QApplication::activePopupWidget());
        // Plain typing still types.
        QTest::keyClick(focusWidget(), Qt::Key_F);
        QCOMPARE(form.workflow().rows().value(0), QByteArray("f"));
    }

    // F6 and Shift+F6 go round the item list, the grid and each view shown; Tab stays in the
    // grid.
    void f6MovesBetweenThePanes() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        loadCatalogue(*w);
        clickListRow(form, 0);
        clickCell(form, 1, GridRows::ValueColumn);
        QTRY_VERIFY(focusIn(form.itemedit()));
        QTest::keyClick(focusWidget(), Qt::Key_F6);
        QVERIFY(form.list()->hasFocus());
        // The list keeps the item shown.
        QCOMPARE(form.list()->currentIndex().row(), 0);
        QTest::keyClick(focusWidget(), Qt::Key_F6);
        QVERIFY(focusIn(form.itemedit()));
        QCOMPARE(form.workflow().rows().currentRow(), 1);
        QTest::keyClick(focusWidget(), Qt::Key_Tab);
        QVERIFY(focusIn(form.itemedit()));

        form.problemsAction()->trigger();
        form.historyAction()->trigger();
        QVERIFY(form.problemsPanel()->isVisible() && form.historyView()->isVisible());
        QTest::keyClick(focusWidget(), Qt::Key_F6);
        QVERIFY(form.problemsPanel()->view()->hasFocus());
        QTest::keyClick(focusWidget(), Qt::Key_F6);
        QVERIFY(form.historyView()->list()->hasFocus());
        QTest::keyClick(focusWidget(), Qt::Key_F6);
        QVERIFY(form.list()->hasFocus());
        QTest::keyClick(focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
        QVERIFY(form.historyView()->list()->hasFocus());
        QTest::keyClick(focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
        QTest::keyClick(focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
        QVERIFY(focusIn(form.itemedit()));
        // From the key chooser, which stands over the grid, on to the next pane.
        form.ComboBox1()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(focusWidget(), Qt::Key_F6);
        QVERIFY(form.problemsPanel()->view()->hasFocus());
        QVERIFY(w->prompter.unexpected.isEmpty());
    }

    // The focused pane shows its selection in the highlight; the other panes' selection is
    // drawn without it, so that the user sees where the keys go.
    void theFocusedPaneShowsIt() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        loadCatalogue(*w);
        clickListRow(form, 1);
        clickCell(form, 0, GridRows::ValueColumn);
        QTRY_VERIFY(focusIn(form.itemedit()));
        QTRY_VERIFY(highlightedPixels(form.itemedit()) > 0);
        QCOMPARE(highlightedPixels(form.list()->viewport()), 0);
        QTest::keyClick(focusWidget(), Qt::Key_F6);
        QVERIFY(form.list()->hasFocus());
        QTRY_VERIFY(highlightedPixels(form.list()->viewport()) > 0);
        QCOMPARE(highlightedPixels(form.itemedit()), 0);
        // The rows still show as selected, only fainter.
        QVERIFY(form.list()->selectionModel()->isRowSelected(1, {}));
    }

    // The focused pane has a frame in the highlight colour along its edges, the others none;
    // the frame goes with the focus from pane to pane, the views below the grid included.
    void theFocusedPaneHasAFrame() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        loadCatalogue(*w);
        form.problemsAction()->trigger();
        QTRY_VERIFY(form.problemsPanel()->view()->isVisible());
        const auto framed = [](QWidget *pane) {
            const QColor highlight =
                QApplication::palette().color(QPalette::Active, QPalette::Highlight);
            const QImage image = pane->grab().toImage();
            const int right = image.width() - 1;
            const int bottom = image.height() - 1;
            for (const QPoint at :
                 {QPoint(0, bottom / 2), QPoint(1, bottom / 2), QPoint(right, bottom / 2),
                  QPoint(right / 2, 0), QPoint(right / 2, bottom)}) {
                if (image.pixelColor(at) != highlight)
                    return false;
            }
            return true;
        };
        clickListRow(form, 1);
        clickCell(form, 0, GridRows::ValueColumn);
        QTRY_VERIFY(focusIn(form.itemedit()));
        QTRY_VERIFY(framed(form.itemedit()));
        QVERIFY(!framed(form.list()));
        QVERIFY(!framed(form.problemsPanel()->view()));
        QTest::keyClick(focusWidget(), Qt::Key_F6);
        QTRY_VERIFY(framed(form.problemsPanel()->view()));
        QVERIFY(!framed(form.itemedit()));
        QTest::keyClick(focusWidget(), Qt::Key_F6);
        QVERIFY(form.list()->hasFocus());
        QTRY_VERIFY(framed(form.list()));
        QVERIFY(!framed(form.problemsPanel()->view()));
        QVERIFY(!framed(form.itemedit()));
    }

    // The toolbars' commands are entries of the Catalogue menu that run the buttons' handlers.
    void theCatalogueMenuHoldsTheToolbarsCommands() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        loadCatalogue(*w);
        const QList<QAction *> entries = form.catalogueMenu()->actions();
        QStringList texts;
        for (QAction *a : {form.newItemAction(), form.deleteItemAction(), form.saveItemAction(),
                           form.validateAction(), form.validateAllAction(), form.addKeyAction()}) {
            QVERIFY(entries.contains(a));
            texts << a->text();
        }
        QCOMPARE(texts, (QStringList{u"New item"_qs, u"Delete item"_qs, u"Save item"_qs,
                                     u"Validate"_qs, u"Valitate all"_qs, u"Add key…"_qs}));

        // Save item follows the button's state.
        clickListRow(form, 0);
        clickCell(form, 0, GridRows::ValueColumn);
        QTest::keyClicks(focusWidget(), u"Post"_qs);
        QVERIFY(form.button4()->isEnabled());
        QCOMPARE(form.saveItemAction()->isEnabled(), form.button4()->isEnabled());
        form.validateAction()->trigger();
        QCOMPARE(form.saveItemAction()->isEnabled(), form.button4()->isEnabled());
        form.saveItemAction()->trigger();
        QCOMPARE(listNames(form), (QStringList{u"Post"_qs, u"Web"_qs, u"Ftp"_qs}));
        QCOMPARE(form.saveItemAction()->isEnabled(), form.button4()->isEnabled());

        w->prompter.answers << Yes;
        form.deleteItemAction()->trigger();
        QCOMPARE(w->prompter.questions, QStringList{u"Delete \"Post\" ?"_qs});
        QCOMPARE(listNames(form), (QStringList{u"Web"_qs, u"Ftp"_qs}));

        form.newItemAction()->trigger();
        QCOMPARE(form.workflow().listSelection(), -1);
        QCOMPARE(form.workflow().rows().key(0), QByteArray("TYP"));

        form.validateAllAction()->trigger();
        QVERIFY(form.debug()->model()->rowCount() > 0);

        // Add key… opens the chooser; Enter adds the key chosen there.
        const int rows = form.workflow().rows().lineCount();
        form.addKeyAction()->trigger();
        QTRY_VERIFY(form.ComboBox1()->view()->isVisible());
        QTest::keyClicks(form.ComboBox1()->view(), u"URLI"_qs);
        QTest::keyClick(form.ComboBox1()->view(), Qt::Key_Return);
        QTRY_VERIFY(!form.ComboBox1()->view()->isVisible());
        QVERIFY(form.ComboBox1()->hasFocus());
        QCOMPARE(form.workflow().rows().lineCount(), rows + 1);
        QCOMPARE(form.workflow().rows().key(rows), QByteArray("URLIP"));
        QVERIFY(w->prompter.unexpected.isEmpty());
    }

    // The Delete key on the item list is the Delete button, with its question.
    void deleteKeyOnTheList_data() {
        QTest::addColumn<Prompter::Answer>("answer");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("Yes") << Yes << QStringList{u"Mail"_qs, u"Ftp"_qs};
        QTest::newRow("No") << No << QStringList{u"Mail"_qs, u"Web"_qs, u"Ftp"_qs};
    }
    void deleteKeyOnTheList() {
        QFETCH(Prompter::Answer, answer);
        QFETCH(QStringList, names);
        auto w = makeWindow();
        TForm1 &form = *w->form;
        loadCatalogue(*w);
        clickListRow(form, 1);
        QTRY_VERIFY(form.list()->hasFocus());
        w->prompter.answers << answer;
        QTest::keyClick(form.list(), Qt::Key_Delete);
        QCOMPARE(w->prompter.questions, QStringList{u"Delete \"Web\" ?"_qs});
        QCOMPARE(listNames(form), names);
        // In the grid, Delete stays the editor's.
        clickListRow(form, 0);
        clickCell(form, 0, GridRows::ValueColumn);
        QTest::keyClick(focusWidget(), Qt::Key_Delete);
        QCOMPARE(w->prompter.questions.size(), 1);
        QCOMPARE(form.workflow().rows().value(0), QByteArray());
        QCOMPARE(listNames(form), names);
    }

    // Ctrl+Z and Ctrl+Shift+Z take the catalogue's steps from the grid too, unless the cell
    // editor holds typing of its own; a read-only long value holds none. The find field likewise.
    void undoWhereTheUserIs_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("grid, nothing typed") << u"grid"_qs;
        QTest::newRow("grid, read-only long value") << u"long"_qs;
        QTest::newRow("grid, typed") << u"typed"_qs;
        QTest::newRow("key chooser") << u"chooser"_qs;
        QTest::newRow("find field, nothing typed") << u"find"_qs;
        QTest::newRow("find field, typed") << u"findTyped"_qs;
    }
    void undoWhereTheUserIs() {
        QFETCH(QString, where);
        auto w = makeWindow();
        TForm1 &form = *w->form;
        const QByteArray longValue(CellEditor::MaxEditLength + 10, 'a');
        loadCatalogue(*w,
                      kThreeItems + "NAZEV: Big\r\nTYP: Web\r\nPOPIS: " + longValue + "\r\n\r\n");
        clickListRow(form, 2);
        w->prompter.answers << Yes;
        QTest::mouseClick(form.ToolButton7(), Qt::LeftButton);
        QCOMPARE(listNames(form), (QStringList{u"Mail"_qs, u"Web"_qs, u"Big"_qs}));
        const QStringList before{u"Mail"_qs, u"Web"_qs, u"Ftp"_qs, u"Big"_qs};
        const QStringList after = listNames(form);
        if (where == u"long") {
            clickListRow(form, 2);
            clickCell(form, 2, GridRows::ValueColumn);
            QVERIFY(form.itemedit()->cellEditor()->isReadOnly());
        } else {
            clickListRow(form, 0);
            clickCell(form, 2, GridRows::ValueColumn);
        }
        QTRY_VERIFY(focusIn(form.itemedit()));
        if (where == u"typed") {
            QTest::keyClick(focusWidget(), Qt::Key_End);
            QTest::keyClicks(focusWidget(), u"yz"_qs);
        } else if (where == u"chooser") {
            form.ComboBox1()->setFocus(Qt::MouseFocusReason);
            QVERIFY(form.ComboBox1()->hasFocus());
        } else if (where.startsWith(u"find")) {
            QTest::keyClick(focusWidget(), Qt::Key_F, Qt::ControlModifier);
            QTRY_VERIFY(form.findBar()->textField()->hasFocus());
            if (where == u"findTyped")
                QTest::keyClicks(focusWidget(), u"We"_qs);
        }
        QTest::keyClick(focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        if (where == u"findTyped") {
            QCOMPARE(form.findBar()->textField()->text(), QString());
            QCOMPARE(listNames(form), after);
            QTest::keyClick(focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(form.findBar()->textField()->text(), u"We"_qs);
            QCOMPARE(listNames(form), after);
        } else if (where == u"typed") {
            QCOMPARE(form.itemedit()->cellEditor()->text(), u"x"_qs);
            QCOMPARE(listNames(form), after);
            QTest::keyClick(focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(form.itemedit()->cellEditor()->text(), u"xyz"_qs);
            QCOMPARE(listNames(form), after);
        } else {
            QCOMPARE(listNames(form), before);
            QTest::keyClick(focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(listNames(form), after);
        }
        QVERIFY(w->prompter.unexpected.isEmpty());
        QVERIFY(w->errors.isEmpty());
    }

    // F8 and Shift+F8 put the focus where typing mends the fault: the faulty row's value cell,
    // or the key chooser offering the missing key.
    void f8PutsTheFocusOnTheFault() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        loadCatalogue(*w, "NAZEV: Mail\r\nPOPIS: x\r\n\r\n"
                          "NAZEV: Net\r\nTYP: Web\r\nOBLAST: 10.0.0.0 /8\r\n\r\n");
        form.problemsAction()->trigger();
        QTRY_COMPARE(form.problemsPanel()->view()->model()->rowCount(), 2);
        // As a user finds the panel before moving in it: no row current.
        form.problemsPanel()->view()->selectionModel()->clearCurrentIndex();
        QTest::keyClick(focusWidget(), Qt::Key_F8);
        QCOMPARE(form.workflow().listSelection(), 0);
        QVERIFY(form.ComboBox1()->hasFocus());
        QCOMPARE(form.ComboBox1()->currentText(), u"TYP"_qs);
        QTest::keyClick(focusWidget(), Qt::Key_Return);
        QCOMPARE(form.workflow().rows().key(2), QByteArray("TYP"));

        w->prompter.answers << No; // the new row is not stored
        QTest::keyClick(focusWidget(), Qt::Key_F8);
        QCOMPARE(form.workflow().listSelection(), 1);
        QTRY_VERIFY(focusIn(form.itemedit()));
        QCOMPARE(form.workflow().rows().currentRow(), 2);
        QCOMPARE(form.workflow().rows().currentColumn(), int(GridRows::ValueColumn));
        QTest::keyClicks(focusWidget(), u"10.0.0.0/8"_qs);
        QCOMPARE(form.workflow().rows().value(2), QByteArray("10.0.0.0/8"));

        // A double-click on the panel's row does the same.
        form.ComboBox1()->setFocus(Qt::MouseFocusReason);
        QTableView *view = form.problemsPanel()->view();
        const QModelIndex first = view->model()->index(0, 0);
        w->prompter.answers << No;
        // A click, then the press and the double-click event, as a mouse sends them.
        const QPoint centre = view->visualRect(first).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(form.workflow().listSelection(), 0);
        QVERIFY(form.ComboBox1()->hasFocus());
        QVERIFY(w->prompter.unexpected.isEmpty());
    }

    // What a screen reader says of each control: its accessible name, the find bar's symbol
    // buttons included.
    void controlsHaveNames_data() {
        QTest::addColumn<QString>("control"); // object name, or a find bar button's caption
        QTest::addColumn<QString>("name");
        QTest::newRow("item list") << u"list"_qs << u"Items"_qs;
        QTest::newRow("grid") << u"itemedit"_qs << u"Item rows"_qs;
        QTest::newRow("messages") << u"debug"_qs << u"Messages"_qs;
        QTest::newRow("key chooser") << u"ComboBox1"_qs << u"Key to add"_qs;
        QTest::newRow("find field") << u"findText"_qs << u"Find item"_qs;
        QTest::newRow("find: close") << u"\u00d7"_qs << u"Close"_qs;
        QTest::newRow("find: previous") << u"\u25b2"_qs << u"Previous"_qs;
        QTest::newRow("find: next") << u"\u25bc"_qs << u"Next"_qs;
    }
    void controlsHaveNames() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        auto w = makeWindow();
        TForm1 &form = *w->form;
        form.findAction()->trigger();
        QWidget *widget = form.findChild<QWidget *>(control);
        for (QToolButton *button : form.findChildren<QToolButton *>()) {
            if (!widget && button->text() == control)
                widget = button;
        }
        QVERIFY(widget);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }

    // The toolbars' buttons and the key chooser tell what they do when the pointer rests on them.
    void controlsHaveTooltips() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        for (QWidget *control :
             {static_cast<QWidget *>(form.ToolButton6()),
              static_cast<QWidget *>(form.ToolButton7()),
              static_cast<QWidget *>(form.ToolButton8()), static_cast<QWidget *>(form.button4()),
              static_cast<QWidget *>(form.button5()), static_cast<QWidget *>(form.ComboBox1()),
              static_cast<QWidget *>(form.button1())})
            QVERIFY2(!control->toolTip().isEmpty(), qPrintable(control->objectName()));
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
