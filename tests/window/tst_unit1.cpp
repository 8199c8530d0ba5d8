/*
 * Drives the main window, TForm1, through its real widgets and checks how it behaves: captions and
 * menus, file dialogs, focus, the item list and its selection, the key chooser, the message boxes,
 * the status line and export outcomes. Most tests build a window with makeWindow, queue answers
 * and file choices on the scripted prompter, trigger an action or send mouse and key events, and
 * then read the results back from the workflow, the grid rows, the log view and the recorded
 * errors and questions. Modal boxes and real dialogs block the call that opens them, so
 * onNextModal must be armed before that call and answers the box from inside its event loop. Files
 * are written into the shared temporary folder m_dir, and each test builds the windows it needs.
 */
#include "editingworkflow.h"
#include "filebytes.h"
#include "gridrows.h"
#include "itemlistview.h"
#include "keychooser.h"
#include "keyvaluegrid.h"
#include "messageboxes.h"
#include "scriptedform.h"
#include "statusline.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <new>

namespace {

// A clock that runs out of memory when asked, as long as it is told to.
class StarvedClock : public FixedClock {
public:
    // Starts true, so the first call to now() fails; outOfMemoryInAHandler clears it so that a
    // later New can succeed.
    bool starved = true;
    // Throws std::bad_alloc instead of returning a time, so any handler that stamps a time with
    // this clock meets an allocation failure.
    QDateTime now() const override {
        if (starved)
            throw std::bad_alloc();
        // Once starved is false, it gives the same fixed time as FixedClock.
        return FixedClock::now();
    }
};

// How a test moves in the item list.
enum class ListMove { Click, CtrlClick, Down };

// Three items in the loaded file format: "KEY: value" lines with CRLF endings and a blank line
// after each item. Mail has three keys (row 2 is POPIS) and Web and Ftp have two each. The tests
// rely on this order and on the count of 3.
const QByteArray kThreeItems = "NAZEV: Mail\r\nTYP: Server\r\nPOPIS: x\r\n\r\n"
                               "NAZEV: Web\r\nTYP: Web\r\n\r\n"
                               "NAZEV: Ftp\r\nTYP: FTP\r\n\r\n";
// Ends in ")", so MessageBoxes::errorText adds no full stop, and the recorded error and the shown
// text are the same.
const QString kEqualsError = QStringLiteral("Key may not contain equals sign (\"=\")");

// Runs action on the next modal box that comes up, once it is showing.
void onNextModal(std::function<void(QWidget *)> action) {
    // A zero-delay timer runs the lambda on a later pass of the event loop, which is the modal
    // box's own loop once it is open. The action is copied into the lambda so that it outlives the
    // caller's frame.
    QTimer::singleShot(0, [action] {
        // Read on each pass. Until a modal widget exists there is nothing to act on.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            // Arms itself again for the next pass instead of giving up, so a box that takes
            // several passes to appear is still caught.
            onNextModal(action);
            return;
        }
        // The action gets the box as a plain QWidget; callers cast it and return early for any
        // other kind of modal.
        action(modal);
    });
}

} // namespace

// Each private slot is one test, and each slot ending in _data feeds rows to the slot of the same
// name. Tests read the window's state through its accessors instead of its pixels wherever they
// can.
class TestUnit1 : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The fixed time that every window from makeWindow uses, unless a test passes its own clock.
    FixedClock m_clock;

    // A null clock falls back to m_clock. The language file name is passed on unchanged to
    // ScriptedForm::makeActive.
    std::unique_ptr<ScriptedForm> makeWindow(const QString &languageFile = QString(),
                                             const Clock *clock = nullptr) {
        return ScriptedForm::makeActive(clock ? *clock : m_clock, languageFile);
    }

    // Builds the path inside m_dir. Opening WriteOnly truncates, so writing the same name again
    // replaces the earlier contents. Returns the full path, which the tests queue as a dialog
    // answer.
    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Reads column 0 of every row of the debug view's model as text, top to bottom, so tests
    // compare the whole log at once.
    static QStringList logLines(TForm1 &form) {
        QStringList out;
        QAbstractItemModel *model = form.debug()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 0).data().toString();
        return out;
    }

    // Always writes load.txt, so each call replaces the previous catalogue file. The path is
    // queued before Load is triggered because the open dialog takes the next queued choice.
    void loadCatalogue(ScriptedForm &w, const QByteArray &bytes) {
        w.prompter.openChoices << writeFile(QStringLiteral("load.txt"), bytes);
        w.form->Load1()->trigger();
    }

    // True when the focus is on the widget itself or inside it, such as a cell editor inside the
    // grid. With no focus widget at all it is false.
    static bool hasFocusIn(const QWidget *widget) {
        const QWidget *focus = QApplication::focusWidget();
        return focus && (focus == widget || widget->isAncestorOf(focus));
    }

    // The list highlights exactly the workflow's selection, as its current and only selected row.
    static void verifyListShowsTheSelection(TForm1 &form, qsizetype selected) {
        const QModelIndex index =
            selected < 0 ? QModelIndex() : form.list()->model()->index(int(selected), 0);
        // The workflow's own idea of the selection is checked first, then the view is checked
        // against it.
        QCOMPARE(form.workflow().listSelection(), selected);
        QCOMPARE(form.list()->currentIndex(), index);
        QCOMPARE(form.list()->selectionModel()->selectedIndexes(),
                 selected < 0 ? QModelIndexList{} : QModelIndexList{index});
    }

