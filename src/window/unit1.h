#pragma once

#include "desktopintegration.h"
#include "editingworkflow.h"
#include "itemlistview.h"
#include "keychooser.h"
#include "languagefile.h"
#include "prompter.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class CompareView;
class FindBar;
class FocusFrame;
class HistoryView;
class IconCellActions;
class KeyValueGrid;
class ProblemsModel;
class ProblemsPanel;
class QAction;
class QFileDialog;
class QFrame;
class QListView;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class StatusLine;

// The program's window: the item list on the left, the grid of the item being edited on the
// right, the message log along the bottom, two toolbars, the File menu and the Catalogue menu
// with the views over the whole catalogue (comparison, problems, find, exports). It makes and
// owns every view and hands each what it uses. Its handlers pass each user action on to the
// editing workflow, through one guard that shows any error in the error box. Questions and file
// choices are its own dialogs unless a test supplies a Prompter.
//
// From the keyboard: F10 or a lone Alt opens the File menu (no access letters), F6 and Shift+F6
// move the focus between the item list, the grid and each view shown (Tab stays in the grid),
// and the focused pane shows its selection in the full highlight, the others faded.
class TForm1 : public QMainWindow, public Prompter {
    Q_OBJECT

public:
    // What tests replace; the defaults are the real dialogs, boxes, clock and language file.
    struct Seams {
        Prompter *prompter = nullptr;
        std::function<void(const QString &text)> showError;
        const Clock *clock = nullptr;
        QString languageFilePath; // empty: vandrel.lng beside the program
        // The export's file choice; empty: a save dialog.
        std::function<std::optional<QString>(DesktopIntegration::Format format,
                                             const QString &startName)>
            chooseExportFile;
        // "Save icon as PNG…"'s file choice; empty: a save dialog.
        std::function<std::optional<QString>()> choosePngTarget;
        // Import JSON's file choice; empty: an open dialog.
        std::function<std::optional<QString>(const QString &startName)> chooseImportFile;
    };

    explicit TForm1(QWidget *parent = nullptr);
    explicit TForm1(const Seams &seams, QWidget *parent = nullptr);
    ~TForm1() override;

    EditingWorkflow &workflow() { return *m_workflow; }
    const LanguageFile &languageFile() const { return m_languageFile; }

    // Prompter, with the window's own dialogs.
    Answer ask(const QString &question) override;
    Answer askDefaultNo(const QString &question) override;
    std::optional<QString> chooseOpenFile(const QString &startName) override;
    std::optional<QString> chooseSaveFile(const QString &startName) override;
    std::optional<QString> choosePng() override;

    // Loads the catalogue at path as File > Load does with path chosen (a file named on the
    // command line or dropped on the window); an error goes to the error box.
    void loadFile(const QString &path);
    void loadFile(const FilePath &file);
    // A file dropped on the window: takes the open catalogue's place once it reads as one and the
    // user agrees (EditingWorkflow::takeDroppedFile()); anything else gets the error box.
    void dropFile(const FilePath &file);
    // Imports the export's JSON at path as Catalogue > Import JSON… does with it chosen.
    void importJson(const QString &path);
    // Adds an ICON row for each PNG file, as Add key "<BASE64-ICON>" does with it chosen; each
    // file that cannot be read gets the error box.
    void importIcons(const QStringList &paths);

    // The controls, by the names the program knows them by.
    QMenu *File1() const { return m_File1; }
    QAction *New1() const { return m_New1; }
    QAction *Load1() const { return m_Load1; }
    QAction *Save1() const { return m_Save1; }
    QAction *Quit1() const { return m_Quit1; }
    QSplitter *Splitter1() const { return m_Splitter1; }
    QSplitter *Splitter2() const { return m_Splitter2; }
    QWidget *ToolBar1() const { return m_ToolBar1; }
    QToolButton *ToolButton6() const { return m_ToolButton6; }
    QToolButton *ToolButton7() const { return m_ToolButton7; }
    QToolButton *ToolButton8() const { return m_ToolButton8; }
    ItemListView *list() const { return m_list; }
    QToolBar *ToolBar2() const { return m_ToolBar2; }
    QToolButton *button4() const { return m_button4; }
    QToolButton *button5() const { return m_button5; }
    KeyChooser *ComboBox1() const { return m_ComboBox1; }
    QToolButton *button1() const { return m_button1; }
    KeyValueGrid *itemedit() const { return m_itemedit; }
    QListView *debug() const { return m_debug; }
    // The file dialogs, made on first use: a file dialog reads its folder as soon as it exists.
    QFileDialog *OpenDialog1();
    QFileDialog *SaveDialog1();
    QFileDialog *openpng();

