#include "catalogueexport.h"
#include "celleditor.h"
#include "desktopintegration.h"
#include "editingworkflow.h"
#include "filebytes.h"
#include "gridrows.h"
#include "iconcellactions.h"
#include "keyvaluegrid.h"
#include "savebackup.h"
#include "scriptedprompter.h"
#include "unit1.h"
#include "valuesources.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUrl>

Q_DECLARE_METATYPE(Prompter::Answer)

// Files dropped on the window, the exports of the Catalogue menu and the ICON cells' tooltip and
// menu, through the real TForm1 on the offscreen platform.
class TestDesktopIntegration : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    const QString m_catalogue = QStringLiteral(VANDREL_TEST_DATA "/workflow/catalogue.deu");
    const QString m_icons = QStringLiteral(VANDREL_TEST_DATA "/workflow/icons.deu");
    const QString m_png = QStringLiteral(VANDREL_TEST_DATA "/workflow/dot.png");

    // The window with its questions answered by a script and its file choices for the exports and
    // the icons' PNG scripted.
    struct Window {
        ScriptedPrompter script;
        QStringList errors;
        std::optional<QString> exportChoice;
        std::optional<QString> pngTarget;
        std::unique_ptr<TForm1> form;
        DesktopIntegration *integration = nullptr;
        IconCellActions *icons = nullptr;
    };

    std::unique_ptr<Window> makeWindow() {
        auto w = std::make_unique<Window>();
        TForm1::Seams seams;
        seams.prompter = &w->script;
        seams.showError = [errors = &w->errors](const QString &text) { errors->append(text); };
        seams.languageFilePath = QStringLiteral(VANDREL_TEST_DATA "/window/types.lng");
        seams.chooseExportFile = [choice = &w->exportChoice](DesktopIntegration::Format,
                                                             const QString &) { return *choice; };
        seams.choosePngTarget = [target = &w->pngTarget] { return *target; };
        w->form = std::make_unique<TForm1>(seams);
        w->integration = w->form->desktopIntegration();
        w->icons = w->form->iconCellActions();
        w->form->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(w->form.get())); }();
        return w;
    }

    // Drags files over target and drops them there, as the desktop does.
    static bool drop(TForm1 &form, QWidget *target, const QList<QUrl> &urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = target->mapTo(&form, target->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &enter);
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
        w.script.openChoices = {path};
        w.form->Load1()->trigger();
    }

    static QRect valueCell(const TForm1 &form, int row) {
        return form.itemedit()->visualRect(
            form.itemedit()->model()->index(row, GridRows::ValueColumn));
    }