private Q_SLOTS:
    // Checks the window's fixed set-up right after it opens, before anything is loaded.
    void captionAndControls() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Vandrel Pellisk v0.2"));
        QCOMPARE(form.objectName(), QStringLiteral("Form1"));

        // The toolbars' buttons, in order, with their captions.
        const auto captions = [](QWidget *bar) {
            // Walks the toolbar's children in creation order and keeps only named tool buttons
            // with text, written as name=text, so separators and unnamed extension buttons drop
            // out.
            QStringList out;
            for (QObject *child : bar->children()) {
                if (auto *b = qobject_cast<QToolButton *>(child);
                    b && !b->text().isEmpty() && b->objectName().size())
                    out << b->objectName() + QLatin1Char('=') + b->text();
            }
            return out;
        };
        // ToolBar1 holds the catalogue commands and ToolBar2 the commands for one item, each in
        // the order shown.
        QCOMPARE(captions(form.ToolBar1()),
                 (QStringList{u"ToolButton6=New"_qs, u"ToolButton7=Delete"_qs,
                              u"ToolButton8=Valitate all"_qs}));
        QCOMPARE(
            captions(form.ToolBar2()),
            (QStringList{u"button4=Save item"_qs, u"button5=Validate"_qs, u"button1=Add key"_qs}));
        // Save item is enabled before any validation has run.
        QVERIFY(form.button4()->isEnabled());

        // Collects the chooser's entries as shown, in order.
        QStringList keys;
        for (int i = 0; i < form.ComboBox1()->count(); ++i)
            keys << form.ComboBox1()->itemText(i);
        const QStringList expected{QStringLiteral("TYP"),      QStringLiteral("NAZEV"),
                                   QStringLiteral("POPIS"),    QStringLiteral("URL"),
                                   QStringLiteral("URLIP"),    QStringLiteral("URLINET"),
                                   QStringLiteral("OBLAST"),   QStringLiteral("TIMESTAMP"),
                                   QStringLiteral("ICON"),     QStringLiteral("<BASE64-ICON>"),
                                   QStringLiteral("KONTAKT"),  QStringLiteral("PRIVATNI"),
                                   QStringLiteral("IDPOLOZKY")};
        // The combo box and the static knownKeys list must match the same 13 entries, in this
        // order, which is not alphabetical: TYP comes first.
        QCOMPARE(keys, expected);
        QCOMPARE(TForm1::knownKeys(), expected);
        // Nothing is chosen at start: index -1 and empty text.
        QCOMPARE(form.ComboBox1()->currentIndex(), -1);
        QCOMPARE(form.ComboBox1()->currentText(), QString());

        // Not tab stops.
        for (QWidget *w :
             {static_cast<QWidget *>(form.list()), static_cast<QWidget *>(form.debug()),
              static_cast<QWidget *>(form.ComboBox1())})
            QVERIFY2(!(w->focusPolicy() & Qt::TabFocus), qPrintable(w->objectName()));

        // The menu: no shortcuts, no access letters.
        // File first, with exactly its own entries; the views over the whole catalogue have a
        // menu of their own after it.
        QCOMPARE(form.menuBar()->actions().size(), 2);
        // The first menu-bar entry must be the File menu's own action, not a copy with the same
        // title.
        QCOMPARE(form.menuBar()->actions().at(0), form.File1()->menuAction());
        QCOMPARE(form.menuBar()->actions().at(1)->text(), QStringLiteral("Catalogue"));
        QCOMPARE(form.File1()->title(), QStringLiteral("File"));
        QStringList entries;
        // A separator is written as "-", and every entry, separators included, must have no
        // shortcut.
        for (QAction *a : form.File1()->actions()) {
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
            QVERIFY(a->shortcut().isEmpty());
        }
        QCOMPARE(entries, (QStringList{u"New"_qs, u"Load"_qs, u"Save"_qs, u"-"_qs, u"Quit"_qs}));

        // The dialogs.
        for (QFileDialog *d : {form.OpenDialog1(), form.SaveDialog1()}) {
            // Both file dialogs offer the same two filters.
            QCOMPARE(d->nameFilters(),
                     (QStringList{u"DEU files (*.txt *.deu)"_qs, u"All files (*)"_qs}));
        } // Their default suffix "txt": dialogsAddTheSuffixOnlyToTypedNames.
        // AnyFile lets Open accept a name that does not exist; the load then reports "File not
        // found.", as the dialog test shows.
        QCOMPARE(form.OpenDialog1()->fileMode(), QFileDialog::AnyFile);
        // Saving onto an existing file asks nothing, which the dialog test relies on, since it
        // answers only one modal box.
        QVERIFY(form.SaveDialog1()->testOption(QFileDialog::DontConfirmOverwrite));
        // The PNG dialog has a single filter and adds "png" to names.
        QCOMPARE(form.openpng()->nameFilters(), QStringList{u"PNG Files (*.png)"_qs});
        QCOMPARE(form.openpng()->defaultSuffix(), QStringLiteral("png"));
    }

    // The real file dialogs: an existing file is opened as named, whatever its name; a name
    // typed without "." gets ".txt"; Save started at the loaded file and answered with Enter
    // writes that file, also when its name has no ".".
    void dialogsAddTheSuffixOnlyToTypedNames_data() {
        // For save rows, the first existing name is loaded first, so the Save dialog starts at
        // that file.
        QTest::addColumn<bool>("save");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("typed"); // empty: Enter on the name offered
        QTest::addColumn<QString>("chosen");
        // A file whose name has no ".", used by most rows.
        const QStringList plain{u"plain"_qs};
        QTest::newRow("open an existing name without \".\"")
            << false << plain << u"plain"_qs << u"plain"_qs;
        QTest::newRow("open a name with \".\"")
            << false << QStringList{u"cat.deu"_qs} << u"cat.deu"_qs << u"cat.deu"_qs;
        // Only fresh.txt exists; the typed "fresh" is not there, so the suffix is added and the
        // load finds fresh.txt.
        QTest::newRow("open a typed name that is not there")
            << false << QStringList{u"fresh.txt"_qs} << u"fresh"_qs << u"fresh.txt"_qs;
        // No file exists: the suffix is still added, and the load of gone.txt fails.
        QTest::newRow("open a missing name")
            << false << QStringList{} << u"gone"_qs << u"gone.txt"_qs;
        // Enter on the name the dialog offers keeps the loaded file's name as it is, without
        // ".txt".
        QTest::newRow("save onto the loaded file without \".\"")
            << true << plain << QString() << u"plain"_qs;
        QTest::newRow("save to a typed name without \".\"")
            << true << plain << u"other"_qs << u"other.txt"_qs;
        // On save, a typed existing name without "." still gets ".txt" unless it is the loaded
        // file's name, as the last row shows.
        QTest::newRow("save to an existing typed name without \".\"")
            << true << QStringList{u"plain"_qs, u"kept"_qs} << u"kept"_qs << u"kept.txt"_qs;
        QTest::newRow("save to a typed name with \".\"")
            << true << plain << u"other.deu"_qs << u"other.deu"_qs;
        QTest::newRow("save to the loaded file's name typed")
            << true << plain << u"plain"_qs << u"plain"_qs;
    }
    // Runs the real QFileDialog for each row and answers it through its name field.
    void dialogsAddTheSuffixOnlyToTypedNames() {
        QFETCH(bool, save);
        QFETCH(QStringList, existing);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        // A folder of its own, with each existing file filled with kThreeItems, so a load that
        // succeeds yields 3 items.
        QTemporaryDir dir;
        for (const QString &name : existing) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kThreeItems);
        }
        QStringList errors;
        // Only showError, the clock and the language file are set below, so errors are recorded
        // instead of shown in a box.
        TForm1::Seams seams; // the real dialogs
        seams.showError = [&errors](const QString &text) { errors.append(text); };
        seams.clock = &m_clock;
        seams.languageFilePath = QStringLiteral(VANDREL_TEST_DATA "/window/types.lng");
        TForm1 form(seams);
        form.show();
        // The window must be exposed before the dialog can open over it and become active.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Save rows load first, so that the dialog starts at the loaded file.
        if (save)
            form.loadFile(dir.filePath(existing.constFirst()));

        // Set only once Return has been pressed in the dialog; it stays false if the modal was not
        // a file dialog with a name field, which is then closed unanswered.
        bool answered = false;
        onNextModal([&typed, &answered](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            // The name field is found by its object name; if it is missing, the box is closed and
            // the test fails on answered.
            auto *edit = dialog ? dialog->findChild<QLineEdit *>(u"fileNameEdit"_qs) : nullptr;
            if (!edit) {
                modal->close();
                return;
            }
            // Typed with the focus in the field, so that the dialog drops the name it offered.
            dialog->activateWindow();
            (void)QTest::qWaitForWindowActive(dialog);
            edit->setFocus(Qt::OtherFocusReason);
            if (!typed.isEmpty()) {
                // As the dialog does for typing with the focus in the field, which an offscreen
                // window does not always get.
                for (auto *view : dialog->findChildren<QAbstractItemView *>())
                    view->clearSelection();
                edit->setText(typed);
            }
            // Return accepts the dialog with whatever the field holds, the offered name when
            // nothing was typed.
            QTest::keyClick(edit, Qt::Key_Return);
            answered = true;
        });
        // The current folder is saved so that it can be restored whatever the row.
        const QString previous = QDir::currentPath();
        if (!save) {
            // For Open, the current folder and the dialog both start in the row's folder, so a
            // typed relative name resolves there.
            QVERIFY(QDir::setCurrent(dir.path()));
            form.OpenDialog1()->setDirectory(dir.path());
        }
        (save ? form.Save1() : form.Load1())->trigger();
        // Restored before the checks, so that a failing check below does not leave the process in
        // the temporary folder.
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY(answered);
        // The expected result, resolved inside the row's folder.
        const QString path = dir.filePath(chosen);
        if (save) {
            // The chosen file becomes the save name, and the status line names it by its name
            // only.
            QCOMPARE(form.workflow().saveFileName(), path);
            QCOMPARE(form.statusLine()->outcomeLabel()->text(), u"Saved 3 items to "_qs + chosen);
            // Written as "KEY:value" with no space, whatever spacing the loaded file had.
            QVERIFY(fileBytes(path).startsWith("NAZEV:Mail"));
            QVERIFY(errors.isEmpty());
            // Nothing written under another name.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(),
                     existing.size() + (existing.contains(chosen) ? 0 : 1));
        } else {
            QCOMPARE(form.workflow().openFileName(), path);
            // The error appears only when the chosen file is missing, and then no items are
            // loaded.
            QCOMPARE(errors, existing.contains(chosen) ? QStringList()
                                                       : QStringList{u"File not found."_qs});
            QCOMPARE(form.workflow().items().count(), existing.contains(chosen) ? 3 : 0);
        }
    }

    // The window opens with the focus in the grid, on row 0 of the value column.
    void startsWithTheGridFocusedOnTheFirstValueCell() {
        auto w = makeWindow();
        // Retried, because the focus arrives only after the window has been shown and activated.
        QTRY_VERIFY(w->form->itemedit()->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == w->form->itemedit());
        QCOMPARE(w->form->workflow().rows().currentRow(), 0);
        QCOMPARE(w->form->workflow().rows().currentColumn(), int(GridRows::ValueColumn));
    }

    // Narrowing the first pane of the splitter to 90 pixels must make ToolBar1 grow taller and
    // move its last button to a lower row.
    void toolbarOneWrapsWhenNarrow() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        // The height with all buttons on one row, taken before the splitter moves.
        const int oneRow = form.ToolBar1()->height();
        form.Splitter1()->setSizes({90, 700});
        QTRY_VERIFY(form.ToolBar1()->height() > oneRow);
        QVERIFY(form.ToolButton8()->y() > form.ToolButton6()->y());
    }

    // Each handler reaches its command.
    void handlersRunTheirCommands() {
        // Goes through each control in turn on one window, so the later steps run on the state the
        // earlier ones left.
        auto w = makeWindow();
        TForm1 &form = *w->form;
        // Two items, Mail then Web.
        loadCatalogue(*w, "NAZEV: Mail\r\nTYP: Server\r\n\r\nNAZEV: Web\r\nTYP: Web\r\n\r\n");
        QCOMPARE(listNames(form), (QStringList{u"Mail"_qs, u"Web"_qs}));

        // A click in the list selects the item into the grid.
        clickListRow(form, 1);
        // The click selects item 1 and records it as the last item.
        QCOMPARE(form.workflow().lastItemIndex(), 1);
        // The grid holds "KEY=value" lines; the ": " of the file is gone.
        QCOMPARE(form.workflow().rows().lines(), (QList<QByteArray>{"NAZEV=Web", "TYP=Web"}));

        // Validate and Save item.
        QTest::mouseClick(form.button5(), Qt::LeftButton);
        // Validate's result is the last log line, indented two spaces.
        QCOMPARE(logLines(form).last(), QStringLiteral("  Check OK"));
        // Save item writes the grid back to the selected item and logs its own result.
        QTest::mouseClick(form.button4(), Qt::LeftButton);
        QCOMPARE(logLines(form).last(), QStringLiteral("Update OK"));

        // Valitate all.
        QTest::mouseClick(form.ToolButton8(), Qt::LeftButton);
        // The whole log is compared, so Validate all starts from an empty log and writes a "==
        // name" line before each item's result.
        QCOMPARE(logLines(form),
                 (QStringList{u"== Mail"_qs, u"  Check OK"_qs, u"== Web"_qs, u"  Check OK"_qs}));

        // New, then Delete of the selected item.
        QTest::mouseClick(form.ToolButton6(), Qt::LeftButton);
        // New fills eight rows for a fresh item and clears the list's selection.
        QCOMPARE(form.workflow().rows().lineCount(), 8);
        QCOMPARE(form.workflow().listSelection(), -1);
        QVERIFY(form.list()->selectionModel()->selectedIndexes().isEmpty());
        clickListRow(form, 0); // New left nothing unsaved: no question
        // The Yes for the delete question is queued before the click, since the question blocks.
        w->prompter.answers << Prompter::Answer::Yes;
        QTest::mouseClick(form.ToolButton7(), Qt::LeftButton);
        // The question quotes the item's name.
        QCOMPARE(w->prompter.questions.last(), QStringLiteral("Delete \"Mail\" ?"));
        QCOMPARE(listNames(form), QStringList{u"Web"_qs});

        // File > Save, then File > New.
        const QString out = m_dir.filePath(QStringLiteral("saved.txt"));
        // The save dialog takes this path as its answer.
        w->prompter.saveChoices << out;
        form.Save1()->trigger();
        QFile saved(out);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // One item remains, written with CRLF line ends and a blank line after it.
        QCOMPARE(saved.readAll(), QByteArray("NAZEV:Web\r\nTYP:Web\r\n\r\n"));
        // File > New, unlike the toolbar's New, empties the whole catalogue.
        form.New1()->trigger();
        QCOMPARE(listNames(form), QStringList{});
        // No step of the sequence reported an error.
        QVERIFY(w->errors.isEmpty());
    }

    // A disabled Save item must ignore a real mouse click.
    void disabledSaveItemCannotBePressed() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        loadCatalogue(*w, "NAZEV: Mail\r\n\r\n");
        clickListRow(form, 0);
        QTest::mouseClick(form.button5(), Qt::LeftButton); // no TYP: fails
        // A failed validation turns Save item off.
        QVERIFY(!form.button4()->isEnabled());
        // The log's length before the click; a click that reached the handler would add a line.
        const qsizetype lines = form.workflow().log().count();
        QTest::mouseClick(form.button4(), Qt::LeftButton);
        QCOMPARE(form.workflow().log().count(), lines);
    }

    // Ctrl+A in the grid opens the key chooser's list; Enter then appends a row with the chosen
    // key.
    void ctrlAOpensTheKeyChooserAndEnterAddsTheKey() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        // New first, so the new row's count can be checked: eight before, nine after.
        QTest::mouseClick(form.ToolButton6(), Qt::LeftButton); // New: eight rows
        form.itemedit()->setFocus();
        // Retried, because the focus moves to the grid or to its cell editor only after events are
        // processed.
        QTRY_VERIFY(form.itemedit()->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == form.itemedit());
        // Sent to whatever holds the focus, the grid or its cell editor, as a user's key would be.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTRY_VERIFY(form.ComboBox1()->view()->isVisible());
        // The focus is somewhere in the chooser or in its open list.
        QCOMPARE(QApplication::focusWidget() == form.ComboBox1() ||
                     form.ComboBox1()->isAncestorOf(QApplication::focusWidget()) ||
                     form.ComboBox1()->view()->isAncestorOf(QApplication::focusWidget()) ||
                     QApplication::focusWidget() == form.ComboBox1()->view(),
                 true);
        // Down to KONTAKT (the 11th entry) in the open list, then Enter.
        QAbstractItemView *view = form.ComboBox1()->view();
        // Sets the popup's current row directly instead of pressing Down eleven times.
        view->setCurrentIndex(view->model()->index(10, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(form.ComboBox1()->currentText(), QStringLiteral("KONTAKT"));
        // The new row has the key and an empty value; the grid now has nine rows.
        QCOMPARE(form.workflow().rows().lines().last(), QByteArray("KONTAKT="));
        // After the list closes, the focus stays on the closed chooser, ready for another Enter.
        QCOMPARE(QApplication::focusWidget(), form.ComboBox1());

        // Enter again with the list closed adds another row with the same key.
        QTest::keyClick(form.ComboBox1(), Qt::Key_Return);
        // Nine rows become ten with the same key again; duplicate keys are allowed.
        QCOMPARE(form.workflow().rows().lineCount(), 10);
        QCOMPARE(form.workflow().rows().lines().last(), QByteArray("KONTAKT="));
    }

    // Insert appends an empty row only when the grid already has rows.
    void insertReleasedAppendsAnEmptyRow() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        form.itemedit()->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() != nullptr);
        // An empty grid: nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        // Insert on an empty grid adds nothing.
        QCOMPARE(form.workflow().rows().lineCount(), 0);
        QTest::mouseClick(form.ToolButton6(), Qt::LeftButton);
        form.itemedit()->setFocus();
        // With eight rows from New, Shift+Insert also appends, giving nine.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(form.workflow().rows().lineCount(), 9);
        // The appended row is an empty line, without even "=".
        QCOMPARE(form.workflow().rows().lines().last(), QByteArray());
    }

    // Only Yes closes; a box closed without an answer counts like No.
    void closeAsksEveryTime_data() {
        QTest::addColumn<Prompter::Answer>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Yes") << Prompter::Answer::Yes << true;
        QTest::newRow("No") << Prompter::Answer::No << false;
        QTest::newRow("box closed") << Prompter::Answer::Closed << false;
    }

    void closeAsksEveryTime() {
        QFETCH(Prompter::Answer, answer);
        QFETCH(bool, closes);
        // Each answer is tried through both ways of closing, each time on a fresh window, so the
        // questions list holds exactly one entry.
        for (const bool byMenu : {false, true}) {
            auto w = makeWindow();
            w->prompter.answers << answer;
            if (byMenu)
                w->form->Quit1()->trigger();
            else
                w->form->close();
            // Asked although nothing was changed.
            QCOMPARE(w->prompter.questions, QStringList{u"Quit? Unsaved data will be LOST!"_qs});
            // The window is still visible exactly when it did not close.
            QCOMPARE(w->form->isVisible(), !closes);
        }
    }

    // A failed load is reported once, and the toolbar still works afterwards.
    void errorsAreShownAndTheProgramGoesOn() {
        auto w = makeWindow();
        TForm1 &form = *w->form;
        // A path inside m_dir that no test writes.
        w->prompter.openChoices << m_dir.filePath(QStringLiteral("missing.txt"));
        form.Load1()->trigger();
        // The error text gets its full stop from errorText.
        QCOMPARE(w->errors, QStringList{u"File not found."_qs});
        // The window still works.
        QTest::mouseClick(form.ToolButton6(), Qt::LeftButton);
        QCOMPARE(form.workflow().rows().lineCount(), 8);
    }

    // A full stop is added after a final letter, digit or "/"; text ending in ".", ")" or "!" is
    // kept as it is; empty text stays empty.
    void errorText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << u"File not found"_qs << u"File not found."_qs;
        QTest::newRow("digit") << u"I/O error 28"_qs << u"I/O error 28."_qs;
        QTest::newRow("full stop") << u"Done."_qs << u"Done."_qs;
        QTest::newRow("closing parenthesis") << u"Key may not contain equals sign (\"=\")"_qs
                                             << u"Key may not contain equals sign (\"=\")"_qs;
        QTest::newRow("exclamation mark") << u"Stop!"_qs << u"Stop!"_qs;
        QTest::newRow("slash sorts after the full stop") << u"a/"_qs << u"a/."_qs;
        QTest::newRow("empty") << QString() << QString();
    }

    // Compares MessageBoxes::errorText directly, with no window or box.
    void errorText() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(MessageBoxes::errorText(text), shown);
    }

    // A folder in place of the language file must give one error, and the window still opens.
    void unreadableLanguageFileIsReportedAndTheWindowComesUp() {
        // A folder in the file's place opens but cannot be read, whoever runs the test.
        const QString folder = m_dir.filePath(QStringLiteral("vandrel.lng"));
        // The folder is created where makeWindow will look for the language file.
        QDir().mkpath(folder);
        auto w = makeWindow(folder);
        // Exactly one error, whose text begins with the phrase below; the rest depends on the path
        // and the platform.
        QCOMPARE(w->errors.size(), 1);
        QVERIFY2(w->errors.first().startsWith(QStringLiteral("Cannot open file \"")),
                 qPrintable(w->errors.first()));
        QVERIFY(w->form->isVisible());
        // The failed file is not kept as the window's language file.
        QVERIFY(w->form->languageFile().isEmpty());
    }

    // The pick list for a key is filled by the grid's signal from the language file the default
    // window uses.
    void typePickListComesFromTheLanguageFile() {
        auto w = makeWindow();
        QList<QByteArray> values;
        // Emitted directly; the connected slot fills values, giving Server then Mail for "TYP".
        Q_EMIT w->form->itemedit()->OnGetPickList("TYP", values);
        QCOMPARE(values, (QList<QByteArray>{"Server", "Mail"}));
        values.clear();
        // Key matching is case-sensitive: lowercase "typ" gets no values.
        Q_EMIT w->form->itemedit()->OnGetPickList("typ", values);
        QVERIFY(values.isEmpty());
    }

    // Each way of answering the question box maps to the answer that ask returns.
    void questionBox_data() {
        QTest::addColumn<int>("how"); // 0 Enter, 1 Escape, 2 close, 3 click No, 4 Alt+Y
        QTest::addColumn<Prompter::Answer>("answer");
        QTest::newRow("Enter") << 0 << Prompter::Answer::Yes;
        QTest::newRow("Escape") << 1 << Prompter::Answer::No;
        QTest::newRow("closed") << 2 << Prompter::Answer::Closed;
        QTest::newRow("click No") << 3 << Prompter::Answer::No;
        QTest::newRow("Alt+Y") << 4 << Prompter::Answer::Yes;
    }

    // Opens a real question box and answers it in the way the row names.
    void questionBox() {
        QFETCH(int, how);
        QFETCH(Prompter::Answer, answer);
        QString caption;
        QStringList buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        // Armed before ask, which blocks until the box is closed.
        onNextModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return;
            caption = box->windowTitle();
            icon = box->icon();
            text = box->text();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            box->activateWindow();
            // Keys reach the box only once it is active; if it never becomes active it is closed,
            // and the answer check fails.
            if (!QTest::qWaitForWindowActive(box)) {
                box->close(); // not answered: the comparison below fails
                return;
            }
            switch (how) {
            case 0:
                QTest::keyClick(box, Qt::Key_Return);
                break;
            case 1:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            case 2:
                box->close();
                break;
            case 3:
                // The box's second button is taken as No, matching the row's expected answer.
                box->buttons().at(1)->click();
                break;
            case 4:
                // Alt+Y uses the "&Yes" access letter.
                QTest::keyClick(box, Qt::Key_Y, Qt::AltModifier);
                break;
            }
        });
        // A null parent is allowed here.
        const Prompter::Answer got = MessageBoxes::ask(nullptr, QStringLiteral("Save changes ?"));
        QCOMPARE(got, answer);
        QCOMPARE(caption, QStringLiteral("Confirm"));
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(text, QStringLiteral("Save changes ?"));
        // Sorted, since the platform's button layout decides their order.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{u"&No"_qs, u"&Yes"_qs}));
    }

    // The error box has its own caption, the critical icon, one button and the text with a full
    // stop added.
    void errorBox() {
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttonCount = 0;
        onNextModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return;
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttonCount = int(box->buttons().size());
            // Return presses the only button and closes the box.
            QTest::keyClick(box, Qt::Key_Return);
        });
        // Passed without a full stop, to check that showError adds one.
        MessageBoxes::showError(nullptr, QStringLiteral("File not found"));
        QCOMPARE(caption, QStringLiteral("Dorvath"));
        QCOMPARE(text, QStringLiteral("File not found."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttonCount, 1);
    }

    // Whatever Qt's list does with a press or a key on its own, the list shows the workflow's
    // selection after the command, and the grid holds the rows that go with it.
    void listShowsTheWorkflowsSelection_data() {
        using A = Prompter::Answer;
        // For Down rows the target is not read; Down always moves one row from the current
        // selection.
        QTest::addColumn<bool>("fromNew");   // the rows are a new item, not a listed one
        QTest::addColumn<QString>("change"); // "", "valid" or "invalid"
        QTest::addColumn<ListMove>("move");
        QTest::addColumn<int>("target"); // the row clicked
        QTest::addColumn<QList<A>>("answers");
        QTest::addColumn<qsizetype>("selected");
        QTest::addColumn<bool>("switched"); // the grid shows the selected entry's record

        // Puts one case on one line: name, then the column values in order.
        const auto row = [](const char *name, bool fromNew, const char *change, ListMove move,
                            int target, QList<A> answers, qsizetype selected, bool switched) {
            QTest::newRow(name) << fromNew << QString::fromLatin1(change) << move << target
                                << answers << selected << switched;
        };
        // Two questions are answered, Yes then No; the selection stays on row 0 and the grid keeps
        // its changed rows.
        row("click, refused", false, "invalid", ListMove::Click, 1, {A::Yes, A::No}, 0, false);
        row("Down, refused", false, "invalid", ListMove::Down, 1, {A::Yes, A::No}, 0, false);
        // From a new item there is no selection to keep, so it stays -1.
        row("click, refused, from a new item", true, "invalid", ListMove::Click, 1, {A::Yes, A::No},
            -1, false);
        row("Down, refused, from a new item", true, "invalid", ListMove::Down, 0, {A::Yes, A::No},
            -1, false);
        // A valid change saved with Yes moves the selection and loads the target's record.
        row("click, accepted", false, "valid", ListMove::Click, 1, {A::Yes}, 1, true);
        row("Down, accepted", false, "valid", ListMove::Down, 1, {A::Yes}, 1, true);
        // A valid new item saved with Yes is added to the list, and row 2 is then selected.
        row("click, accepted, from a new item", true, "valid", ListMove::Click, 2, {A::Yes}, 2,
            true);
        // An invalid change answered Yes twice moves on to row 2 and drops the change.
        row("click, changes discarded", false, "invalid", ListMove::Click, 2, {A::Yes, A::Yes}, 2,
            true);
        // Answering No moves on without saving.
        row("click, changes not saved", false, "valid", ListMove::Click, 2, {A::No}, 2, true);
        // A click on the selected entry asks nothing and changes nothing.
        row("click on the selected entry", false, "", ListMove::Click, 0, {}, 0, false);
        row("Ctrl+click on the selected entry", false, "", ListMove::CtrlClick, 0, {}, 0, false);
        // Ctrl+click on the selected entry neither asks nor deselects, even with the rows changed.
        row("Ctrl+click on the selected entry, changed", false, "invalid", ListMove::CtrlClick, 0,
            {}, 0, false);
        // Ctrl+click on another entry switches like a plain click, with no question since nothing
        // changed.
        row("Ctrl+click on another entry", false, "", ListMove::CtrlClick, 1, {}, 1, true);
    }

    // Checks that the list always shows the workflow's selection after a move, whatever the list
    // view would do by itself.
    void listShowsTheWorkflowsSelection() {
        QFETCH(bool, fromNew);
        QFETCH(QString, change);
        QFETCH(ListMove, move);
        QFETCH(int, target);
        QFETCH(QList<Prompter::Answer>, answers);
        QFETCH(qsizetype, selected);
        QFETCH(bool, switched);

        auto w = makeWindow();
        TForm1 &form = *w->form;
        EditingWorkflow &workflow = form.workflow();
        GridRows &rows = workflow.rows();
        // Loads three items and selects row 0 as the common start, checking that start first.
        loadCatalogue(*w, kThreeItems);
        clickListRow(form, 0);
        verifyListShowsTheSelection(form, 0);
        // New clears the selection, so the moves below start from -1.
        if (fromNew) {
            QTest::mouseClick(form.ToolButton6(), Qt::LeftButton);
            verifyListShowsTheSelection(form, -1);
        }
        if (change == u"invalid") {
            rows.setValueByKey("TYP", {}); // an empty value fails validation
        } else if (change == u"valid") {
            // A complete, valid pair of rows in place of the current ones.
            rows.clear();
            rows.appendLine("NAZEV=Changed");
            rows.appendLine("TYP=Web");
        }
        // Any change leaves the item unsaved, and no change leaves it saved.
        QCOMPARE(workflow.itemSaved(), change.isEmpty());
        // Kept to show that a refused move leaves the grid exactly as it was.
        const QList<QByteArray> before = rows.lines();
        const qsizetype entries = workflow.items().count();

        // Replaces the queue, so each row starts with exactly its own answers.
        w->prompter.answers = answers;
        switch (move) {
        case ListMove::Click:
            clickListRow(form, target);
            break;
        case ListMove::CtrlClick:
            clickListRow(form, target, Qt::ControlModifier);
            break;
        case ListMove::Down:
            // The list still holds the focus from the earlier click, and the key goes to it
            // directly.
            QVERIFY(form.list()->hasFocus());
            QTest::keyClick(form.list(), Qt::Key_Down);
            break;
        }
        // Every queued answer was used, so each expected question was asked.
        QVERIFY2(w->prompter.answers.isEmpty(), "a question was not asked");
        QCOMPARE(w->errors, QStringList{});
        verifyListShowsTheSelection(form, selected);
        // On a switch the grid holds the selected record's lines; otherwise it holds what it held
        // before the move.
        if (switched)
            QCOMPARE(rows.lines(), workflow.items().record(selected).lines());
        else
            QCOMPARE(rows.lines(), before);
        // Only an accepted new item adds an entry.
        const bool added =
            fromNew && change == u"valid" && answers.value(0) == Prompter::Answer::Yes;
        QCOMPARE(workflow.items().count(), entries + (added ? 1 : 0));

        // The highlighted entry is the one the commands act on.
        if (selected >= 0) {
            w->prompter.answers << Prompter::Answer::No;
            QTest::mouseClick(form.ToolButton7(), Qt::LeftButton);
            QCOMPARE(w->prompter.questions.last(),
                     QStringLiteral("Delete \"%1\" ?")
                         .arg(form.list()->currentIndex().data().toString()));
        }
    }

    // Typed letters choose the first entry that begins with them, whatever entry is chosen, in
    // the closed chooser and in its open list; Enter then adds that key.
    void keyChooserTypedLetters_data() {
        // Each case is run both with the chooser closed and with its list open.
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("typed"); // a pause between two parts
        QTest::addColumn<QString>("expected");
        struct Case {
            const char *name;
            const char *chosen;
            QStringList typed;
            const char *expected;
        };
        // Entries run TYP, NAZEV, POPIS, URL, URLIP, URLINET, OBLAST, TIMESTAMP, ICON, ...
        // IDPOLOZKY. So "u" from URLIP goes back to URL at index 3, "i" from IDPOLOZKY finds ICON
        // at 8, and "pp" stays on POPIS instead of moving to PRIVATNI.
        const Case cases[] = {
            {"u with URLIP chosen", "URLIP", {u"u"_qs}, "URL"},
            {"i with ICON chosen", "ICON", {u"i"_qs}, "ICON"},
            {"i with IDPOLOZKY chosen", "IDPOLOZKY", {u"i"_qs}, "ICON"},
            {"t with TYP chosen", "TYP", {u"t"_qs}, "TYP"},
            {"letters typed quickly extend the search", "", {u"urli"_qs}, "URLIP"},
            {"without regard to case", "URL", {u"uRlIn"_qs}, "URLINET"},
            {"a letter typed twice", "", {u"pp"_qs}, "POPIS"},
            {"a letter that matches nothing more", "", {u"ux"_qs}, "URL"},
            {"nothing begins with it", "POPIS", {u"x"_qs}, "POPIS"},
            {"a pause starts a new search", "", {u"u"_qs, u"i"_qs}, "ICON"},
        };
        // The closed rows come first, then the open rows.
        for (const bool open : {false, true}) {
            for (const Case &c : cases) {
                QTest::addRow("%s, %s", open ? "open" : "closed", c.name)
                    << open << QString::fromLatin1(c.chosen) << c.typed
                    << QString::fromLatin1(c.expected);
            }
        }
    }

    // Types letters into the closed chooser or its open list, checks the entry they reach, and
    // adds that key with Enter.
    void keyChooserTypedLetters() {
        QFETCH(bool, open);
        QFETCH(QString, chosen);
        QFETCH(QStringList, typed);
        QFETCH(QString, expected);

        auto w = makeWindow();
        TForm1 &form = *w->form;
        KeyChooser *chooser = form.ComboBox1();
        QAbstractItemView *view = chooser->view();
        // findText("") is -1, so an empty chosen starts with no entry.
        chooser->setCurrentIndex(chooser->findText(chosen));
        // The click opens the list and moves the focus into it.
        QTest::mouseClick(chooser, Qt::LeftButton); // opens the list, with the focus
        QTRY_VERIFY(view->isVisible());
        QWidget *target = view;
        if (!open) {
            // For the closed case, Escape shuts the list so the keys go to the chooser itself.
            QTest::keyClick(view, Qt::Key_Escape);
            QTRY_VERIFY(!view->isVisible());
            // The offscreen platform does not give the window back its activation by itself.
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QCOMPARE(QApplication::focusWidget(), chooser);
            target = chooser;
        }
        // Letters within one part are sent together and extend the search; between parts the wait
        // is longer than the keyboard input interval, so the next part starts a new search.
        for (qsizetype i = 0; i < typed.size(); ++i) {
            if (i > 0)
                QTest::qWait(QApplication::keyboardInputInterval() + 100);
            QTest::keyClicks(target, typed.at(i));
        }
        if (open) {
            QVERIFY(view->isVisible());
            QCOMPARE(view->currentIndex().data().toString(), expected);
        } else {
            QCOMPARE(chooser->currentText(), expected);
        }

        // Enter adds the key. The grid starts empty because no New was done, so the key is the
        // only row.
        QTest::keyClick(target, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(chooser->currentText(), expected);
        // For example "URL" gives exactly one line, "URL=".
        QCOMPARE(form.workflow().rows().lines(), QList<QByteArray>{expected.toLatin1() + '='});
        QVERIFY(hasFocusIn(chooser));
    }

    // The open key chooser shows 8 of its 13 entries, with a scroll bar, in every style.
    void keyChooserShowsEightEntries_data() {
        QTest::addColumn<QString>("style");
        for (const QString &style : QStyleFactory::keys())
            QTest::newRow(qPrintable(style)) << style;
    }

    // Sets each installed style on the whole application, then opens the chooser's list.
    void keyChooserShowsEightEntries() {
        QFETCH(QString, style);
        // The scope guard restores the earlier style even when a check fails and returns early.
        const QString appStyle = QApplication::style()->name();
        QApplication::setStyle(style);
        const auto restore = qScopeGuard([&] { QApplication::setStyle(appStyle); });

        auto w = makeWindow();
        KeyChooser *chooser = w->form->ComboBox1();
        QAbstractItemView *view = chooser->view();
        QTest::mouseClick(chooser, Qt::LeftButton);
        QTRY_VERIFY(view->isVisible());
        // Rows 0 and 7 lie inside the viewport and row 8 does not touch it, so exactly eight rows
        // show.
        const QRect shown = view->viewport()->rect();
        QVERIFY(shown.contains(view->visualRect(view->model()->index(0, 0))));
        QVERIFY(shown.contains(view->visualRect(view->model()->index(7, 0))));
        QVERIFY(!shown.intersects(view->visualRect(view->model()->index(8, 0))));
        // With 13 entries and 8 shown, the scroll bar must be visible.
        QVERIFY(view->verticalScrollBar()->isVisible());
        // The list is closed before the window is destroyed.
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(!view->isVisible());
    }

    // A key cell left by a click on the list is committed before the list's selection runs
    // Select item, so the question stores the committed key.
    void keyCellLeftForTheListIsCommittedFirst() {
        // Edits a key cell, then clicks another list row; the edited key must be committed before
        // the save question.
        auto w = makeWindow();
        TForm1 &form = *w->form;
        GridRows &rows = form.workflow().rows();
        loadCatalogue(*w, kThreeItems);
        clickListRow(form, 0);
        clickCell(form, 2, GridRows::KeyColumn); // POPIS
        // Typing goes to the cell editor, and the row already holds the raw "url".
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("url"));
        QCOMPARE(rows.key(2), QByteArray("url"));

        // Yes to "Save changes ?".
        w->prompter.answers << Prompter::Answer::Yes;
        clickListRow(form, 1);
        QCOMPARE(w->prompter.questions, QStringList{u"Save changes ?"_qs});
        // The saved record has the key committed as "URL", with POPIS's value x kept.
        QCOMPARE(form.workflow().items().record(0).lines(),
                 (QList<QByteArray>{"NAZEV=Mail", "TYP=Server", "URL=x"}));
        // The grid now shows Web, and the saved item counts as saved.
        QCOMPARE(rows.lines(), (QList<QByteArray>{"NAZEV=Web", "TYP=Web"}));
        QVERIFY(form.workflow().itemSaved());
        verifyListShowsTheSelection(form, 1);
    }

    // Ctrl+A in a changed cell: the cell-left report (Key committed) comes before the key
    // chooser opens.
    void ctrlAReportsTheCellLeftBeforeOpeningTheChooser() {
        // Records each cell-left report, checking that it comes before the chooser's list opens.
        auto w = makeWindow();
        TForm1 &form = *w->form;
        GridRows &rows = form.workflow().rows();
        loadCatalogue(*w, kThreeItems);
        clickListRow(form, 0);
        clickCell(form, 2, GridRows::KeyColumn);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("url"));

        QStringList reports;
        // The connection ends with this context object, before the locals the lambda refers to go
        // away.
        QObject context;
        connect(form.itemedit(), &KeyValueGrid::OnValidate, &context,
                [&](int column, int row, const QByteArray &key) {
                    reports << QStringLiteral("%1 %2 %3 %4")
                                   .arg(column)
                                   .arg(row)
                                   .arg(QString::fromLatin1(key))
                                   .arg(form.ComboBox1()->view()->isVisible() ? u"open"_qs
                                                                              : u"closed"_qs);
                });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTRY_VERIFY(form.ComboBox1()->view()->isVisible());
        // Exactly one report: column 0, row 2, the raw key, with the list still closed.
        QCOMPARE(reports, QStringList{u"0 2 url closed"_qs});
        // After the report the row holds the committed key.
        QCOMPARE(rows.key(2), QByteArray("URL"));
        QVERIFY(hasFocusIn(form.ComboBox1()->view()) || hasFocusIn(form.ComboBox1()));
        QVERIFY(w->errors.isEmpty());
    }

    // While a key cell shows "=", a click on another control is refused with the error: the
    // focus stays in the grid and the control does nothing.
    void equalsInAKeyRefusesClicksElsewhere_data() {
        // Each control is clicked in turn while the key cell holds "=".
        QTest::addColumn<QString>("control");
        QTest::newRow("list") << u"list"_qs;
        QTest::newRow("debug") << u"debug"_qs;
        QTest::newRow("ComboBox1") << u"ComboBox1"_qs;
    }

    void equalsInAKeyRefusesClicksElsewhere() {
        QFETCH(QString, control);
        auto w = makeWindow();
        TForm1 &form = *w->form;
        GridRows &rows = form.workflow().rows();
        loadCatalogue(*w, kThreeItems);
        clickListRow(form, 0);
        clickCell(form, 1, GridRows::KeyColumn); // TYP
        // "=" in the key raises the error once while typing.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A="));
        QCOMPARE(w->errors, QStringList{kEqualsError});
        const QList<QByteArray> before = rows.lines();

        QWidget *widget = nullptr;
        QPoint at;
        if (control == u"list") {
            widget = form.list()->viewport();
            // The centre of row 1, so a click that got through would select another item.
            at = form.list()->visualRect(form.list()->model()->index(1, 0)).center();
        } else if (control == u"debug") {
            widget = form.debug()->viewport();
            at = widget->rect().center();
        } else {
            widget = form.ComboBox1();
            at = widget->rect().center();
        }
        // As the platform delivers it: to the window, which passes it to the control.
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, widget->mapTo(&form, at));
        // The refused click repeats the same error once.
        QCOMPARE(w->errors, (QStringList{kEqualsError, kEqualsError}));
        QVERIFY(hasFocusIn(form.itemedit()));
        // Nothing happened: the list did not open, no question was asked, the selection and the
        // rows are as before.
        QVERIFY(!form.ComboBox1()->view()->isVisible());
        QVERIFY(w->prompter.questions.isEmpty());
        verifyListShowsTheSelection(form, 0);
        QCOMPARE(rows.lines(), before);
    }

    // Running out of memory in a handler shows a plain message, and the program goes on.
    void outOfMemoryInAHandler() {
        // Its first now() call fails, and New is the first handler that calls it.
        StarvedClock clock; // New's timestamp runs out of memory
        auto w = makeWindow(QString(), &clock);
        TForm1 &form = *w->form;
        // Only the plain out-of-memory message is recorded.
        QTest::mouseClick(form.ToolButton6(), Qt::LeftButton);
        QCOMPARE(w->errors, QStringList{u"Out of memory."_qs});

        clock.starved = false;
        w->prompter.answers << Prompter::Answer::No; // the rows New left half made
        QTest::mouseClick(form.ToolButton6(), Qt::LeftButton);
        // The second New adds no error and fills eight rows.
        QCOMPARE(w->errors.size(), 1);
        QCOMPARE(form.workflow().rows().lineCount(), 8);
    }

    // Both boxes are centred on the screen, a text wrapped over several lines as a short one.
    void boxesCentredOnTheScreen_data() {
        // Short texts and long ones that wrap, for both box kinds.
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("text");

        // 160 repeated letters, long enough to make the box wide.
        const QString name(160, QLatin1Char('n'));
        QTest::newRow("short question") << true << u"Save changes ?"_qs;
        QTest::newRow("question with a 160-character name")
            << true << QStringLiteral("Delete %1 ?").arg(name);
        // Eighty words, which wrap over many lines.
        QTest::newRow("words over many lines")
            << true << QStringLiteral("word ").repeated(80).trimmed() + u" ?"_qs;
        QTest::newRow("short error") << false << u"File not found"_qs;
        QTest::newRow("long error") << false << u"No such file: "_qs + name;
    }

    // Reads the open box's frame and checks that its centre matches the centre of the screen's
    // available area.
    void boxesCentredOnTheScreen() {
        QFETCH(bool, question);
        QFETCH(QString, text);
        auto w = makeWindow();
        QRect box;
        QString shown;
        onNextModal([&](QWidget *modal) {
            auto *messageBox = qobject_cast<QMessageBox *>(modal);
            if (!messageBox)
                return;
            // frameGeometry includes the window frame and is read while the box is showing.
            box = messageBox->frameGeometry();
            shown = messageBox->text();
            QTest::keyClick(messageBox, Qt::Key_Escape);
        });
        if (question)
            MessageBoxes::ask(w->form.get(), text);
        else
            MessageBoxes::showError(w->form.get(), text);
        // A question shows its text as given; an error shows it through errorText.
        QCOMPARE(shown, question ? text : MessageBoxes::errorText(text));
        const QRect area = w->form->screen()->availableGeometry();
        // Both centres may differ by at most one pixel, to allow for rounding. On failure the
        // message gives the box's place and size and the area's size.
        QVERIFY2(qAbs(box.center().x() - area.center().x()) <= 1 &&
                     qAbs(box.center().y() - area.center().y()) <= 1,
                 qPrintable(QStringLiteral("box %1,%2 %3x%4 on %5x%6")
                                .arg(box.x())
                                .arg(box.y())
                                .arg(box.width())
                                .arg(box.height())
                                .arg(area.width())
                                .arg(area.height())));
    }

    // The status line under the window's own area, which keeps its size: the file by name, the
    // number of items, whether changes are not yet written, and how the last file action ended.
    // The log keeps only its own lines.
    void statusLine() {
        // Checks the status line's layout and each label through load, save, a failed load and a
        // large load.
        auto w = makeWindow();
        TForm1 &form = *w->form;
        const StatusLine &status = *form.statusLine();
        QVERIFY(status.isVisible());
        // The window's status bar is the StatusLine itself.
        QCOMPARE(form.statusBar(), form.statusLine());
        QCOMPARE(status.geometry().top() - form.menuBar()->geometry().bottom() - 1, 441);
        QCOMPARE(form.centralWidget()->width(), 844);

        // Loaded by a name relative to the current folder: kept and shown by its whole path.
        const QString previous = QDir::currentPath();
        // The current folder is moved to m_dir so that the relative name below resolves there.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        const QString path = writeFile(QStringLiteral("status.deu"), kThreeItems);
        w->prompter.openChoices << QStringLiteral("status.deu");
        form.Load1()->trigger();
        // The label shows the name as given, and the tooltip shows the whole path.
        QCOMPARE(status.fileLabel()->text(), QStringLiteral("status.deu"));
        QCOMPARE(status.fileLabel()->toolTip(), path);
        QCOMPARE(status.countLabel()->text(), QStringLiteral("3 items"));
        // Freshly loaded, nothing is waiting to be written.
        QCOMPARE(status.modifiedLabel()->text(), QString());
        QCOMPARE(status.outcomeLabel()->text(), QStringLiteral("Loaded 3 items from status.deu"));

        clickListRow(form, 1);
        // Save item changes the catalogue in memory only.
        QTest::mouseClick(form.button4(), Qt::LeftButton); // Save item
        QCOMPARE(status.modifiedLabel()->text(), QStringLiteral("not yet written"));
        // Kept to show that File > Save adds no log lines.
        const QStringList log = logLines(form);

        // File > Save starts at the whole path, wherever the current folder is now.
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
        w->prompter.saveChoices << path; // Enter
        form.Save1()->trigger();
        // The save dialog started at the whole path.
        QCOMPARE(w->prompter.saveStarts, QStringList{path});
        QCOMPARE(status.modifiedLabel()->text(), QString());
        QCOMPARE(status.outcomeLabel()->text(), QStringLiteral("Saved 3 items to status.deu"));
        QCOMPARE(logLines(form), log);

        // A failed load: the box keeps its own text, the status line names the file.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // A relative name that does not exist in m_dir.
        w->prompter.openChoices << QStringLiteral("missing.deu");
        form.Load1()->trigger();
        QCOMPARE(w->errors, QStringList{QStringLiteral("File not found.")});
        // The outcome names the whole path and keeps the text without a full stop; the box's text
        // has one.
        QCOMPARE(status.outcomeLabel()->text(),
                 QStringLiteral("Could not load %1: File not found")
                     .arg(m_dir.filePath(QStringLiteral("missing.deu"))));
        // The tooltip follows the failed file, the count drops to 0 and the log is empty.
        QCOMPARE(status.fileLabel()->toolTip(), m_dir.filePath(QStringLiteral("missing.deu")));
        QCOMPARE(status.countLabel()->text(), QStringLiteral("0 items"));
        QVERIFY(logLines(form).isEmpty());

        // Thousands grouped as in English, whatever the desktop's language.
        QByteArray many;
        // 1234 items, enough to need a thousands separator.
        for (int i = 0; i < 1234; ++i)
            many += "NAZEV: N" + QByteArray::number(i) + "\r\nTYP: Web\r\n\r\n";
        w->prompter.openChoices << writeFile(QStringLiteral("many.deu"), many);
        form.Load1()->trigger();
        // Grouped with a comma even if the desktop's language uses another separator.
        QCOMPARE(status.countLabel()->text(), QStringLiteral("1,234 items"));
        // The test's earlier folder is restored.
        QVERIFY(QDir::setCurrent(previous));
    }

    // An export's outcome shows in the status line; one that fails names the whole path there.
    void statusLineAfterExport() {
        // Builds its own window with a scripted prompter and an export-file seam instead of a save
        // dialog.
        ScriptedPrompter prompter;
        QStringList errors;
        QString target = m_dir.filePath(QStringLiteral("x.csv"));
        TForm1::Seams seams;
        seams.prompter = &prompter;
        seams.showError = [&errors](const QString &text) { errors.append(text); };
        seams.clock = &m_clock;
        seams.languageFilePath = QStringLiteral(VANDREL_TEST_DATA "/window/types.lng");
        // Returns whatever target holds when the export runs, because it is captured by reference,
        // so changing target redirects the next export.
        seams.chooseExportFile = [&target](DesktopIntegration::Format, const QString &) {
            return std::optional<QString>(target);
        };
        TForm1 form(seams);
        prompter.openChoices << writeFile(QStringLiteral("export.deu"), kThreeItems);
        form.Load1()->trigger();
        // The log before exporting, which exports must leave unchanged.
        const QStringList log = logLines(form);

        // A successful export shows the format and the file's name only.
        form.desktopIntegration()->exportCsvAction()->trigger();
        QCOMPARE(form.statusLine()->outcomeLabel()->text(),
                 QStringLiteral("Exported 3 items as CSV to x.csv"));
        target = m_dir.filePath(QStringLiteral("x.json"));
        form.desktopIntegration()->exportJsonAction()->trigger();
        QCOMPARE(form.statusLine()->outcomeLabel()->text(),
                 QStringLiteral("Exported 3 items as JSON to x.json"));
        QVERIFY(errors.isEmpty());

        // A path in a folder that does not exist, so the export fails.
        target = m_dir.filePath(QStringLiteral("none/x.csv"));
        form.desktopIntegration()->exportCsvAction()->trigger();
        // One error is recorded, and the outcome names the whole path followed by the reason.
        QCOMPARE(errors.size(), 1);
        QVERIFY(form.statusLine()->outcomeLabel()->text().startsWith(
            QStringLiteral("Could not export to %1: ").arg(target)));
        QCOMPARE(logLines(form), log);
    }
};

// Creates the application object and runs every private slot in order, each _data slot feeding its
// test.
QTEST_MAIN(TestUnit1)
#include "tst_unit1.moc"