    // The views over the whole catalogue and their menu.
    QMenu *catalogueMenu() const { return m_catalogueMenu; }
    QAction *compareAction() const { return m_compareAction; }
    CompareView *compareView() const { return m_compareView; }
    ProblemsPanel *problemsPanel() const { return m_problemsPanel; }
    QAction *problemsAction() const;
    FindBar *findBar() const { return m_findBar; }
    QAction *findAction() const { return m_findAction; }
    IconCellActions *iconCellActions() const { return m_iconCellActions; }
    DesktopIntegration *desktopIntegration() const { return m_desktopIntegration; }
    // The history and the clipboard in the Catalogue menu. Copy, Cut, Paste and Duplicate take
    // their keys while the item list has the focus; Undo and Redo anywhere but in an editor of
    // text, which keeps its own.
    QAction *undoAction() const { return m_undoAction; }
    QAction *redoAction() const { return m_redoAction; }
    QAction *historyAction() const;
    HistoryView *historyView() const { return m_historyView; }
    QAction *copyAction() const { return m_copyAction; }
    QAction *cutAction() const { return m_cutAction; }
    QAction *pasteAction() const { return m_pasteAction; }
    QAction *duplicateAction() const { return m_duplicateAction; }
    QAction *changeItemsAction() const { return m_changeItemsAction; }
    // The toolbars' commands in the Catalogue menu, running the buttons' handlers. Delete item
    // also takes the Delete key while the item list has the focus; Add key… opens the key
    // chooser's list, whose Enter adds the key chosen.
    QAction *newItemAction() const { return m_newItemAction; }
    QAction *deleteItemAction() const { return m_deleteItemAction; }
    QAction *saveItemAction() const { return m_saveItemAction; }
    QAction *validateAction() const { return m_validateAction; }
    QAction *validateAllAction() const { return m_validateAllAction; }
    QAction *addKeyAction() const { return m_addKeyAction; }
    // The line under the window's own area: file, items, not yet written, last file action.
    StatusLine *statusLine() const { return m_statusLine; }

    // The 13 entries of the key chooser, in order.
    static QStringList knownKeys();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    // Watches the application's events for a lone Alt and for the file dialogs closing.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createMenu();
    void createViews();
    void createItemActions();
    // F10 and a lone Alt open the first menu; F6 and Shift+F6 move between the panes.
    void createKeyboardNavigation();
    void openFirstMenu();
    // The panes F6 visits, in order: the find bar's field and the open docks among them only
    // while shown.
    QList<QWidget *> panes() const;
    void focusNextPane(bool backwards);
    // The focused pane's highlight is the palette's own; the others' is muted.
    void showFocusedPane();
    // Puts the keyboard focus where the problem activated in the problems panel is mended.
    void focusProblem(qsizetype item, int row);
    void createEditActions();
    // Names Undo and Redo after the steps they take.
    void showHistoryPosition();
    // Gives the grid back its rows when an open view took them: grows the window where the screen
    // has room, else makes the views and then the messages lower.
    void makeRoomForViews();
    void connectHandlers();
    Prompter &prompter() { return m_seams.prompter ? *m_seams.prompter : *this; }
    // Goes to item and the record's line row (-1: any) from a view over the catalogue.
    void goToItem(qsizetype item, int row);
    // Runs add, which adds a row to the grid or fills its current empty one, then shows that row
    // and says what was added.
    void addRow(const std::function<void()> &add);
    // Compares the catalogue with the file last loaded or saved, or one the user picks.
    void compareWithFile();

