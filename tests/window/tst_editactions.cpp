/*
 * Drives the catalogue window through real mouse clicks and key presses to check Undo, Redo, the
 * History view, the clipboard, the status texts and Change items. Each test builds a fresh window,
 * writes a three-item catalogue into a temporary directory, and loads it by queuing that path on
 * the scripted prompter before triggering Load. Questions, open paths and save paths come from the
 * prompter's queues. Most tests end by checking that the prompter saw no unexpected question and
 * that the window reported no error. Message boxes and the Change items dialog are driven by
 * zero-delay timers queued before the action that opens them, so the timers fire inside the
 * modal's own event loop.
 */
#include "celleditor.h"
#include "changeitemsdialog.h"
#include "editingworkflow.h"
#include "findbar.h"
#include "historyview.h"
#include "itemclipboard.h"
#include "itemlistview.h"
#include "keyvaluegrid.h"
#include "scriptedform.h"
#include "statusline.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Runs action on the next modal widget once it is shown.
void onNextModal(std::function<void(QWidget *)> action) {
    // A zero-delay timer fires on the next pass of whichever event loop is running, including a
    // modal's nested one. If no modal is up yet, the callback queues itself again, so it keeps
    // polling on every pass until one appears.
    QTimer::singleShot(0, [action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            onNextModal(action);
            return;
        }
        action(modal);
    });
}

// Shorthands for the answers tests push onto the prompter's queue.
constexpr auto Yes = Prompter::Answer::Yes;
constexpr auto No = Prompter::Answer::No;

// Three items, Mail, Web and Ftp, with CR LF line ends and a blank line after each item. Only Mail
// has POPIS, with value x. Tests rely on that: Ftp has no POPIS, and Mail's third line reads back
// as "POPIS=x".
const QByteArray kThreeItems = "NAZEV: Mail\r\nTYP: Server\r\nPOPIS: x\r\n\r\n"
                               "NAZEV: Web\r\nTYP: Web\r\n\r\n"
                               "NAZEV: Ftp\r\nTYP: FTP\r\n\r\n";

} // namespace

