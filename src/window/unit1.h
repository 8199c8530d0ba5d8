#pragma once

#include "editingworkflow.h"
#include "itemlistview.h"
#include "keychooser.h"
#include "languagefile.h"
#include "prompter.h"

#include <QMainWindow>

#include <functional>

class KeyValueGrid;
class QAction;
class QFileDialog;
class QFrame;
class QListView;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;

// The program's window: the item list on the left, the grid of the item being edited on the
// right, the message log along the bottom, two toolbars and the File menu. Its handlers pass each
// user action on to the editing workflow, through one guard that shows any error in the error
// box. Questions and file choices are its own dialogs unless a test supplies a Prompter.
class TForm1 : public QMainWindow, public Prompter {
    Q_OBJECT

public:
    // What tests replace; the defaults are the real dialogs, boxes, clock and language file.
    struct Seams {
        Prompter *prompter = nullptr;
        std::function<void(const QString &text)> showError;
        const Clock *clock = nullptr;
        QString languageFilePath; // empty: vandrel.lng beside the program
    };

    explicit TForm1(QWidget *parent = nullptr);
    explicit TForm1(const Seams &seams, QWidget *parent = nullptr);
    ~TForm1() override;

    EditingWorkflow &workflow() { return *m_workflow; }
    const LanguageFile &languageFile() const { return m_languageFile; }

    // Prompter, with the window's own dialogs.
    Answer ask(const QString &question) override;
    std::optional<QString> chooseOpenFile(const QString &startName) override;
    std::optional<QString> chooseSaveFile(const QString &startName) override;
    std::optional<QString> choosePng() override;

    // The controls, by the names the program knows them by.
    QMenu *File1 = nullptr;
    QAction *New1 = nullptr;
    QAction *Load1 = nullptr;
    QAction *Save1 = nullptr;
    QAction *N1 = nullptr; // separator
    QAction *Quit1 = nullptr;
    QSplitter *Splitter2 = nullptr;
    QSplitter *Splitter1 = nullptr;
    QFrame *Panel2 = nullptr;
    QWidget *ToolBar1 = nullptr;
    QToolButton *ToolButton6 = nullptr; // "New"
    QToolButton *ToolButton7 = nullptr; // "Delete"
    QFrame *ToolButton4 = nullptr;      // separator
    QToolButton *ToolButton8 = nullptr; // "Valitate all"
    ItemListView *list = nullptr;
    QFrame *Panel1 = nullptr;
    QToolBar *ToolBar2 = nullptr;
    QToolButton *button4 = nullptr; // "Save item"
    QFrame *ToolButton2 = nullptr;  // separator
    QToolButton *button5 = nullptr; // "Validate"
    QFrame *Panel3 = nullptr;
    KeyChooser *ComboBox1 = nullptr;
    QToolButton *button1 = nullptr; // "Add key"
    KeyValueGrid *itemedit = nullptr;
    QListView *debug = nullptr;
    // The file dialogs, made on first use: a file dialog reads its folder as soon as it exists.
    QFileDialog *OpenDialog1();
    QFileDialog *SaveDialog1();
    QFileDialog *openpng();

    // The 13 entries of the key chooser, in order.
    static QStringList knownKeys();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void createMenu();
    void connectHandlers();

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
    QFileDialog *m_openDialog = nullptr;
    QFileDialog *m_saveDialog = nullptr;
    QFileDialog *m_pngDialog = nullptr;
};