    // Runs a handler; an error it raises is shown in the error box and the program goes on, and
    // the list shows the workflow's selection once the outermost handler is over.
    void guard(const std::function<void()> &handler);
    void showError(const QString &text);
    // Makes the list show the workflow's selection without reporting it as the user's.
    void showListSelection();

    // The handlers.
    void FormCreate();
    void FormDestroy();
    bool FormCloseQuery();
    void New1Click();
    void Load1Click();
    void Save1Click();
    void Quit1Click();
    void listClick(int row);
    void Button2Click();
    void Button3Click();
    void Button6Click();
    void Button4Click();
    void Button5Click();
    void Button1Click();
    void ComboBox1KeyPress(QChar key);
    void itemeditKeyPress(QChar key);
    void itemeditKeyUp(int key, Qt::KeyboardModifiers modifiers);
    void itemeditValidate(int column, int row, const QByteArray &key, const QByteArray &value);
    void itemeditGetPickList(const QByteArray &key, QList<QByteArray> &values);

    Seams m_seams;
    const Clock &m_clock;
    EditingWorkflow *m_workflow = nullptr;
    LanguageFile m_languageFile;
    bool m_inCommand = false;
    bool m_shownOnce = false;
    bool m_frameFitted = false; // moved to fit the window manager's frame
    // The controls.
    QMenu *m_File1 = nullptr;
    QAction *m_New1 = nullptr;
    QAction *m_Load1 = nullptr;
    QAction *m_Save1 = nullptr;
    QAction *m_N1 = nullptr; // separator
    QAction *m_Quit1 = nullptr;
    QSplitter *m_Splitter2 = nullptr;
    QSplitter *m_Splitter1 = nullptr;
    QFrame *m_Panel2 = nullptr;
    QWidget *m_ToolBar1 = nullptr;
    QToolButton *m_ToolButton6 = nullptr; // "New"
    QToolButton *m_ToolButton7 = nullptr; // "Delete"
    QFrame *m_ToolButton4 = nullptr;      // separator
    QToolButton *m_ToolButton8 = nullptr; // "Valitate all"
    ItemListView *m_list = nullptr;
    QFrame *m_Panel1 = nullptr;
    QToolBar *m_ToolBar2 = nullptr;
    QToolButton *m_button4 = nullptr; // "Save item"
    QFrame *m_ToolButton2 = nullptr;  // separator
    QToolButton *m_button5 = nullptr; // "Validate"
    QFrame *m_Panel3 = nullptr;
    KeyChooser *m_ComboBox1 = nullptr;
    QToolButton *m_button1 = nullptr; // "Add key"
    KeyValueGrid *m_itemedit = nullptr;
    QListView *m_debug = nullptr;
    // The views over the whole catalogue.
    QMenu *m_catalogueMenu = nullptr;
    QAction *m_compareAction = nullptr;
    CompareView *m_compareView = nullptr;
    ProblemsModel *m_problemsModel = nullptr;
    ProblemsPanel *m_problemsPanel = nullptr;
    FindBar *m_findBar = nullptr;
    QAction *m_findAction = nullptr;
    IconCellActions *m_iconCellActions = nullptr;
    DesktopIntegration *m_desktopIntegration = nullptr;
    StatusLine *m_statusLine = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    HistoryView *m_historyView = nullptr;
    QAction *m_copyAction = nullptr;
    QAction *m_cutAction = nullptr;
    QAction *m_pasteAction = nullptr;
    QAction *m_duplicateAction = nullptr;
    QAction *m_changeItemsAction = nullptr;
    QAction *m_newItemAction = nullptr;
    QAction *m_deleteItemAction = nullptr;
    QAction *m_saveItemAction = nullptr;
    QAction *m_validateAction = nullptr;
    QAction *m_validateAllAction = nullptr;
    QAction *m_addKeyAction = nullptr;
    // Alt went down with no other key or click since.
    QPointer<FocusFrame> m_focusFrame;
    bool m_altAlone = false;
    QFileDialog *m_openDialog = nullptr;
    QFileDialog *m_saveDialog = nullptr;
    QFileDialog *m_pngDialog = nullptr;
};
