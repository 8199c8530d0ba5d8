/*
 * Tests desktop-facing parts of the main window: files handed over by drop, command line or File >
 * Load, the CSV and JSON exports and the JSON import, and recovery from an interrupted save. It
 * also covers file names that are not UTF-8, PNG files becoming ICON rows, and the ICON cells'
 * tooltip and menu. Each window is built with seams that replace message boxes, error display and
 * file dialogs with scripted answers and plain values held in a Window struct. WindowState
 * captures what a refused or declined action must leave unchanged. It is compared with a defaulted
 * ==, and failures print through a QTest::toString specialisation.
 */
#include "catalogueexport.h"
#include "celleditor.h"
#include "desktopintegration.h"
#include "editingworkflow.h"
#include "filebytes.h"
#include "gridrows.h"
#include "iconcellactions.h"
#include "keyvaluegrid.h"
#include "plantedbackup.h"
#include "savebackup.h"
#include "scriptedprompter.h"
#include "statusline.h"
#include "unit1.h"
#include "valuesources.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// Lets Prompter::Answer serve as a QTest data column type, as interruptedSaveIsOfferedOnLoad_data
// needs.
Q_DECLARE_METATYPE(Prompter::Answer)

namespace {

// What a refused drop or a declined replacement must leave exactly as it was.
struct WindowState {
    // The catalogue list's texts, in row order.
    QStringList names;
    // The grid's lines for the item shown, including rows not yet stored.
    QList<QByteArray> rows;
    // The message log's texts, so a refusal cannot slip in an extra log line unnoticed.
    QStringList log;
    QString openFile;
    QString saveFile;
    bool modified = false;
    bool itemSaved = false;
    // -1 when no list row is selected.
    qsizetype selection = -1;
    QStringList status; // the status line's labels, and the file's tooltip

    // Column 0 display text of every row, top to bottom.
    static QStringList texts(const QAbstractItemModel *model) {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 0).data().toString();
        return out;
    }
    static WindowState of(TForm1 &form) {
        EditingWorkflow &workflow = form.workflow();
        const StatusLine &line = *form.statusLine();
        // Braced initialisation, so the values must follow the field order above.
        return {texts(form.list()->model()),
                workflow.rows().lines(),
                texts(form.debug()->model()),
                workflow.openFileName(),
                workflow.saveFileName(),
                workflow.modified(),
                workflow.itemSaved(),
                workflow.listSelection(),
                {line.fileLabel()->text(), line.fileLabel()->toolTip(), line.countLabel()->text(),
                 line.modifiedLabel()->text(), line.outcomeLabel()->text()}};
    }
    // Memberwise, so any one differing field, down to a single status label, makes states unequal.
    friend bool operator==(const WindowState &, const WindowState &) = default;
};

// Gives QCOMPARE a readable line on failure; rows show only as a count, and selection and log are
// left out of the text though == still compares them.
char *describe(const WindowState &state) {
    return qstrdup(QStringLiteral("names %1; rows %2; open %3; save %4; modified %5; saved %6; "
                                  "status %7")
                       .arg(state.names.join(u','))
                       .arg(state.rows.size())
                       .arg(state.openFile, state.saveFile)
                       .arg(state.modified)
                       .arg(state.itemSaved)
                       .arg(state.status.join(u'|'))
                       .toUtf8()
                       .constData());
}

} // namespace

namespace QTest {
// QTest calls this for WindowState in a failed QCOMPARE and frees the qstrdup'd text itself.
template <> inline char *toString(const WindowState &state) {
    return describe(state);
}
} // namespace QTest