// Undo, Redo, the History view and the clipboard through the real window, with the mouse and the
// keyboard.
class TestEditActions : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Passed to every window made by makeWindow.
    FixedClock m_clock;

    // Each test makes its own window. It is destroyed when the test returns, so no selection,
    // history or status carries over to the next test.
    std::unique_ptr<ScriptedForm> makeWindow() { return ScriptedForm::makeActive(m_clock); }

    // Every test loads from this one name, so status and file labels read "three.deu".
    QString cataloguePath() const { return m_dir.filePath(QStringLiteral("three.deu")); }

    // Rewrites the file on each call, so an earlier Save in the same directory cannot change what
    // is loaded. A failing QVERIFY returns only from this helper; the failure is still recorded
    // and the test still fails.
    void loadCatalogue(ScriptedForm &w) {
        const QString path = cataloguePath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kThreeItems);
        file.close();
        // Load takes its path from this queue, so the path must be queued before the trigger.
        w.prompter.openChoices << path;
        w.form->Load1()->trigger();
    }

    // Builds a text form of the whole catalogue used only to compare states, for example
    // "Web\nNAZEV=Web\nTYP=Web\n\n" for one item. It does not follow the file format.
    static QByteArray writtenCatalogue(TForm1 &form) {
        QByteArray out;
        const ItemList &items = form.workflow().items();
        for (qsizetype i = 0; i < items.count(); ++i)
            out += items.name(i) + '\n' + items.record(i).lines().join('\n') + "\n\n";
        return out;
    }

    // Deletes the entry at row with the toolbar's Delete, answering Yes.
    static void deleteRow(ScriptedForm &w, int row) {
        // Delete acts on the selected entry, so the row is clicked first. The Yes is queued before
        // the click so that Delete's confirmation consumes it.
        clickListRow(*w.form, row);
        w.prompter.answers << Yes;
        QTest::mouseClick(w.form->ToolButton7(), Qt::LeftButton);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The menus: File keeps its entries; the Catalogue menu names the steps; History is hidden.
    void menusNameTheSteps() {
        // Checks menu contents and how the Undo and Redo texts follow each step.
        auto w = makeWindow();
        QStringList file;
        for (QAction *a : w->form->File1()->actions())
            file << (a->isSeparator() ? u"-"_qs : a->text());
        QCOMPARE(file, (QStringList{u"New"_qs, u"Load"_qs, u"Save"_qs, u"-"_qs, u"Quit"_qs}));
        const QList<QAction *> catalogue = w->form->catalogueMenu()->actions();
        // Only membership is checked here, not the order inside the Catalogue menu.
        for (QAction *a : {w->form->undoAction(), w->form->redoAction(), w->form->historyAction(),
                           w->form->copyAction(), w->form->cutAction(), w->form->pasteAction(),
                           w->form->duplicateAction()})
            QVERIFY2(catalogue.contains(a), qPrintable(a->text()));
        QVERIFY(!w->form->historyView()->isVisible());
        QCOMPARE(w->form->historyAction()->text(), u"History"_qs);
        QCOMPARE(w->form->undoAction()->text(), u"Undo"_qs);
        QVERIFY(!w->form->undoAction()->isEnabled());

        loadCatalogue(*w);
        deleteRow(*w, 1);
        QCOMPARE(w->form->undoAction()->text(), u"Undo Delete \"Web\""_qs);
        QVERIFY(w->form->undoAction()->isEnabled());
        // Deleting Web leaves the catalogue differing from the file, which the modified label
        // shows.
        QCOMPARE(w->form->statusLine()->modifiedLabel()->text(), u"not yet written"_qs);
        w->form->undoAction()->trigger();
        QCOMPARE(w->form->redoAction()->text(), u"Redo Delete \"Web\""_qs);
        QCOMPARE(w->form->undoAction()->text(), u"Undo"_qs);
        // Back at the file's state: nothing left to write.
        QCOMPARE(w->form->statusLine()->modifiedLabel()->text(), QString());
        // Redoing the Delete first means the Load below replaces a modified catalogue. Once a new
        // step is taken, Redo is disabled.
        w->form->redoAction()->trigger();
        // Load is a step of its own: Undo gives back what it replaced.
        loadCatalogue(*w);
        QCOMPARE(w->form->undoAction()->text(), u"Undo Load \"three.deu\""_qs);
        QVERIFY(!w->form->redoAction()->isEnabled());
        QVERIFY(w->prompter.unexpected.isEmpty());
    }

    // File > New, then File > Save onto the file and Enter: the box asks before the file is
    // emptied and Enter answers No; Ctrl+Z on the list then brings the items back, selected as
    // they were, with the file they belong to.
    void newThenSaveAsksAndUndoRestores() {
        auto w = makeWindow();
        loadCatalogue(*w);
        clickListRow(*w->form, 1);
        QCOMPARE(w->form->statusLine()->outcomeLabel()->text(),
                 u"Loaded 3 items from three.deu"_qs);
        // New empties the list but stays undoable, as the outcome text says.
        w->form->New1()->trigger();
        QVERIFY(listNames(*w->form).isEmpty());
        QCOMPARE(w->form->statusLine()->outcomeLabel()->text(),
                 u"New catalogue; Undo brings back the one before"_qs);

        // The questions reach the window's own boxes.
        TForm1 *form = w->form.get();
        // Routes questions to the window's real QMessageBox instead of the answer queue, so the
        // onNextModal handler can read and answer the box.
        w->prompter.boxes = [form](const QString &question, bool defaultNo) {
            return defaultNo ? form->askDefaultNo(question) : form->ask(question);
        };
        QString asked;
        QString byDefault;
        // Queued before Save so it runs inside the box's event loop. If the modal is not a message
        // box, the handler returns without retrying.
        onNextModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return;
            asked = box->text();
            // The default button's text carries its mnemonic, hence "&No".
            byDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            // Return activates the default button, so this answers No and nothing is written.
            QTest::keyClick(box, Qt::Key_Return);
        });
        w->prompter.saveChoices << cataloguePath();
        w->form->Save1()->trigger();
        // Records that Save started on the chosen path before it asked.
        QCOMPARE(w->prompter.saveStarts, QStringList{cataloguePath()});
        QCOMPARE(asked,
                 cataloguePath() + u" holds 3 items; replace it with an empty catalogue?"_qs);
        QCOMPARE(byDefault, u"&No"_qs);
        QFile file(cataloguePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Answering No leaves the file byte for byte as written by loadCatalogue.
        QCOMPARE(file.readAll(), kThreeItems);
        QCOMPARE(w->form->statusLine()->outcomeLabel()->text(), u"Nothing written to three.deu"_qs);

        // The window is the user's again once the box is gone.
        w->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w->form.get()));
        // The click gives the list keyboard focus, so Ctrl+Z reaches the catalogue's undo rather
        // than another widget.
        QTest::mouseClick(w->form->list()->viewport(), Qt::LeftButton);
        QTRY_VERIFY(w->form->list()->hasFocus());
        QTest::keyClick(w->form->list(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(listNames(*w->form), (QStringList{u"Mail"_qs, u"Web"_qs, u"Ftp"_qs}));
        // Row 1 is the Web row clicked before New; the selection comes back with the items.
        QCOMPARE(w->form->list()->currentIndex().row(), 1);
        QCOMPARE(w->form->workflow().rows().lines(), (QList<QByteArray>{"NAZEV=Web", "TYP=Web"}));
        QCOMPARE(w->form->statusLine()->outcomeLabel()->text(), u"Undone: File New"_qs);
        // Back at the file's state with the file label restored, so nothing is marked unwritten.
        QCOMPARE(w->form->statusLine()->modifiedLabel()->text(), QString());
        QCOMPARE(w->form->statusLine()->fileLabel()->text(), u"three.deu"_qs);
        QVERIFY(w->errors.isEmpty());
    }

    // A Load that fails empties the catalogue, with its error box; Ctrl+Z brings it back.
    void undoAfterAFailedLoad() {
        auto w = makeWindow();
        loadCatalogue(*w);
        deleteRow(*w, 0); // not yet written
        const QString missing = m_dir.filePath(QStringLiteral("missing.deu"));
        w->prompter.openChoices << missing;
        w->form->Load1()->trigger();
        // The failed Load's error box text is recorded in the window's errors list.
        QCOMPARE(w->errors, QStringList{u"File not found."_qs});
        QVERIFY(listNames(*w->form).isEmpty());
        // The file label already names the missing file even though nothing was read.
        QCOMPARE(w->form->statusLine()->fileLabel()->text(), u"missing.deu"_qs);

        QTest::mouseClick(w->form->list()->viewport(), Qt::LeftButton);
        QTRY_VERIFY(w->form->list()->hasFocus());
        QTest::keyClick(w->form->list(), Qt::Key_Z, Qt::ControlModifier);
        // Undo returns to the state just before the failed Load: Web and Ftp with Mail deleted,
        // still unwritten, and the earlier file name.
        QCOMPARE(listNames(*w->form), (QStringList{u"Web"_qs, u"Ftp"_qs}));
        QCOMPARE(w->form->statusLine()->fileLabel()->text(), u"three.deu"_qs);
        QCOMPARE(w->form->statusLine()->modifiedLabel()->text(), u"not yet written"_qs);
        QCOMPARE(w->form->statusLine()->outcomeLabel()->text(), u"Undone: Load \"missing.deu\""_qs);
        QVERIFY(w->prompter.unexpected.isEmpty());
    }

    // Each action on the catalogue says in the status bar what it did, in place of what was said
    // before.
    void statusSaysWhatEachActionDid_data() {
        // Each row names an action and the only text the outcome label should hold afterwards.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("said");
        QTest::newRow("Delete button") << u"delete"_qs << u"Deleted \"Web\""_qs;
        QTest::newRow("Ctrl+Z") << u"undo"_qs << u"Undone: Delete \"Web\""_qs;
        QTest::newRow("Ctrl+Shift+Z") << u"redo"_qs << u"Redone: Delete \"Web\""_qs;
        QTest::newRow("Ctrl+D") << u"duplicate"_qs << u"Duplicated \"Web\""_qs;
        QTest::newRow("Ctrl+X") << u"cut"_qs << u"Cut \"Web\" to the clipboard"_qs;
        QTest::newRow("Ctrl+V") << u"paste"_qs << u"Pasted 1 item"_qs;
        QTest::newRow("Save item button") << u"save item"_qs << u"Saved item \"Web\""_qs;
    }

    // Every row starts from a freshly loaded catalogue and acts on Web at row 1.
    void statusSaysWhatEachActionDid() {
        QFETCH(QString, action);
        QFETCH(QString, said);
        auto w = makeWindow();
        loadCatalogue(*w);
        QLabel *outcome = w->form->statusLine()->outcomeLabel();
        QCOMPARE(outcome->text(), u"Loaded 3 items from three.deu"_qs);
        QListView *list = w->form->list();
        // Undo and redo rows first perform the Delete, so each has a step to undo. Redo runs
        // Ctrl+Z and then Ctrl+Shift+Z.
        if (action == u"delete" || action == u"undo" || action == u"redo") {
            deleteRow(*w, 1);
            if (action != u"delete") {
                // The click on the viewport gives the list focus for the shortcuts.
                QTest::mouseClick(list->viewport(), Qt::LeftButton);
                QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
            }
            if (action == u"redo")
                QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (action == u"save item") {
            clickListRow(*w->form, 1);
            // Saves the selected item without any edit; the status still reports the save.
            QTest::mouseClick(w->form->button4(), Qt::LeftButton);
        } else {
            clickListRow(*w->form, 1);
            QTRY_VERIFY(list->hasFocus());
            if (action == u"duplicate")
                QTest::keyClick(list, Qt::Key_D, Qt::ControlModifier);
            // The paste row cuts Web first, so the clipboard holds exactly one item and the paste
            // reports "Pasted 1 item".
            if (action == u"cut" || action == u"paste")
                QTest::keyClick(list, Qt::Key_X, Qt::ControlModifier);
            if (action == u"paste")
                QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
        }
        // Only the last action's message remains, so "Loaded 3 items" was replaced.
        QCOMPARE(outcome->text(), said);
        QVERIFY(w->prompter.unexpected.isEmpty());
        QVERIFY(w->errors.isEmpty());
    }

    // Ctrl+Z and Ctrl+Shift+Z: in the cell editor the editor's own text undo, on the list the
    // catalogue's.
    void ctrlZInTheCellEditorAndOnTheList_data() {
        QTest::addColumn<bool>("inEditor");
        QTest::newRow("in the cell editor") << true;
        QTest::newRow("on the list") << false;
    }
    // Shows that Ctrl+Z goes to the cell editor's text undo or to the catalogue's, depending on
    // focus.
    void ctrlZInTheCellEditorAndOnTheList() {
        QFETCH(bool, inEditor);
        auto w = makeWindow();
        loadCatalogue(*w);
        // Deletes Ftp, giving the catalogue one step to undo; the history index is then 1.
        deleteRow(*w, 2);
        clickListRow(*w->form, 0);
        QWidget *target = w->form->list();
        if (inEditor) {
            // Row 2 of Mail's grid holds the value x of POPIS.
            clickCell(*w->form, 2, GridRows::ValueColumn);
            target = w->form->itemedit()->cellEditor();
            QTRY_VERIFY(target->hasFocus());
            // End puts the caret after x, so typing yz gives "xyz".
            QTest::keyClick(target, Qt::Key_End);
            QTest::keyClicks(target, u"yz"_qs);
            QCOMPARE(w->form->itemedit()->cellEditor()->text(), u"xyz"_qs);
        } else {
            w->form->list()->setFocus();
            QTRY_VERIFY(w->form->list()->hasFocus());
        }
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
        if (inEditor) {
            // One Ctrl+Z takes back both typed letters. Ftp stays deleted and the history index
            // stays 1, so the catalogue's undo was not used.
            QCOMPARE(w->form->itemedit()->cellEditor()->text(), u"x"_qs);
            QCOMPARE(listNames(*w->form), (QStringList{u"Mail"_qs, u"Web"_qs}));
            QCOMPARE(w->form->workflow().history().index(), 1);
            QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(w->form->itemedit()->cellEditor()->text(), u"xyz"_qs);
            QCOMPARE(w->form->workflow().history().index(), 1);
        } else {
            // Here Ctrl+Z undoes the Delete of Ftp instead.
            QCOMPARE(listNames(*w->form), (QStringList{u"Mail"_qs, u"Web"_qs, u"Ftp"_qs}));
            // The entry brought back is selected and shown as Select item shows it.
            QCOMPARE(w->form->list()->currentIndex().row(), 2);
            QCOMPARE(w->form->workflow().rows().lines(),
                     (QList<QByteArray>{"NAZEV=Ftp", "TYP=FTP"}));
            QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(listNames(*w->form), (QStringList{u"Mail"_qs, u"Web"_qs}));
            // After Redo deletes Ftp again, no entry is selected.
            QCOMPARE(w->form->list()->currentIndex().row(), -1);
        }
        QVERIFY(w->prompter.unexpected.isEmpty());
        QVERIFY(w->errors.isEmpty());
    }

    // Ctrl+Z on the list while the grid holds unsaved rows: the unsaved-changes question first.
    void undoAsksAboutUnsavedRows_data() {
        // Each row pairs the answer to "Save changes ?" with the names expected afterwards.
        QTest::addColumn<Prompter::Answer>("answer");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("No: the rows are dropped and the Delete undone")
            << No << QStringList{u"Mail"_qs, u"Web"_qs, u"Ftp"_qs};
        QTest::newRow("Yes: the rows are stored, nothing undone")
            << Yes << QStringList{u"Mail"_qs, u"Web"_qs};
    }
    void undoAsksAboutUnsavedRows() {
        QFETCH(Prompter::Answer, answer);
        QFETCH(QStringList, names);
        auto w = makeWindow();
        loadCatalogue(*w);
        deleteRow(*w, 2);
        clickListRow(*w->form, 0);
        // Edits Mail's POPIS from x to xyz without saving the grid, leaving unsaved rows.
        clickCell(*w->form, 2, GridRows::ValueColumn);
        QTest::keyClick(w->form->itemedit()->cellEditor(), Qt::Key_End);
        QTest::keyClicks(w->form->itemedit()->cellEditor(), u"yz"_qs);
        w->form->list()->setFocus();
        QTRY_VERIFY(w->form->list()->hasFocus());
        // Clears the Delete confirmation asked earlier, so only the question raised by Ctrl+Z is
        // compared.
        w->prompter.questions.clear();
        w->prompter.answers << answer;
        QTest::keyClick(w->form->list(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w->prompter.questions, QStringList{u"Save changes ?"_qs});
        QCOMPARE(listNames(*w->form), names);
        QCOMPARE(w->form->workflow().items().record(0).line(2),
                 QByteArray(answer == Yes ? "POPIS=xyz" : "POPIS=x"));
        QVERIFY(w->prompter.unexpected.isEmpty());
    }

    // A click in the History view goes back to that step, then forward again.
    void historyViewGoesToAStep() {
        auto w = makeWindow();
        loadCatalogue(*w);
        // Deleting row 0 twice removes Mail and then Web, leaving Ftp.
        deleteRow(*w, 0);
        deleteRow(*w, 0);
        QCOMPARE(listNames(*w->form), QStringList{u"Ftp"_qs});
        w->form->historyAction()->trigger();
        QTRY_VERIFY(w->form->historyView()->isVisible());
        QListView *steps = w->form->historyView()->list();
        // Row 0 is the state before any step; rows 1 and 2 are the numbered Deletes. The current
        // row marks the latest step.
        QCOMPARE(steps->model()->rowCount(), 3);
        QCOMPARE(steps->model()->index(1, 0).data().toString(), u"1. Delete \"Mail\""_qs);
        QCOMPARE(steps->model()->index(2, 0).data().toString(), u"2. Delete \"Web\""_qs);
        QCOMPARE(steps->currentIndex().row(), 2);
        // Clicks the centre of a step's rectangle in the History list.
        const auto clickStep = [&](int row) {
            QTest::mouseClick(steps->viewport(), Qt::LeftButton, {},
                              steps->visualRect(steps->model()->index(row, 0)).center());
        };
        // Going to step 0 undoes both Deletes. Mail is selected and the state matches the file, so
        // the modified label is empty.
        clickStep(0);
        QCOMPARE(listNames(*w->form), (QStringList{u"Mail"_qs, u"Web"_qs, u"Ftp"_qs}));
        QCOMPARE(steps->currentIndex().row(), 0);
        QCOMPARE(w->form->list()->currentIndex().row(), 0);
        QCOMPARE(w->form->statusLine()->modifiedLabel()->text(), QString());
        // Going to step 1 redoes only the Delete of Mail.
        clickStep(1);
        QCOMPARE(listNames(*w->form), (QStringList{u"Web"_qs, u"Ftp"_qs}));
        QCOMPARE(w->form->statusLine()->modifiedLabel()->text(), u"not yet written"_qs);
        QVERIFY(w->prompter.unexpected.isEmpty());
    }

    // Ctrl+C on the list, Ctrl+V into a plain text editor gives the block; the block edited and
    // copied there, Ctrl+V on the list pastes it after the selected entry, as one step.
    void copyToATextEditorAndBack() {
        auto w = makeWindow();
        loadCatalogue(*w);
        clickListRow(*w->form, 0);
        // Ctrl+C on the list puts the selected item on the clipboard in the editor's own item
        // format.
        QTest::keyClick(w->form->list(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(
            QGuiApplication::clipboard()->mimeData()->hasFormat(u"application/x-vandrel-items"_qs));

        // A separate top-level window. It must be active before Ctrl+V reaches it.
        QPlainTextEdit editor;
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
        // The item's text form writes "key:value" with no space; only the first three lines are
        // compared.
        QCOMPARE(editor.toPlainText().split(u'\n').mid(0, 3),
                 (QStringList{u"NAZEV:Mail"_qs, u"TYP:Server"_qs, u"POPIS:x"_qs}));
        editor.setPlainText(u"NAZEV: Copy\nTYP: Web\n"_qs);
        editor.selectAll();
        // Copying from the plain editor replaces the clipboard with plain text only. The paste
        // below must therefore read the item from text.
        QTest::keyClick(&editor, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(
            u"application/x-vandrel-items"_qs));

        w->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w->form.get()));
        // Web is selected, so the paste goes after it: Copy lands at row 2 and becomes the
        // selection.
        clickListRow(*w->form, 1);
        w->form->list()->setFocus();
        QTest::keyClick(w->form->list(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(listNames(*w->form), (QStringList{u"Mail"_qs, u"Web"_qs, u"Copy"_qs, u"Ftp"_qs}));
        QCOMPARE(w->form->list()->currentIndex().row(), 2);
        QCOMPARE(w->form->statusLine()->outcomeLabel()->text(), u"Pasted 1 item"_qs);
        QCOMPARE(w->form->undoAction()->text(), u"Undo Paste \"Copy\""_qs);

        // Text that reads as no item pastes nothing and says why.
        QGuiApplication::clipboard()->setText(u"no item here"_qs);
        QTest::keyClick(w->form->list(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(listNames(*w->form).size(), 4);
        QVERIFY(w->form->statusLine()->outcomeLabel()->text().startsWith(u"Nothing to paste"_qs));

        // Duplicate and Cut from the keyboard; Ctrl+Z takes each back.
        QTest::keyClick(w->form->list(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(listNames(*w->form),
                 (QStringList{u"Mail"_qs, u"Web"_qs, u"Copy"_qs, u"Copy"_qs, u"Ftp"_qs}));
        // Cut removes one entry and puts the items format back on the clipboard.
        QTest::keyClick(w->form->list(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(listNames(*w->form).size(), 4);
        QVERIFY(
            QGuiApplication::clipboard()->mimeData()->hasFormat(u"application/x-vandrel-items"_qs));
        // Three undos, for Cut, Duplicate and Paste, return to the loaded three. This also shows
        // the failed paste added no step.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w->form->list(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(listNames(*w->form), (QStringList{u"Mail"_qs, u"Web"_qs, u"Ftp"_qs}));
        QVERIFY(w->prompter.unexpected.isEmpty());
        QVERIFY(w->errors.isEmpty());
    }

    // Items of the editor's own type that another program put on the clipboard, with a line
    // holding CR LF and a block: Ctrl+V on the list takes what their text reads as, so that the
    // list shows every item that Save writes and a load of the file gives the same list.
    void pasteOfForeignItemsShowsWhatSaveWrites() {
        auto w = makeWindow();
        loadCatalogue(*w);
        clickListRow(*w->form, 0);
        // One item in the editor's own format whose URL value holds CR LF, a blank line and a
        // second item's name line. The clipboard takes ownership of the released mime data.
        QGuiApplication::clipboard()->setMimeData(
            ItemClipboard::mimeData(
                {{"Copy", ItemRecord::fromLines({"NAZEV=Copy", "URL=x\r\n\r\nNAZEV:Hidden"})}})
                .release());
        w->form->list()->setFocus();
        QTest::keyClick(w->form->list(), Qt::Key_V, Qt::ControlModifier);
        // Read as text, the block splits into Copy and Hidden, both inserted after the selected
        // Mail.
        const QStringList names{u"Mail"_qs, u"Copy"_qs, u"Hidden"_qs, u"Web"_qs, u"Ftp"_qs};
        QCOMPARE(listNames(*w->form), names);
        QCOMPARE(w->form->statusLine()->outcomeLabel()->text(),
                 u"Pasted 2 items: The items as copied would not read back (item 1: line 2: the "
                 "value of \"URL\" holds a line break), so their text was read"_qs);

        // Saves and reloads the pasted list. The same names must come back, so the list matched
        // what Save wrote.
        const QString out = m_dir.filePath(QStringLiteral("pasted.deu"));
        w->prompter.saveChoices << out;
        w->form->Save1()->trigger();
        w->prompter.openChoices << out;
        w->form->Load1()->trigger();
        QCOMPARE(listNames(*w->form), names);
        QVERIFY(w->prompter.scriptUsedUp());
        QVERIFY(w->errors.isEmpty());
    }

    // Ctrl+C in the cell editor stays the editor's copy of its text.
    void ctrlCInTheCellEditorCopiesText() {
        auto w = makeWindow();
        loadCatalogue(*w);
        clickListRow(*w->form, 0);
        clickCell(*w->form, 2, GridRows::ValueColumn);
        CellEditor *editor = w->form->itemedit()->cellEditor();
        QTRY_VERIFY(editor->hasFocus());
        // Selects the cell's whole text "x" before copying.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"x"_qs);
        // The cell editor's copy gives plain text only, never the items format.
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(
            u"application/x-vandrel-items"_qs));
    }

    // Catalogue > Change items on the items the find bar matches, or on all of them: the dialog
    // counts before it applies, the change is one step, and Ctrl+Z on the list takes it back.
    void changeItemsOnTheFindBarsMatches_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QByteArrayList>("popis");

        // The find text Web matches only the Web item, so only its POPIS is set. Mail keeps x, and
        // Ftp, which has no POPIS, reads as empty.
        QTest::newRow("matches") << u"matches"_qs << u"1 item and 1 line will change"_qs
                                 << QByteArrayList{"x", "new", ""};
        QTest::newRow("all items") << u"all"_qs << u"3 items and 3 lines will change"_qs
                                   << QByteArrayList{"new", "new", "new"};
        // With the bar closed by Escape and no scope clicked, the change reaches all three items.
        QTest::newRow("bar closed") << u"closed"_qs << u"3 items and 3 lines will change"_qs
                                    << QByteArrayList{"new", "new", "new"};
    }

    void changeItemsOnTheFindBarsMatches() {
        QFETCH(QString, scope);
        QFETCH(QString, preview);
        QFETCH(QByteArrayList, popis);

        auto w = makeWindow();
        loadCatalogue(*w);
        // Snapshot used at the end to show that one Ctrl+Z takes back the whole change.
        const QByteArray before = writtenCatalogue(*w->form);
        clickListRow(*w->form, 0);
        // Ctrl+F opens the find bar with its text field focused.
        QTest::keyClick(w->form->list(), Qt::Key_F, Qt::ControlModifier);
        FindBar *bar = w->form->findBar();
        QTRY_VERIFY(bar->textField()->hasFocus());
        QTest::keyClicks(bar->textField(), u"Web"_qs);
        if (scope == u"closed")
            QTest::keyClick(bar->textField(), Qt::Key_Escape);

        bool shown = false;
        QString previewShown;
        // Runs once inside the dialog's event loop. Unlike onNextModal it does not retry: with no
        // dialog, shown stays false and the check below fails.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<ChangeItemsDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = QTest::qWaitForWindowExposed(dialog);
            // A radio button takes clicks on its indicator and text, at its left.
            const auto clickRadio = [](QRadioButton *radio) {
                // x = 6 at half the height lands on the indicator at the button's left edge.
                QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
            };
            if (scope == u"matches")
                clickRadio(dialog->matchedScope());
            else if (scope == u"all")
                clickRadio(dialog->allScope());
            QTest::keyClicks(dialog->keyField(), u"POPIS"_qs);
            QTest::keyClicks(dialog->argumentField(), u"new"_qs);
            // Read after typing key and value, so the preview counts what this change would do.
            previewShown = dialog->preview()->text();
            QTest::keyClick(dialog->argumentField(), Qt::Key_Return);
            // If Return did not close the dialog, rejecting it lets the trigger below return
            // instead of blocking.
            if (dialog->isVisible())
                dialog->reject();
        });
        // Blocks in the dialog's event loop until the timer above closes it.
        w->form->changeItemsAction()->trigger();
        QVERIFY(shown);
        QCOMPARE(previewShown, preview);
        const ItemList &items = w->form->workflow().items();
        for (qsizetype i = 0; i < items.count(); ++i)
            QCOMPARE(items.record(i).valueOfKey("POPIS"), popis.at(i));
        QCOMPARE(w->form->undoAction()->text(), u"Undo Change items: set \"POPIS\""_qs);

        w->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w->form.get()));
        w->form->list()->setFocus();
        // A single Ctrl+Z restores the snapshot, so the change was recorded as one step.
        QTest::keyClick(w->form->list(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(writtenCatalogue(*w->form), before);
        QVERIFY(w->prompter.unexpected.isEmpty());
        QVERIFY(w->errors.isEmpty());
    }
};

// Creates the application and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestEditActions)
#include "tst_editactions.moc"