private Q_SLOTS:
    // Hands path to the window as target says: dropped on the list or the grid, named on the
    // command line (what the program does with it), or chosen in File > Load.
    static void hand(Window &w, const QString &target, const QString &path) {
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
            QCOMPARE(w.form->File1()->activeAction(), w.form->Load1());
            QTest::keyClick(w.form->File1(), Qt::Key_Return);
            QTRY_VERIFY(w.script.openChoices.isEmpty());
        } else {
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
        const QString path = missing ? m_dir.filePath(QStringLiteral("gone.deu")) : m_catalogue;
        hand(*w, target, path);

        // No question and no dialog: the script would have thrown.
        QCOMPARE(w->script.openStarts.size(), 0);
        EditingWorkflow &workflow = w->form->workflow();
        QCOMPARE(workflow.openFileName(), path);
        QCOMPARE(workflow.saveFileName(), path);
        QVERIFY(w->form->isVisible());
        if (missing) {
            QCOMPARE(w->errors, QStringList{QStringLiteral("File not found.")});
            QCOMPARE(workflow.items().count(), 0);
        } else {
            QCOMPARE(w->errors, QStringList());
            QVERIFY(workflow.items().count() > 0);
        }
        // The next File > Load asks again, starting at the dropped file.
        w->script.openChoices = {std::nullopt};
        w->form->Load1()->trigger();
        QCOMPARE(w->script.openStarts, QStringList{path});
    }

    void interruptedSaveIsOfferedOnLoad_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<Prompter::Answer>("answer");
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
        const QByteArray cut = "NAZEV: Half\r\nTYP: Se";
        QVERIFY(QFile::copy(m_catalogue, SaveBackup::pathFor(path)));
        {
            QFile damaged(path);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            QCOMPARE(damaged.write(cut), cut.size());
        }
        w->script.answers = {answer};
        hand(*w, target, path);

        QCOMPARE(w->script.questions,
                 QStringList{QStringLiteral("A save of %1 was interrupted; restore the previous "
                                            "content from the backup?")
                                 .arg(path)});
        const bool yes = answer == Prompter::Answer::Yes;
        QCOMPARE(fileBytes(path), yes ? fileBytes(m_catalogue) : cut);
        QCOMPARE(SaveBackup::find(path).has_value(), !yes);
        QCOMPARE(w->form->list()->model()->rowCount(), yes ? 3 : 1);
        QCOMPARE(w->errors, QStringList());
    }

    void droppedPngOnTheGridBecomesAnIconRow() {
        auto w = makeWindow();
        w->form->ComboBox1()->setCurrentIndex(1);
        QVERIFY(drop(*w->form, w->form->itemedit(), {QUrl::fromLocalFile(m_png)}));
        const GridRows &rows = w->form->workflow().rows();
        QCOMPARE(rows.lines(), QList<QByteArray>{"ICON=" + ImportIcon(m_png)});
        QCOMPARE(w->form->ComboBox1()->currentIndex(), 1);
        QCOMPARE(w->form->workflow().items().count(), 0);
        QCOMPARE(w->script.pngAsked, 0);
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
        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        if (csv)
            CatalogueExport::writeCsv(expected, w->form->workflow().items());
        else
            CatalogueExport::writeJson(expected, w->form->workflow().items());

        QAction *exportAction = w->form->findChild<QAction *>(action);
        QVERIFY(exportAction);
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
        QTest::newRow("Base64 of a GIF") << QByteArray("BASE64=R0lGODlhAQABAAAAACw=")
                                         << QStringLiteral("Not a PNG picture in Base64");
        QTest::newRow("not Base64")
            << QByteArray("BASE64=iVBO!!!!") << QStringLiteral("Not a PNG picture in Base64");
        QTest::newRow("no prefix")
            << bytes.toBase64() << QStringLiteral("Not a PNG picture in Base64");
        QTest::newRow("a PNG cut short")
            << QByteArray("BASE64=iVBORw0KGgoAAAANSUhEUg==")
            << QStringLiteral("A PNG picture that cannot be shown, 16 bytes");
    }
    void iconToolTips() {
        QFETCH(QByteArray, value);
        QFETCH(QString, says);
        const QString tip = IconCellActions::toolTipFor(value);
        QVERIFY2(tip.endsWith(says), qPrintable(tip));
        QCOMPARE(tip.contains(QLatin1String("<img")), says.contains(QLatin1String("pixels")));
    }

    void toolTipOverTheIconCell() {
        auto w = makeWindow();
        w->form->workflow().rows().insertRow("TYP", "1");
        w->form->workflow().rows().insertRow("ICON", ImportIcon(m_png));
        const int row = w->form->workflow().rows().lineCount() - 1;
        QWidget *viewport = w->form->itemedit()->viewport();
        const QPoint at = valueCell(*w->form, row).center();
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &help);
        QVERIFY2(QToolTip::text().contains(QStringLiteral("1 \u00d7 1 pixels")),
                 qPrintable(QToolTip::text()));
        QToolTip::hideText();
    }

    void iconMenuSavesAndReplaces() {
        auto w = makeWindow();
        load(*w, m_icons);
        const QModelIndex first = w->form->list()->model()->index(0, 0);
        QTest::mouseClick(w->form->list()->viewport(), Qt::LeftButton, {},
                          w->form->list()->visualRect(first).center());
        QCOMPARE(w->form->workflow().rows().key(2), QByteArray("ICON"));

        // Right-click the first ICON value: its menu, with the PNG saved as its bytes.
        QWidget *viewport = w->form->itemedit()->viewport();
        const QPoint at = valueCell(*w->form, 2).center();
        QContextMenuEvent context(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &context);
        auto *menu = w->form->itemedit()->findChild<QMenu *>(QStringLiteral("IconMenu1"));
        QVERIFY(menu);
        auto *save = menu->findChild<QAction *>(QStringLiteral("SaveIcon1"));
        QVERIFY(save->isEnabled());
        const QString saved = m_dir.filePath(QStringLiteral("saved.png"));
        w->pngTarget = saved;
        save->trigger();
        QCOMPARE(fileBytes(saved), QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUg=="));
        menu->close();

        // Replace the second ICON value (a GIF, which cannot be saved as PNG) by a file.
        QMenu *second =
            w->icons->showMenu(3, viewport->mapToGlobal(valueCell(*w->form, 3).center()));
        QVERIFY(second);
        QVERIFY(!second->findChild<QAction *>(QStringLiteral("SaveIcon1"))->isEnabled());
        w->script.pngChoices = {m_png};
        second->findChild<QAction *>(QStringLiteral("ReplaceIcon1"))->trigger();
        second->close();
        QCOMPARE(w->form->workflow().rows().lines().at(3), "ICON=" + ImportIcon(m_png));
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
        QVERIFY(editorMenu->actions().size() > 3);
        editorMenu->close();

        // No menu of ours on a row that is not an ICON line.
        QCOMPARE(w->icons->showMenu(0, QPoint()), nullptr);
        QVERIFY(w->errors.isEmpty());
    }
};

QTEST_MAIN(TestDesktopIntegration)
#include "tst_desktopintegration.moc"