// Files dropped on the window, the exports of the Catalogue menu and the ICON cells' tooltip and
// menu, through the real TForm1 on the offscreen platform.
class TestDesktopIntegration : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // VANDREL_TEST_DATA is a string literal joined to the suffix at compile time.
    const QString m_catalogue = QStringLiteral(VANDREL_TEST_DATA "/workflow/catalogue.deu");
    const QString m_icons = QStringLiteral(VANDREL_TEST_DATA "/workflow/icons.deu");
    const QString m_png = QStringLiteral(VANDREL_TEST_DATA "/workflow/dot.png");

    // The window with its questions answered by a script and its file choices for the exports and
    // the icons' PNG scripted.
    struct Window {
        ScriptedPrompter script;
        QStringList errors;
        // Returned as-is to the export dialog seam; nullopt stands for a cancelled dialog.
        std::optional<QString> exportChoice;
        std::optional<QString> pngTarget;
        std::optional<QString> importChoice;
        // Declared after script and errors, so the form is destroyed first, while the objects its
        // seams point to still exist.
        std::unique_ptr<TForm1> form;
        // Both pointers are owned by the form and are set once it exists.
        DesktopIntegration *integration = nullptr;
        IconCellActions *icons = nullptr;
    };

    // The Window is heap-allocated, so the member addresses captured by the seams stay valid when
    // the unique_ptr is moved out.
    std::unique_ptr<Window> makeWindow() {
        auto w = std::make_unique<Window>();
        TForm1::Seams seams;
        seams.prompter = &w->script;
        // Errors are collected instead of shown, so tests compare the exact texts.
        seams.showError = [errors = &w->errors](const QString &text) { errors->append(text); };
        seams.languageFilePath = QStringLiteral(VANDREL_TEST_DATA "/window/types.lng");
        // The seam reads exportChoice when it is called, so a test sets the choice just before
        // triggering an export.
        seams.chooseExportFile = [choice = &w->exportChoice](DesktopIntegration::Format,
                                                             const QString &) { return *choice; };
        seams.choosePngTarget = [target = &w->pngTarget] { return *target; };
        seams.chooseImportFile = [choice = &w->importChoice](const QString &) { return *choice; };
        w->form = std::make_unique<TForm1>(seams);
        w->integration = w->form->desktopIntegration();
        w->icons = w->form->iconCellActions();
        w->form->show();
        // QVERIFY returns from the enclosing function, which must return void; the lambda gives it
        // one.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(w->form.get())); }();
        return w;
    }

    // Drags files over target and drops them there, as the desktop does.
    static bool drop(TForm1 &form, QWidget *target, const QList<QUrl> &urls) {
        QMimeData data;
        data.setUrls(urls);
        // Events are sent to the form itself, so the target's centre is mapped into the form's
        // coordinates.
        const QPoint at = target->mapTo(&form, target->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &enter);
        // A drag refused on entry is never dropped, as on a real desktop.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &dropped);
        // The drop's work runs once the drop is over.
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    }

    // Loads path through File > Load.
    static void load(Window &w, const QString &path) {
        // Replaces any earlier choices, so exactly one open dialog is answered.
        w.script.openChoices = {path};
        w.form->Load1()->trigger();
    }

    static void clickRow(TForm1 &form, int row) {
        const QModelIndex index = form.list()->model()->index(row, 0);
        QTest::mouseClick(form.list()->viewport(), Qt::LeftButton, {},
                          form.list()->visualRect(index).center());
        // Confirms the click reached the workflow as a selection of that row.
        QCOMPARE(form.workflow().lastItemIndex(), row);
    }

    // In the grid viewport's coordinates, which is where tooltip and context menu events go.
    static QRect valueCell(const TForm1 &form, int row) {
        return form.itemedit()->visualRect(
            form.itemedit()->model()->index(row, GridRows::ValueColumn));
    }

private Q_SLOTS:
    // Hands path to the window as target says: dropped on the list or the grid, named on the
    // command line (what the program does with it), or chosen in File > Load.
    static void hand(Window &w, const QString &target, const QString &path) {
        // The path the program takes for a name given on its command line, without any dialog.
        if (target == QLatin1String("command line")) {
            w.form->loadFile(path);
        } else if (target == QLatin1String("File > Load")) {
            w.script.openChoices = {path};
            QTest::mouseClick(
                w.form->menuBar(), Qt::LeftButton, {},
                w.form->menuBar()->actionGeometry(w.form->File1()->menuAction()).center());
            QTRY_VERIFY(w.form->File1()->isVisible());
            QTest::keyClick(w.form->File1(), Qt::Key_Down);
            QTest::keyClick(w.form->File1(), Qt::Key_Down);
            // Guards the walk: if Load moves in the menu, the test fails here instead of
            // triggering something else.
            QCOMPARE(w.form->File1()->activeAction(), w.form->Load1());
            QTest::keyClick(w.form->File1(), Qt::Key_Return);
            // The scripted choice is consumed once Load has run.
            QTRY_VERIFY(w.script.openChoices.isEmpty());
        } else {
            // Any other target is the object name of a child widget: "list", "itemedit" or
            // "debug".
            QVERIFY(
                drop(*w.form, w.form->findChild<QWidget *>(target), {QUrl::fromLocalFile(path)}));
        }
    }

    void droppedFileLoadsAsFileLoad_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("missing");
        QTest::newRow("on the list") << QStringLiteral("list") << false;
        QTest::newRow("on the grid") << QStringLiteral("itemedit") << false;
        QTest::newRow("a missing file") << QStringLiteral("list") << true;
        QTest::newRow("on the command line") << QStringLiteral("command line") << false;
        QTest::newRow("a missing file on the command line")
            << QStringLiteral("command line") << true;
    }
    void droppedFileLoadsAsFileLoad() {
        QFETCH(QString, target);
        QFETCH(bool, missing);
        auto w = makeWindow();
        // A missing file is a path in the temporary folder that is never written.
        const QString path = missing ? m_dir.filePath(QStringLiteral("gone.deu")) : m_catalogue;
        hand(*w, target, path);

        // No question and no dialog: the script would have thrown.
        QCOMPARE(w->script.openStarts.size(), 0);
        EditingWorkflow &workflow = w->form->workflow();
        QVERIFY(w->form->isVisible());
        // A drop that cannot be read changes nothing and names the file; Load keeps its text.
        const bool dropped = target != QLatin1String("command line");
        // A dropped file that cannot be read leaves both names empty, while the command line keeps
        // the path; for example a missing file on the command line keeps path and reports "File
        // not found." without it.
        const QString kept = missing && dropped ? QString() : path;
        QCOMPARE(workflow.openFileName(), kept);
        QCOMPARE(workflow.saveFileName(), kept);
        if (missing) {
            QCOMPARE(w->errors, QStringList{dropped ? path + QStringLiteral(": File not found.")
                                                    : QStringLiteral("File not found.")});
            // A failed load leaves no items in either case.
            QCOMPARE(workflow.items().count(), 0);
        } else {
            QCOMPARE(w->errors, QStringList());
            QVERIFY(workflow.items().count() > 0);
        }
        // The next File > Load asks again, starting at the file loaded.
        w->script.openChoices = {std::nullopt};
        w->form->Load1()->trigger();
        QCOMPARE(w->script.openStarts, QStringList{kept});
    }

    // Whatever does not read as a catalogue is refused with the file's name, before any question,
    // and the window stays exactly as it was: unsaved rows, changes not yet written and all.
    void droppedNonCatalogueIsRefused_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("name");
        // Each row writes a file under the given name; the content decides refusal, not the
        // suffix.
        QTest::addColumn<QByteArray>("bytes"); // empty: the test PNG
        QTest::newRow("a PNG on the list") << u"list"_qs << u"dot.png"_qs << QByteArray();
        QTest::newRow("a PNG on the message log") << u"debug"_qs << u"dot.png"_qs << QByteArray();
        QTest::newRow("a PNG named as a catalogue") << u"list"_qs << u"dot.deu"_qs << QByteArray();
        QTest::newRow("text named as a PNG")
            << u"list"_qs << u"named.png"_qs << QByteArray("NAZEV: x\nTYP: Web\n");
        QTest::newRow("JSON that is not an export")
            << u"list"_qs << u"other.json"_qs << QByteArray("{\"a\": 1, \"b\": [2]}\n");
        QTest::newRow("an export's JSON cut short")
            << u"list"_qs << u"cut.json"_qs
            << QByteArray("{\"decoding\":\"windows-1250\",\"items\":[[[\"NAZEV\",\"A\"]]");
        QTest::newRow("text that stops before its first item")
            << u"list"_qs << u"notes.txt"_qs << QByteArray("Dear all,\nTYP: Web\nNAZEV: x\n");
    }
    void droppedNonCatalogueIsRefused() {
        QFETCH(QString, target);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath(name);
        // writeFile is not the class member shown in the compare tests; the test PNG's bytes are
        // used when the row gives none.
        QVERIFY(writeFile(path, bytes.isEmpty() ? fileBytes(m_png) : bytes));
        auto w = makeWindow();
        load(*w, m_catalogue);
        // A change stored but not written, then a change in the grid not stored.
        clickRow(*w->form, 0);
        // KONTAKT stored by Save item marks the catalogue modified; the URL row added after it is
        // left in the grid unstored.
        w->form->workflow().rows().insertRow("KONTAKT", "desk 4");
        QTest::mouseClick(w->form->button4(), Qt::LeftButton);
        w->form->workflow().rows().insertRow("URL", "mail2.example.org");
        const WindowState before = WindowState::of(*w->form);
        // Both kinds of unsaved data are in place, so the refusal is checked against a window that
        // would ask a question.
        QVERIFY(before.modified && !before.itemSaved);

        hand(*w, target, path);
        // The refusal names the file, and no question was asked before it.
        QCOMPARE(w->errors, QStringList{path + QStringLiteral(" is not a catalogue file.")});
        QCOMPARE(w->script.questions, QStringList());
        QCOMPARE(WindowState::of(*w->form), before);
    }

    // A catalogue dropped over unsaved data replaces it only on Yes; over nothing unsaved it
    // replaces it without a question.
    void droppedCatalogueAsksBeforeReplacing_data() {
        QTest::addColumn<QString>("unsaved");
        QTest::addColumn<QList<Prompter::Answer>>("answers");
        QTest::addColumn<bool>("replaced");
        using A = Prompter::Answer;
        QTest::newRow("nothing unsaved") << u"nothing"_qs << QList<A>{} << true;
        // Three rows for each kind of unsaved data: only Yes replaces, while No and closing the
        // box both keep everything.
        for (const QString &unsaved : {u"not yet written"_qs, u"rows in the grid"_qs}) {
            QTest::addRow("%s, Yes", qPrintable(unsaved)) << unsaved << QList<A>{A::Yes} << true;
            QTest::addRow("%s, No", qPrintable(unsaved)) << unsaved << QList<A>{A::No} << false;
            QTest::addRow("%s, box closed", qPrintable(unsaved))
                << unsaved << QList<A>{A::Closed} << false;
        }
    }
    void droppedCatalogueAsksBeforeReplacing() {
        QFETCH(QString, unsaved);
        QFETCH(QList<Prompter::Answer>, answers);
        QFETCH(bool, replaced);
        auto w = makeWindow();
        load(*w, m_catalogue);
        clickRow(*w->form, 0);
        // Both unsaved kinds begin with a row added to the grid.
        if (unsaved != QLatin1String("nothing"))
            w->form->workflow().rows().insertRow("KONTAKT", "desk 4");
        // Save item stores the row, so the data is unsaved only in the catalogue, not in the grid.
        if (unsaved == QLatin1String("not yet written")) {
            QTest::mouseClick(w->form->button4(), Qt::LeftButton);
            QVERIFY(w->form->workflow().itemSaved());
        }
        const WindowState before = WindowState::of(*w->form);

        w->script.answers = answers;
        hand(*w, QStringLiteral("list"), m_icons);
        // The question is asked exactly when something is unsaved, which are the rows that script
        // an answer.
        QCOMPARE(w->script.questions,
                 answers.isEmpty()
                     ? QStringList()
                     : QStringList{u"Replace the open catalogue? Unsaved data will be LOST!"_qs});
        QCOMPARE(w->errors, QStringList());
        if (!replaced) {
            QCOMPARE(WindowState::of(*w->form), before);
            return;
        }
        const WindowState after = WindowState::of(*w->form);
        // icons.deu holds one item, Vrata.
        QCOMPARE(after.names, QStringList{u"Vrata"_qs});
        // A fresh load shows no item in the grid.
        QCOMPARE(after.rows, QList<QByteArray>());
        QCOMPARE(after.openFile, m_icons);
        QCOMPARE(after.saveFile, m_icons);
        QVERIFY(!after.modified);
        // File name, its full path as tooltip, the count, no modified mark and the load outcome.
        QCOMPARE(after.status, (QStringList{u"icons.deu"_qs, m_icons, u"1 item"_qs, QString(),
                                            u"Loaded 1 item from icons.deu"_qs}));
    }

    // The export's JSON dropped, or chosen in Catalogue > Import JSON…, is imported as
    // `vandrel-cli import-json` imports it: the catalogue then belongs to no file and is not yet
    // written. The menu's outcome, also a failed or declined one, shows in the status line.
    void exportJsonIsImported_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("dropped on the list") << u"list"_qs;
        QTest::newRow("Catalogue > Import JSON") << u"menu"_qs;
    }
    void exportJsonIsImported() {
        QFETCH(QString, how);
        auto w = makeWindow();
        // With the exports in the Catalogue menu.
        const QList<QAction *> entries = w->form->catalogueMenu()->actions();
        // The three Catalogue entries must stand together, in the order CSV export, JSON export,
        // JSON import.
        const qsizetype csv = entries.indexOf(w->integration->exportCsvAction());
        QVERIFY(csv >= 0);
        QCOMPARE(entries.mid(csv, 3), (QList<QAction *>{w->integration->exportCsvAction(),
                                                        w->integration->exportJsonAction(),
                                                        w->integration->importJsonAction()}));
        QCOMPARE(w->integration->importJsonAction()->text(), u"Import JSON…"_qs);
        load(*w, m_catalogue);
        const QString json = m_dir.filePath(QStringLiteral("exported.json"));
        // catalogue.deu is exported, then icons.deu is loaded so the import visibly replaces a
        // different catalogue.
        w->exportChoice = json;
        w->integration->exportJsonAction()->trigger();
        const QByteArray exported = fileBytes(json);
        load(*w, m_icons);
        const auto import = [&](const QString &path) {
            if (how == QLatin1String("menu")) {
                // Catalogue, then Import JSON… with the mouse.
                w->importChoice = path;
                QMenuBar *bar = w->form->menuBar();
                QMenu *menu = w->form->catalogueMenu();
                QTest::mouseClick(bar, Qt::LeftButton, {},
                                  bar->actionGeometry(menu->menuAction()).center());
                // Waits until the Catalogue menu is open before clicking its entry.
                QTRY_VERIFY(menu->isVisible());
                QTest::mouseClick(
                    menu, Qt::LeftButton, {},
                    menu->actionGeometry(w->integration->importJsonAction()).center());
                // The click on Import JSON… closes the menu once it has run.
                QTRY_VERIFY(!menu->isVisible());
            } else {
                hand(*w, how, path);
            }
        };

        // Over changes in the grid: asked first; No keeps everything.
        clickRow(*w->form, 0);
        w->form->workflow().rows().insertRow("KONTAKT", "desk 4");
        const WindowState before = WindowState::of(*w->form);
        // No to the replacement question leaves the grid's KONTAKT row and everything else as it
        // was.
        w->script.answers = {Prompter::Answer::No};
        import(json);
        QCOMPARE(w->script.questions.size(), 1);
        WindowState kept = WindowState::of(*w->form);
        // The menu path reports even a declined import in the outcome label, so that one label is
        // patched before comparing the rest.
        if (how == QLatin1String("menu")) {
            QCOMPARE(kept.status.last(), u"Nothing imported from exported.json"_qs);
            kept.status.last() = before.status.last();
        }
        QCOMPARE(kept, before);

        w->script.answers = {Prompter::Answer::Yes};
        import(json);
        QCOMPARE(w->errors, QStringList());
        const WindowState after = WindowState::of(*w->form);
        // The three names from catalogue.deu, in its order.
        QCOMPARE(after.names, (QStringList{u"Mail"_qs, u"Intranet"_qs, u"Tisk\u00e1rna"_qs}));
        QCOMPARE(after.rows, QList<QByteArray>());
        QVERIFY(after.modified);
        // An imported catalogue belongs to no file and is marked not yet written.
        QCOMPARE(after.saveFile, QString());
        QCOMPARE(after.status,
                 (QStringList{QString(), QString(), u"3 items"_qs, u"not yet written"_qs,
                              u"Imported 3 items from exported.json"_qs}));
        // Saved, it gives back the bytes the export was made from, as import-json does.
        const QString saved = m_dir.filePath(QStringLiteral("imported.deu"));
        w->script.saveChoices = {saved};
        w->form->Save1()->trigger();
        // With no file name the save dialog starts from an empty string.
        QCOMPARE(w->script.saveStarts, QStringList{QString()});
        QBuffer again;
        again.open(QIODevice::WriteOnly);
        // Exporting the saved workflow's items again must give the exported bytes unchanged.
        CatalogueExport::writeJson(again, w->form->workflow().items());
        QCOMPARE(again.data(), exported);

        if (how != QLatin1String("menu"))
            return;
        // What the menu's import refuses names the file and why; nothing else changes.
        const QString other = m_dir.filePath(QStringLiteral("other.json"));
        QVERIFY(writeFile(other, "{\"a\": 1}"));
        const WindowState saved1 = WindowState::of(*w->form);
        import(other);
        // Exactly one new error, naming the file and its reason.
        QCOMPARE(w->errors.size(), 1);
        QVERIFY2(w->errors.constFirst().startsWith(other + u": not an export of a catalogue"_qs),
                 qPrintable(w->errors.constFirst()));
        WindowState refused = WindowState::of(*w->form);
        QVERIFY(
            refused.status.last().startsWith(u"Could not import %1: not an export"_qs.arg(other)));
        // Apart from the outcome label, the refused import left the window as it was.
        refused.status.last() = saved1.status.last();
        QCOMPARE(refused, saved1);
        // Cancelled: nothing at all.
        w->importChoice = std::nullopt;
        const WindowState beforeCancel = WindowState::of(*w->form);
        w->integration->importJsonAction()->trigger();
        // A cancelled import adds no error and changes no state.
        QCOMPARE(w->errors.size(), 1);
        QCOMPARE(WindowState::of(*w->form), beforeCancel);
    }

    void interruptedSaveIsOfferedOnLoad_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<Prompter::Answer>("answer");
        // Three targets times two answers give six rows.
        for (const QString &target : {QStringLiteral("list"), QStringLiteral("command line"),
                                      QStringLiteral("File > Load")}) {
            QTest::addRow("%s, Yes", qPrintable(target)) << target << Prompter::Answer::Yes;
            QTest::addRow("%s, No", qPrintable(target)) << target << Prompter::Answer::No;
        }
    }
    // A backup left by an interrupted save: Yes puts it back and loads it, No loads the file.
    void interruptedSaveIsOfferedOnLoad() {
        QFETCH(QString, target);
        QFETCH(Prompter::Answer, answer);
        auto w = makeWindow();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalogue.deu"));
        // The catalogue file left cut off in the middle of an item, as a broken save would leave
        // it.
        const QByteArray cut = "NAZEV: Half\r\nTYP: Se";
        // The backup sits at the path SaveBackup gives for the catalogue and holds catalogue.deu's
        // bytes as the previous content.
        QVERIFY(writeFile(SaveBackup::pathFor(path),
                          backupBytes(fileBytes(m_catalogue), "NAZEV: New\r\n\r\n")));
        QVERIFY(writeFile(path, cut));
        w->script.answers = {answer};
        hand(*w, target, path);

        QCOMPARE(w->script.questions,
                 QStringList{QStringLiteral("A save of %1 was interrupted and the file is "
                                            "damaged; restore the previous content from the "
                                            "backup?")
                                 .arg(path)});
        const bool yes = answer == Prompter::Answer::Yes;
        // Yes writes the backup's previous content back; No leaves the cut file in place.
        QCOMPARE(fileBytes(path), yes ? fileBytes(m_catalogue) : cut);
        // The backup is removed only when it was restored.
        QCOMPARE(QFileInfo::exists(SaveBackup::pathFor(path)), !yes);
        // Restored, the file reads as catalogue.deu's three items; left cut, it reads as one item.
        QCOMPARE(w->form->list()->model()->rowCount(), yes ? 3 : 1);
        QCOMPARE(w->errors, QStringList());
    }

    // A name handed on as the system's bytes (the command line, a drop) reaches the system as
    // those bytes, also where they are no UTF-8: the file is loaded, File > Load and File > Save
    // started at its name come back to it, and the save writes that file and no other.
    void nameAsItsBytesIsLoadedAndSaved_data() {
        QTest::addColumn<bool>("relative");
        QTest::addColumn<QString>("target");
        QTest::newRow("absolute, command line") << false << u"command line"_qs;
        QTest::newRow("relative, command line") << true << u"command line"_qs;
        QTest::newRow("dropped on the list") << false << u"list"_qs;
    }
    void nameAsItsBytesIsLoadedAndSaved() {
        QFETCH(bool, relative);
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        // 0xff and 0xfe never occur in UTF-8, so this name cannot round-trip as text.
        const QByteArray name = "bad\xff\xfe.deu";
        const QByteArray native = folder + '/' + name;
        const QByteArray bytes = fileBytes(m_catalogue);
        {
            // Created with POSIX open on the raw bytes, bypassing QFile's name conversion; O_EXCL
            // fails if a file of that name already exists.
            const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
            ::close(fd);
        }
        auto w = makeWindow();
        // The relative case resolves the bare name against the temporary folder, so the working
        // directory is switched for the load and restored right after.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        if (target == QLatin1String("command line")) {
            // FilePath::fromNative carries the bytes themselves, not a decoded string.
            w->form->loadFile(FilePath::fromNative(relative ? name : native));
        } else {
            // Percent-encoding every byte except '/' keeps the raw name inside the file URL.
            QUrl url = QUrl::fromEncoded("file://" + native.toPercentEncoding("/"));
            QVERIFY(drop(*w->form, w->form->list(), {url}));
        }
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(w->errors, QStringList());
        QCOMPARE(w->form->workflow().items().count(), 3);
        // The name as Qt decodes it, which is what the user sees and what the dialogs are answered
        // with.
        const QString shown = QFile::decodeName(native);
        QCOMPARE(w->form->statusLine()->fileLabel()->toolTip(), shown);

        clickRow(*w->form, 0);
        w->form->workflow().rows().insertRow("KONTAKT", "desk 4");
        QTest::mouseClick(w->form->button4(), Qt::LeftButton);
        w->script.saveChoices = {shown}; // Enter on the name offered
        w->form->Save1()->trigger();
        // The save dialog starts at the loaded file's name.
        QCOMPARE(w->script.saveStarts, QStringList{shown});
        QCOMPARE(w->errors, QStringList());
        QCOMPARE(w->script.questions, QStringList());
        QVERIFY(!w->form->workflow().modified());
        {
            QFile written;
            // Opened by the raw bytes, so the check reads the very file that was loaded; the QFile
            // takes ownership of the descriptor and closes it.
            const int fd = ::open(native.constData(), O_RDONLY);
            QVERIFY(fd >= 0);
            QVERIFY(written.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle));
            const QByteArray content = written.readAll();
            // The saved line has no blank after the colon.
            QVERIFY2(content.contains("KONTAKT:desk 4"), content.constData());
        }
        // No file under the name as text, nor any other beside it.
        QCOMPARE(namesIn(folder), QByteArrayList{name});

        // File > Load with the name offered reads the same file again.
        w->script.openChoices = {shown};
        w->form->Load1()->trigger();
        QCOMPARE(w->script.openStarts, QStringList{shown});
        QCOMPARE(w->errors, QStringList());
        QCOMPARE(w->form->workflow().items().count(), 3);
        // Only the file name part of the path appears in the outcome.
        QCOMPARE(w->form->statusLine()->outcomeLabel()->text(),
                 u"Loaded 3 items from %1"_qs.arg(QFileInfo(shown).fileName()));
        QCOMPARE(::unlink(native.constData()), 0); // QTemporaryDir cannot name it
    }

    // The names in folder as the system's bytes (QDir leaves out those that are no UTF-8).
    static QByteArrayList namesIn(const QByteArray &folder) {
        QByteArrayList names;
        // An empty list when the folder cannot be opened.
        DIR *dir = ::opendir(folder.constData());
        if (!dir)
            return names;
        // readdir returns null at the end of the folder.
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            // The entries for the folder itself and its parent are skipped.
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
        return names;
    }

    void droppedPngOnTheGridBecomesAnIconRow() {
        auto w = makeWindow();
        // Index 1 is chosen before the drop, to show the drop leaves the chooser alone.
        w->form->ComboBox1()->setCurrentIndex(1);
        QVERIFY(drop(*w->form, w->form->itemedit(), {QUrl::fromLocalFile(m_png)}));
        const GridRows &rows = w->form->workflow().rows();
        // The only line added is ICON= followed by the PNG as ImportIcon encodes it; no item is
        // loaded.
        QCOMPARE(rows.lines(), QList<QByteArray>{"ICON=" + ImportIcon(m_png)});
        QCOMPARE(w->form->ComboBox1()->currentIndex(), 1);
        QCOMPARE(w->form->workflow().items().count(), 0);
        // A dropped PNG needs no picture question.
        QCOMPARE(w->script.pngAsked, 0);
    }

    // A row added below the rows in view is scrolled into view, and the status says what was
    // added: by Add key (the chooser's key, or ICON from a PNG chosen) and by a dropped PNG.
    void addedRowsAreShownAndTold_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("told");
        QTest::newRow("Add key URL") << u"add key"_qs << u"Added key URL"_qs;
        QTest::newRow("Add key ICON") << u"add icon"_qs << u"Added key ICON"_qs;
        QTest::newRow("dropped PNG") << u"drop"_qs << u"Added key ICON"_qs;
    }
    void addedRowsAreShownAndTold() {
        QFETCH(QString, how);
        QFETCH(QString, told);
        auto w = makeWindow();
        // NAZEV plus 40 POPIS lines make 41 grid rows, more than fit in view.
        QByteArray item = "NAZEV: Long\r\n";
        for (int i = 0; i < 40; ++i)
            item += "POPIS" + QByteArray::number(i) + ": x\r\n";
        const QString path = m_dir.filePath(QStringLiteral("long.deu"));
        QVERIFY(writeFile(path, item + "\r\n"));
        load(*w, path);
        TForm1 &form = *w->form;
        form.workflow().setListSelection(0);
        // Shows item 0 in the grid.
        form.workflow().selectItem();
        const GridRows &rows = form.workflow().rows();
        QCOMPARE(rows.lineCount(), 41);
        KeyValueGrid *grid = form.itemedit();
        // A row counts as shown when its key cell lies wholly inside the viewport.
        const auto shown = [grid, &rows](int row) {
            const QRect cell = grid->visualRect(rows.index(row, GridRows::KeyColumn));
            return grid->viewport()->rect().contains(cell);
        };
        QVERIFY(!shown(40));
        if (how == u"drop"_qs) {
            QVERIFY(drop(form, grid, {QUrl::fromLocalFile(m_png)}));
        } else {
            // Choosing the "<BASE64-ICON>" entry makes Add key ask for a PNG, answered by
            // pngChoices.
            const QString key = how == u"add key"_qs ? u"URL"_qs : u"<BASE64-ICON>"_qs;
            form.ComboBox1()->setCurrentIndex(form.ComboBox1()->findText(key));
            QVERIFY(form.ComboBox1()->currentIndex() >= 0);
            w->script.pngChoices = {m_png};
            QTest::mouseClick(form.button1(), Qt::LeftButton);
        }
        QCOMPARE(rows.lineCount(), 42);
        // Retried, since the scroll may happen after the click returns.
        QTRY_VERIFY(shown(41));
        QCOMPARE(form.statusLine()->outcomeLabel()->text(), told);
    }

    void dropsOfOtherThingsAreRefused() {
        auto w = makeWindow();
        QVERIFY(
            !drop(*w->form, w->form->list(), {QUrl(QStringLiteral("https://example.org/a.deu"))}));
        QVERIFY(!drop(*w->form, w->form->list(), {}));
        QCOMPARE(w->form->workflow().openFileName(), QString());
    }

    void menuExportsTheCatalogue_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("csv");
        QTest::newRow("csv") << QStringLiteral("ExportCsv1") << true;
        QTest::newRow("json") << QStringLiteral("ExportJson1") << false;
    }
    void menuExportsTheCatalogue() {
        QFETCH(QString, action);
        QFETCH(bool, csv);
        auto w = makeWindow();
        load(*w, m_icons);
        // The expected bytes come straight from CatalogueExport for the loaded items.
        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        if (csv)
            CatalogueExport::writeCsv(expected, w->form->workflow().items());
        else
            CatalogueExport::writeJson(expected, w->form->workflow().items());

        QAction *exportAction = w->form->findChild<QAction *>(action);
        QVERIFY(exportAction);
        // The output file is named after the action's object name.
        const QString path = m_dir.filePath(action);
        w->exportChoice = path;
        exportAction->trigger();
        QCOMPARE(fileBytes(path), expected.data());

        // Cancelled: nothing written. A folder that does not exist: the error names the file.
        QFile::remove(path);
        w->exportChoice = std::nullopt;
        exportAction->trigger();
        QVERIFY(!QFile::exists(path));
        const QString nowhere = m_dir.filePath(QStringLiteral("no/such/folder.csv"));
        w->exportChoice = nowhere;
        exportAction->trigger();
        // A folder that does not exist gives an error naming the file, not a crash or silence.
        QCOMPARE(w->errors, QStringList{nowhere + QStringLiteral(": Invalid filename.")});
    }

    void iconToolTips_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("says");
        QFile png(QStringLiteral(VANDREL_TEST_DATA "/workflow/dot.png"));
        png.open(QIODevice::ReadOnly);
        const QByteArray bytes = png.readAll();
        QTest::newRow("a PNG") << "BASE64=" + bytes.toBase64()
                               << QStringLiteral("1 \u00d7 1 pixels, %1 bytes").arg(bytes.size());
        // Without a PNG inside, the text says so whether or not the Base64 decodes.
        QTest::newRow("Base64 of a GIF") << QByteArray("BASE64=R0lGODlhAQABAAAAACw=")
                                         << QStringLiteral("Not a PNG picture in Base64");
        QTest::newRow("not Base64")
            << QByteArray("BASE64=iVBO!!!!") << QStringLiteral("Not a PNG picture in Base64");
        // The value needs its BASE64= prefix even when the picture after it is valid.
        QTest::newRow("no prefix")
            << bytes.toBase64() << QStringLiteral("Not a PNG picture in Base64");
        // 24 Base64 characters ending in two padding signs decode to 16 bytes, too few to show as
        // a picture.
        QTest::newRow("a PNG cut short")
            << QByteArray("BASE64=iVBORw0KGgoAAAANSUhEUg==")
            << QStringLiteral("A PNG picture that cannot be shown, 16 bytes");
    }
    void iconToolTips() {
        QFETCH(QByteArray, value);
        QFETCH(QString, says);
        // The tooltip text is built from the cell value alone, without a window.
        const QString tip = IconCellActions::toolTipFor(value);
        QVERIFY2(tip.endsWith(says), qPrintable(tip));
        // The picture is embedded only when it can be shown, which is when the size in pixels is
        // given.
        QCOMPARE(tip.contains(QLatin1String("<img")), says.contains(QLatin1String("pixels")));
    }

    void toolTipOverTheIconCell() {
        auto w = makeWindow();
        w->form->workflow().rows().insertRow("TYP", "1");
        w->form->workflow().rows().insertRow("ICON", ImportIcon(m_png));
        // The ICON row is the last of the grid's rows.
        const int row = w->form->workflow().rows().lineCount() - 1;
        QWidget *viewport = w->form->itemedit()->viewport();
        const QPoint at = valueCell(*w->form, row).center();
        // A tooltip request at the cell's centre, as a hovering mouse produces.
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &help);
        QVERIFY2(QToolTip::text().contains(QStringLiteral("1 \u00d7 1 pixels")),
                 qPrintable(QToolTip::text()));
        // Hidden so the tooltip does not linger into later tests.
        QToolTip::hideText();
    }

    void iconMenuSavesAndReplaces() {
        auto w = makeWindow();
        load(*w, m_icons);
        const QModelIndex first = w->form->list()->model()->index(0, 0);
        QTest::mouseClick(w->form->list()->viewport(), Qt::LeftButton, {},
                          w->form->list()->visualRect(first).center());
        // In icons.deu's one item, row 2 holds the first ICON line.
        QCOMPARE(w->form->workflow().rows().key(2), QByteArray("ICON"));

        // Right-click the first ICON value: its menu, with the PNG saved as its bytes.
        QWidget *viewport = w->form->itemedit()->viewport();
        const QPoint at = valueCell(*w->form, 2).center();
        QContextMenuEvent context(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &context);
        // The menu is found by object name as a child of the grid.
        auto *menu = w->form->itemedit()->findChild<QMenu *>(QStringLiteral("IconMenu1"));
        QVERIFY(menu);
        auto *save = menu->findChild<QAction *>(QStringLiteral("SaveIcon1"));
        QVERIFY(save->isEnabled());
        const QString saved = m_dir.filePath(QStringLiteral("saved.png"));
        w->pngTarget = saved;
        save->trigger();
        // The saved file holds exactly the bytes decoded from the ICON value.
        QCOMPARE(fileBytes(saved), QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUg=="));
        menu->close();

        // Replace the second ICON value (a GIF, which cannot be saved as PNG) by a file.
        QMenu *second =
            w->icons->showMenu(3, viewport->mapToGlobal(valueCell(*w->form, 3).center()));
        QVERIFY(second);
        // The GIF value cannot be saved as a PNG, so Save is disabled.
        QVERIFY(!second->findChild<QAction *>(QStringLiteral("SaveIcon1"))->isEnabled());
        w->script.pngChoices = {m_png};
        second->findChild<QAction *>(QStringLiteral("ReplaceIcon1"))->trigger();
        second->close();
        QCOMPARE(w->form->workflow().rows().lines().at(3), "ICON=" + ImportIcon(m_png));
        // The replacement is a grid edit, pending until Save item.
        QVERIFY(!w->form->workflow().itemSaved());

        // In the cell editor on an ICON value: its own entries, then ours.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w->form->workflow().rows().setCurrentCell(2, GridRows::ValueColumn);
        QWidget *editor = w->form->itemedit()->cellEditor();
        QContextMenuEvent inEditor(QContextMenuEvent::Mouse, QPoint(2, 2),
                                   editor->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(editor, &inEditor);
        auto *editorMenu = w->form->itemedit()->findChild<QMenu *>(QStringLiteral("IconMenu1"));
        QVERIFY(editorMenu);
        QVERIFY(editorMenu->findChild<QAction *>(QStringLiteral("ReplaceIcon1")));
        // More than our entries alone: the editor's own menu entries come first.
        QVERIFY(editorMenu->actions().size() > 3);
        editorMenu->close();

        // No menu of ours on a row that is not an ICON line.
        QCOMPARE(w->icons->showMenu(0, QPoint()), nullptr);
        QVERIFY(w->errors.isEmpty());
    }
};

QTEST_MAIN(TestDesktopIntegration)
#include "tst_desktopintegration.moc"
