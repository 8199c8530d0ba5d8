/*
 * Builds the main window and sends each user command to the editing workflow. Construction runs in
 * a fixed order: controls, File menu, Catalogue menu with its views, edit actions, signal
 * connections, keyboard navigation. Each step uses widgets that earlier steps made. Every handler
 * runs through guard(), which turns exceptions into an error box and, for the outermost call,
 * shows the workflow's list selection again. Questions and file choices are answered by message
 * boxes and file dialogs made on first use, and the window keeps itself on the screen at its first
 * show and again once its real frame is known.
 */
#include "unit1.h"

#include "apperror.h"
#include "catalogueterms.h"
#include "changeitemsdialog.h"
#include "codepage.h"
#include "compareview.h"
#include "dialogchoice.h"
#include "findbar.h"
#include "gridrows.h"
#include "historyview.h"
#include "iconcellactions.h"
#include "keyvaluegrid.h"
#include "messageboxes.h"
#include "problemsmodel.h"
#include "problemspanel.h"
#include "problemsproxymodel.h"
#include "programinfo.h"
#include "statusline.h"
#include "validateallprogress.h"
#include "valuesources.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <new>

#include "flowlayout.h"
#include "focusframe.h"

namespace {

// Window geometry at 96 dots per inch: the area below the menu bar, and where the window opens.
constexpr QSize kClientSize(844, 441);
// Also the point refitToFrame fits from once the real frame is known.
constexpr QPoint kPosition(394, 564);
// The grid rows a view opened below the grid leaves visible.
constexpr int kGridRowsKept = 8;
// What the catalogue dialogs add to a name typed without an extension (see DialogChoice).
const QString kDefaultSuffix = QStringLiteral("txt");

// A sunken vertical line, 8 pixels wide, placed between toolbar buttons.
QFrame *separator(QWidget *parent, const QString &name) {
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedWidth(8);
    return line;
}

// A flat tool button with its text beside a 16-pixel icon from the pictures resource; image "new"
// gives :/pictures/new.png. It takes no focus, so a click leaves the focus where it was.
QToolButton *toolButton(QWidget *parent, const QString &name, const QString &caption,
                        const QString &image) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(QIcon(QStringLiteral(":/pictures/%1.png").arg(image)));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true); // flat
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// A sunken styled frame with a vertical layout of 1-pixel margins and no spacing; callers add
// their widgets to frame->layout().
QFrame *panel(QWidget *parent, const QString &name) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    return frame;
}

// Common setup for the open and save dialogs for catalogue files.
QFileDialog *catalogueDialog(QWidget *parent, const QString &name, QFileDialog::AcceptMode mode) {
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(name);
    // The same dialog on every desktop, set before anything else.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    // The open dialog takes a name that does not exist: reading it then says "File not found".
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(
        {QStringLiteral("DEU files (*.txt *.deu)"), QStringLiteral("All files (*)")});
    // No suffix of Qt's: it would add one to an existing file's name too (DialogChoice adds it).
    dialog->setDefaultSuffix(QString());
    // The save dialog asks no overwrite question of its own.
    if (mode == QFileDialog::AcceptSave)
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return dialog;
}

// Runs the dialog modally, with startName preselected when one is given. A cancel, or an accept
// with no file selected, gives nullopt; otherwise the first selected file is returned.
std::optional<QString> runDialog(QFileDialog *dialog, const QString &startName) {
    if (!startName.isEmpty())
        dialog->selectFile(startName);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().constFirst();
}

// Moves window, about to be shown at the position it was given, just enough that all of its frame
// lies in its screen's available area. The size is final by now, the frame not always: one the
// window manager has yet to add is taken as the style's title bar and border.
void keepOnScreen(QWidget &window) {
    // With no screen there is nothing to fit against, and the window stays where it is.
    const QScreen *screen = window.screen();
    if (!screen)
        return;
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    // The frame as margins around the client area; all of them are zero while the window manager
    // has not framed the window yet.
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                   outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const QString platform = QGuiApplication::platformName();
    // The offscreen and minimal platforms have no window manager to add a frame, so their zero
    // margins are kept.
    if (frame.isNull() && platform != QLatin1String("offscreen") &&
        platform != QLatin1String("minimal")) {
        const int border = window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // For example, border 4 and title 18 give margins of 4 left, 22 top, 4 right and 4 bottom.
        frame = QMargins(border, title + border, border, border);
    }
    // For a top-level window, pos() is the frame's top-left corner, so the frame-sized rectangle
    // is laid out from there.
    const QRect wanted(window.pos(), window.size().grownBy(frame));
    const QPoint fitted = MessageBoxes::fittedPosition(wanted, screen->availableGeometry());
    // The window moves only when the position changes, so a window that already fits gets no Move
    // event.
    if (fitted != window.pos())
        window.move(fitted);
}

// Once the window manager has given window its frame and placed it: moves it from where the
// frame's estimate put it to just where the real frame fits from the opening position, no
// further. True when the frame is known.
bool refitToFrame(QWidget &window) {
    const QScreen *screen = window.screen();
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    // Matching top-left corners mean the frame is still unknown; returning false keeps event()
    // trying.
    if (!screen || frame.topLeft() == inner.topLeft())
        return false;
    // Fitted from kPosition rather than from the current place, so the estimate's move is undone
    // where the real frame needs less.
    const QPoint fitted =
        MessageBoxes::fittedPosition(QRect(kPosition, frame.size()), screen->availableGeometry());
    if (fitted != frame.topLeft())
        window.setGeometry(QRect(fitted + (inner.topLeft() - frame.topLeft()), inner.size()));
    return true;
}

} // namespace

// The entries of the key chooser, as CatalogueTerms gives them.
QStringList TForm1::knownKeys() {
    return CatalogueTerms::keyChooserTexts();
}

// Delegates with default seams. The system clock, the message boxes and OpenLanguageFile are then
// used, each one's seam being empty.
TForm1::TForm1(QWidget *parent)
    : TForm1(Seams{}, parent) {
}

// The seams can replace the clock, the error box, the file choosers and the language file's path.
TForm1::TForm1(const Seams &seams, QWidget *parent)
    : QMainWindow(parent)
    , m_seams(seams)
    , m_clock(seams.clock ? *seams.clock : Clock::system()) {
    Q_INIT_RESOURCE(pictures); // the pictures live in a static library
    setObjectName(QStringLiteral("Form1"));
    // The workflow comes first, because the controls built below bind its models and rows.
    m_workflow = new EditingWorkflow(prompter(), m_clock, this);

    // The file dialogs find nothing of an earlier run, and keep nothing for a later one.
    DialogChoice::keepNothingBetweenRuns();
    setWindowTitle(ProgramInfo::caption());
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The order matters. createViews uses m_Panel2, m_list and m_itemedit from createControls.
    // createEditActions adds to the Catalogue menu and tabs beside the problems panel, both from
    // createViews. connectHandlers and the keyboard navigation need everything before them.
    createControls();
    createMenu();
    createViews();
    createEditActions();
    connectHandlers();
    createKeyboardNavigation();

    // Size of the area below the menu bar and above the status bar, and the opening position;
    // the first show keeps the window on the screen.
    resize(kClientSize.width(), kClientSize.height() + menuBar()->sizeHint().height() +
                                    statusBar()->sizeHint().height());
    move(kPosition);

    // The language file is read last and through guard, so a failure to read it is reported
    // without stopping construction.
    FormCreate();
}

TForm1::~TForm1() {
    // The focus moves as the controls go: no pane is left to show it.
    disconnect(qApp, nullptr, this, nullptr);
    // The application-wide filter is removed too, so events in the application stop reaching this
    // object.
    qApp->removeEventFilter(this);
    FormDestroy();
}

void TForm1::createControls() {
    // debug along the bottom under Splitter2; Panel2, Splitter1 and Panel1 above, left to right.
    m_Splitter2 = new QSplitter(Qt::Vertical, this);
    m_Splitter2->setObjectName(QStringLiteral("Splitter2"));
    m_Splitter2->setHandleWidth(3);
    m_Splitter2->setOpaqueResize(true);
    m_Splitter2->setChildrenCollapsible(false);
    setCentralWidget(m_Splitter2);

    // Splitter1 is Splitter2's first child, above the messages list added last.
    m_Splitter1 = new QSplitter(Qt::Horizontal, m_Splitter2);
    m_Splitter1->setObjectName(QStringLiteral("Splitter1"));
    m_Splitter1->setHandleWidth(3);
    m_Splitter1->setOpaqueResize(true);
    m_Splitter1->setChildrenCollapsible(false);

    // Left: the toolbar that wraps, above the item list.
    m_Panel2 = panel(m_Splitter1, QStringLiteral("Panel2"));
    // A plain widget with a flow layout, so its buttons wrap onto a new line in a narrow panel
    // instead of going into an overflow menu.
    m_ToolBar1 = new QWidget(m_Panel2);
    m_ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    QFont eastEuropean = m_ToolBar1->font();
    eastEuropean.setFamily(QStringLiteral("MS Sans Serif"));
    eastEuropean.setPointSize(8);
    m_ToolBar1->setFont(eastEuropean);
    auto *flow = new FlowLayout(m_ToolBar1);
    m_ToolButton6 = toolButton(m_ToolBar1, QStringLiteral("ToolButton6"), QStringLiteral("New"),
                               QStringLiteral("new"));
    m_ToolButton7 = toolButton(m_ToolBar1, QStringLiteral("ToolButton7"), QStringLiteral("Delete"),
                               QStringLiteral("delete"));
    m_ToolButton4 = separator(m_ToolBar1, QStringLiteral("ToolButton4"));
    m_ToolButton8 = toolButton(m_ToolBar1, QStringLiteral("ToolButton8"),
                               QStringLiteral("Valitate all"), QStringLiteral("validate"));
    for (QWidget *w :
         {static_cast<QWidget *>(m_ToolButton6), static_cast<QWidget *>(m_ToolButton7),
          static_cast<QWidget *>(m_ToolButton4), static_cast<QWidget *>(m_ToolButton8)})
        flow->addWidget(w);
    // Height-for-width lets the layout give the toolbar more height when its buttons wrap. The
    // 1-pixel minimum width lets the splitter narrow the panel freely.
    QSizePolicy wrapping(QSizePolicy::Preferred, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true);
    m_ToolBar1->setSizePolicy(wrapping);
    m_ToolBar1->setMinimumWidth(1);

    m_list = new ItemListView(m_Panel2);
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Uniform sizes: rows are not measured one by one.
    m_list->setUniformItemSizes(true);
    m_list->setModel(&m_workflow->itemListModel());
    m_Panel2->layout()->addWidget(m_ToolBar1);
    m_Panel2->layout()->addWidget(m_list);

    // Right: the item toolbar above the grid.
    m_Panel1 = panel(m_Splitter1, QStringLiteral("Panel1"));
    m_ToolBar2 = new QToolBar(m_Panel1);
    m_ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    m_ToolBar2->setMovable(false);
    m_ToolBar2->setFloatable(false);
    m_ToolBar2->setIconSize(QSize(16, 16));
    m_ToolBar2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_button4 = toolButton(m_ToolBar2, QStringLiteral("button4"), QStringLiteral("Save item"),
                           QStringLiteral("saveitem"));
    m_ToolButton2 = separator(m_ToolBar2, QStringLiteral("ToolButton2"));
    m_button5 = toolButton(m_ToolBar2, QStringLiteral("button5"), QStringLiteral("Validate"),
                           QStringLiteral("validate"));
    // An empty 43-pixel frame that keeps a gap between Validate and the key chooser.
    m_Panel3 = new QFrame(m_ToolBar2);
    m_Panel3->setObjectName(QStringLiteral("Panel3"));
    m_Panel3->setFixedWidth(43);
    m_ComboBox1 = new KeyChooser(m_ToolBar2);
    m_ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    m_ComboBox1->addItems(knownKeys());
    // No key is chosen at start.
    m_ComboBox1->setCurrentIndex(-1);
    m_ComboBox1->setMaxVisibleItems(8);
    m_ComboBox1->setFixedWidth(145);
    m_ComboBox1->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    m_button1 = toolButton(m_ToolBar2, QStringLiteral("button1"), QStringLiteral("Add key"),
                           QStringLiteral("addkey"));
    for (QToolButton *b : {m_button4, m_button5, m_button1})
        b->setMinimumWidth(74); // wider when the caption needs it
    m_ToolBar2->addWidget(m_button4);
    m_ToolBar2->addWidget(m_ToolButton2);
    m_ToolBar2->addWidget(m_button5);
    m_ToolBar2->addWidget(m_Panel3);
    m_ToolBar2->addWidget(m_ComboBox1);
    m_ToolBar2->addWidget(m_button1);

    m_itemedit = new KeyValueGrid(m_Panel1);
    m_itemedit->setObjectName(QStringLiteral("itemedit"));
    // The grid edits the workflow's rows directly; its errors go to the same error box as the
    // commands' errors.
    m_itemedit->setRows(&m_workflow->rows());
    m_itemedit->setErrorHandler([this](const QString &text) { showError(text); });
    m_Panel1->layout()->addWidget(m_ToolBar2);
    m_Panel1->layout()->addWidget(m_itemedit);

    m_Splitter1->addWidget(m_Panel2);
    m_Splitter1->addWidget(m_Panel1);
    // Only the right panel grows with the window; the left keeps its width.
    m_Splitter1->setStretchFactor(0, 0);
    m_Splitter1->setStretchFactor(1, 1);
    // For example, 844 - 241 - 3 leaves 600 pixels for the right panel, the 3 being the splitter
    // handle.
    m_Splitter1->setSizes({241, kClientSize.width() - 241 - 3});

    m_debug = new QListView(m_Splitter2);
    m_debug->setObjectName(QStringLiteral("debug"));
    m_debug->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    m_debug->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_debug->setSelectionMode(QAbstractItemView::SingleSelection);
    m_debug->setUniformItemSizes(true);
    // The messages list shows the workflow's log.
    m_debug->setModel(&m_workflow->messageLogModel());

    m_Splitter2->addWidget(m_Splitter1);
    m_Splitter2->addWidget(m_debug);

    // What each control is, for the pointer and for a screen reader.
    m_ToolButton6->setToolTip(QStringLiteral("New item: empty rows for an item to add"));
    m_ToolButton7->setToolTip(QStringLiteral("Delete item: removes the item selected in the list "
                                             "(Delete on the list)"));
    m_ToolButton8->setToolTip(QStringLiteral("Validate all items"));
    m_button4->setToolTip(QStringLiteral("Save item: stores the rows in the catalogue"));
    m_button5->setToolTip(QStringLiteral("Validate the rows"));
    m_ComboBox1->setToolTip(QStringLiteral("The key Add key adds (Ctrl+A in the grid)"));
    m_button1->setToolTip(QStringLiteral("Add key: adds a row with the key chosen beside it"));
    m_list->setAccessibleName(QStringLiteral("Items"));
    m_list->setAccessibleDescription(QStringLiteral("The catalogue's items by name"));
    m_itemedit->setAccessibleName(QStringLiteral("Item rows"));
    m_itemedit->setAccessibleDescription(
        QStringLiteral("The keys and values of the item being edited"));
    m_debug->setAccessibleName(QStringLiteral("Messages"));
    m_ComboBox1->setAccessibleName(QStringLiteral("Key to add"));
    m_ComboBox1->view()->setAccessibleName(QStringLiteral("Keys"));
    // The toolbar's "»", shown when a button does not fit.
    if (auto *more = m_ToolBar2->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("More buttons"));
    // The messages keep their height as the window grows; 441 - 129 - 3 = 309 pixels go to the
    // panels above.
    m_Splitter2->setStretchFactor(0, 1);
    m_Splitter2->setStretchFactor(1, 0);
    m_Splitter2->setSizes({kClientSize.height() - 129 - 3, 129});
}

void TForm1::createMenu() {
    // No shortcuts and no access letters.
    m_File1 = menuBar()->addMenu(QStringLiteral("File"));
    m_File1->setObjectName(QStringLiteral("File1"));
    m_New1 = m_File1->addAction(QStringLiteral("New"));
    m_New1->setObjectName(QStringLiteral("New1"));
    m_Load1 = m_File1->addAction(QStringLiteral("Load"));
    m_Load1->setObjectName(QStringLiteral("Load1"));
    m_Save1 = m_File1->addAction(QStringLiteral("Save"));
    m_Save1->setObjectName(QStringLiteral("Save1"));
    // The separator is itself a QAction, kept as m_N1.
    m_N1 = m_File1->addSeparator();
    m_N1->setObjectName(QStringLiteral("N1"));
    m_Quit1 = m_File1->addAction(QStringLiteral("Quit"));
    m_Quit1->setObjectName(QStringLiteral("Quit1"));
}

void TForm1::createViews() {
    // The Catalogue menu beside File: compare, problems, find, then the exports.
    m_catalogueMenu = menuBar()->addMenu(QStringLiteral("Catalogue"));
    m_catalogueMenu->setObjectName(QStringLiteral("Catalogue1"));
    // The item commands come first in the menu, ahead of compare.
    createItemActions();

    m_compareAction = m_catalogueMenu->addAction(QStringLiteral("Compare with file on disk"));
    m_compareAction->setObjectName(QStringLiteral("CompareWithFile1"));
    // A separate top-level window parented to the main window, hidden until compareWithFile shows
    // it.
    m_compareView = new CompareView(*m_workflow, this);
    m_compareView->setWindowFlag(Qt::Window);
    m_compareView->hide();

    m_problemsModel = new ProblemsModel(m_workflow->items(), QLocale(), this);
    m_problemsModel->follow(*m_workflow);
    m_problemsPanel = new ProblemsPanel(*m_problemsModel, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_problemsPanel);
    // Hidden at start; its toggle action becomes the Problems menu entry.
    m_problemsPanel->hide();
    QAction *problems = m_problemsPanel->toggleViewAction();
    problems->setText(QStringLiteral("Problems"));
    problems->setObjectName(QStringLiteral("Problems1"));
    m_catalogueMenu->addAction(problems);
    // Being held by the menu is what makes F8 and Shift+F8 work anywhere in the window.
    m_catalogueMenu->addAction(m_problemsPanel->nextProblemAction());
    m_catalogueMenu->addAction(m_problemsPanel->previousProblemAction());

    // The find bar sits above the item list.
    m_findBar = new FindBar(
        m_workflow->items(), [this] { return m_workflow->listSelection(); }, m_Panel2);
    // Hidden until Find is used, and inserted just above the list, below the toolbar.
    m_findBar->hide();
    // Only a box layout takes an insert at a position; panel() makes a QVBoxLayout, so the cast
    // succeeds.
    if (auto *layout = qobject_cast<QBoxLayout *>(m_Panel2->layout()))
        layout->insertWidget(layout->indexOf(m_list), m_findBar);
    m_findAction = m_catalogueMenu->addAction(QStringLiteral("Find…"));
    m_findAction->setObjectName(QStringLiteral("Find1"));
    // QKeySequence::Find is the platform's find key.
    m_findAction->setShortcut(QKeySequence::Find);
    m_findAction->setShortcutContext(Qt::WindowShortcut);

    // Seams given to the window are passed on to these helpers.
    m_iconCellActions = new IconCellActions(*m_itemedit, *m_workflow, prompter(),
                                            {m_seams.choosePngTarget, m_seams.showError}, this);
    m_desktopIntegration = new DesktopIntegration(
        *this, *m_itemedit, *m_workflow, *m_catalogueMenu,
        {m_seams.chooseExportFile, m_seams.showError, m_seams.chooseImportFile}, this);

    // Under the window's own area, which keeps its size.
    m_statusLine = new StatusLine(*m_workflow, this);
    // setStatusBar takes ownership of the status line.
    setStatusBar(m_statusLine);
    // Export outcomes reach the status line through its public showOutcome.
    connect(m_desktopIntegration, &DesktopIntegration::fileActionReported, m_statusLine,
            &StatusLine::showOutcome);
}

void TForm1::createItemActions() {
    // The toolbars' commands, so that the menu reaches every one of them.
    const auto action = [this](const QString &text, const QString &name) {
        QAction *made = m_catalogueMenu->addAction(text);
        made->setObjectName(name);
        return made;
    };
    m_newItemAction = action(QStringLiteral("New item"), QStringLiteral("NewItem1"));
    m_deleteItemAction = action(QStringLiteral("Delete item"), QStringLiteral("DeleteItem1"));
    // Delete works only while the list has the focus: it is a widget shortcut on an action that
    // the list holds.
    m_deleteItemAction->setShortcut(QKeySequence(Qt::Key_Delete));
    m_deleteItemAction->setShortcutContext(Qt::WidgetShortcut);
    m_list->addAction(m_deleteItemAction);
    m_saveItemAction = action(QStringLiteral("Save item"), QStringLiteral("SaveItem1"));
    m_validateAction = action(QStringLiteral("Validate"), QStringLiteral("Validate1"));
    m_validateAllAction = action(QStringLiteral("Valitate all"), QStringLiteral("ValitateAll1"));
    m_addKeyAction = action(QStringLiteral("Add key…"), QStringLiteral("AddKey1"));
    // Ends the item group; createViews adds compare and the rest after it.
    m_catalogueMenu->addSeparator();
}

// F10 and a lone Alt open the File menu; F6 and Shift+F6 move the focus from pane to pane. The
// filter on the whole application sees the key events of every widget, which detecting a lone Alt
// needs.
void TForm1::createKeyboardNavigation() {
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, &TForm1::openFirstMenu);
    auto *nextPane = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(nextPane, &QShortcut::activated, this, [this] { focusNextPane(false); });
    auto *previousPane = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this);
    connect(previousPane, &QShortcut::activated, this, [this] { focusNextPane(true); });
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TForm1::showFocusedPane);
    // Called once directly, so the palettes and the focus frame match the starting focus.
    showFocusedPane();
}

void TForm1::openFirstMenu() {
    // The bar opens the menu and takes the arrows from there on; the first entry is highlighted.
    menuBar()->setActiveAction(m_File1->menuAction());
    m_File1->setActiveAction(m_New1);
}

// Watches events without consuming any: every case breaks, and the base class gives the answer. A
// lone Alt means an Alt press that is not repeated and has no modifier except keypad. Any later
// key press, a mouse press or the window's deactivation clears the mark; the matching release
// opens the File menu.
bool TForm1::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        // Presses in other windows, or while a popup or modal dialog is active, leave the mark as
        // it is.
        if (!widget || widget->window() != this || QApplication::activePopupWidget() ||
            QApplication::activeModalWidget())
            break;
        // Recomputed on every press, so Alt followed by another key clears the mark before Alt is
        // released.
        m_altAlone = key->key() == Qt::Key_Alt && !key->isAutoRepeat() &&
                     (key->modifiers() & ~Qt::AltModifier & ~Qt::KeypadModifier) == Qt::NoModifier;
        break;
    }
    case QEvent::KeyRelease: {
        // Seen by the window's system window first, then by the widget that has the focus.
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        // Clearing the mark at the first of the two deliveries keeps the second from opening the
        // menu again.
        if (!widget || key->key() != Qt::Key_Alt || key->isAutoRepeat() || !m_altAlone)
            break;
        m_altAlone = false;
        // A release outside this window still clears the mark but opens nothing.
        if (widget->window() == this)
            openFirstMenu();
        break;
    }
    case QEvent::Hide:
        // A file dialog of the window's (its own, the exports', the icons') closing.
        if (auto *dialog = qobject_cast<QFileDialog *>(watched);
            dialog && dialog->parentWidget() && dialog->parentWidget()->window() == this)
            DialogChoice::closePopups(*dialog);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::WindowDeactivate:
        m_altAlone = false;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The panes F6 visits, in order: the find field while the bar is visible, the list, the grid, then
// the problems table and the history list while their docks are visible. The messages list is
// never one of them.
QList<QWidget *> TForm1::panes() const {
    QList<QWidget *> out;
    if (m_findBar->isVisible())
        out << m_findBar->textField();
    out << m_list << m_itemedit;
    if (m_problemsPanel->isVisible())
        out << m_problemsPanel->view();
    if (m_historyView->isVisible())
        out << m_historyView->list();
    return out;
}

// Finds the pane that holds the focus, counting widgets inside a pane. When no pane holds it, F6
// puts the focus on the grid.
void TForm1::focusNextPane(bool backwards) {
    const QList<QWidget *> order = panes();
    const QWidget *focus = QApplication::focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (focus && (focus == order.at(i) || order.at(i)->isAncestorOf(focus)))
            at = i;
    }
    // The key chooser belongs with the grid below it.
    if (at < 0 && focus == m_ComboBox1)
        at = order.indexOf(m_itemedit);
    const qsizetype count = order.size();
    // From the grid or the key chooser, forward goes to the next pane. Example with panes list,
    // grid and problems (3): forward from problems gives (2 + 1) % 3 = 0, the list; backward from
    // the list gives ((0 - 1) % 3 + 3) % 3 = 2.
    const qsizetype next =
        at < 0 ? order.indexOf(m_itemedit) : ((at + (backwards ? -1 : 1)) % count + count) % count;
    order.at(next)->setFocus(Qt::ShortcutFocusReason);
}

// Runs on every focus change in the application. The view that holds the focus keeps the
// application palette and gets the focus frame. Each of the other views gets a highlight mixed 30
// percent highlight and 70 percent base; for example, (0, 0.47, 0.84) on white becomes (0.7, 0.84,
// 0.95).
void TForm1::showFocusedPane() {
    const QWidget *focus = QApplication::focusWidget();
    QList<QWidget *> views{m_list, m_itemedit, m_debug, m_problemsPanel->view(),
                           m_historyView->list()};
    QWidget *framed = nullptr;
    for (QWidget *view : views) {
        const bool focused = focus && (focus == view || view->isAncestorOf(focus));
        if (focused)
            framed = view;
        // Each view starts from the application's palette every time, so a pane that gets the
        // focus back regains its full highlight.
        QPalette palette = QApplication::palette(view);
        if (!focused) {
            // The selection of a pane without the focus: the highlight faded towards the base.
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                const QColor highlight = palette.color(group, QPalette::Highlight);
                const QColor base = palette.color(group, QPalette::Base);
                const QColor faded =
                    QColor::fromRgbF(float(highlight.redF() * 0.3 + base.redF() * 0.7),
                                     float(highlight.greenF() * 0.3 + base.greenF() * 0.7),
                                     float(highlight.blueF() * 0.3 + base.blueF() * 0.7));
                palette.setColor(group, QPalette::Highlight, faded);
                // Selected text in the faded highlight uses the normal text colour, as unselected
                // rows do.
                palette.setColor(group, QPalette::HighlightedText,
                                 palette.color(group, QPalette::Text));
            }
        }
        // Setting the palette only when it differs avoids a palette change and a repaint on every
        // focus move.
        if (view->palette() != palette)
            view->setPalette(palette);
    }
    // Made on first use; framed stays null when no view holds the focus.
    if (!m_focusFrame)
        m_focusFrame = new FocusFrame(this);
    m_focusFrame->frame(framed);
}

// Runs after goToItem and acts only when the item was reached: the list shows it and it is the
// workflow's last item. A whole-item (row -1) missing-key problem puts the focus on the key
// chooser, with that key chosen if the chooser offers it. Every other problem puts the focus on
// the grid.
void TForm1::focusProblem(qsizetype item, int row) {
    if (item < 0 || m_workflow->listSelection() != item || m_workflow->lastItemIndex() != item)
        return; // nothing to mend here, or the user stayed where they were
    const QModelIndex shown = m_problemsPanel->view()->currentIndex();
    if (shown.isValid() && row < 0) {
        const Problem problem =
            m_problemsModel->problem(m_problemsPanel->shownProblems()->mapToSource(shown).row());
        if (problem.kind == Problem::Kind::MissingKey) {
            // The chooser offers the missing key: Enter adds it.
            const int entry = m_ComboBox1->findText(CodePage::toUnicode(problem.key));
            if (entry >= 0)
                m_ComboBox1->setCurrentIndex(entry);
            m_ComboBox1->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // The grid's editor, on the faulty row's value cell where there is one, takes the typing.
    m_itemedit->setFocus(Qt::OtherFocusReason);
}

// Adds undo and redo, the history dock, the list's clipboard actions and Change items to the
// Catalogue menu, after the item group and the views, each group behind a separator.
void TForm1::createEditActions() {
    m_catalogueMenu->addSeparator();
    const auto action = [this](const QString &text, const QString &name, const QKeySequence &keys,
                               Qt::ShortcutContext context) {
        QAction *made = m_catalogueMenu->addAction(text);
        made->setObjectName(name);
        made->setShortcut(keys);
        made->setShortcutContext(context);
        return made;
    };
    // Window shortcuts: Ctrl+Z and Ctrl+Shift+Z work wherever the focus is in the window.
    m_undoAction = action(QStringLiteral("Undo"), QStringLiteral("Undo1"),
                          QKeySequence(Qt::CTRL | Qt::Key_Z), Qt::WindowShortcut);
    m_redoAction = action(QStringLiteral("Redo"), QStringLiteral("Redo1"),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), Qt::WindowShortcut);
    m_historyView = new HistoryView(*m_workflow, this);
    // The views share the bottom area: opened together they are tabs of one dock.
    addDockWidget(Qt::BottomDockWidgetArea, m_historyView);
    // Tabbed with the problems panel, which createViews has already docked in the same area.
    tabifyDockWidget(m_problemsPanel, m_historyView);
    m_historyView->hide();
    QAction *history = m_historyView->toggleViewAction();
    history->setObjectName(QStringLiteral("History1"));
    m_catalogueMenu->addAction(history);
    // A view opened leaves the grid its rows to work in.
    for (QDockWidget *view :
         {static_cast<QDockWidget *>(m_problemsPanel), static_cast<QDockWidget *>(m_historyView)}) {
        // Only showing matters; a hidden view leaves the layout alone. The work is queued to run
        // from the event loop, after the toggle has finished.
        connect(view->toggleViewAction(), &QAction::toggled, this, [this, view](bool shown) {
            if (!shown)
                return;
            // The view asked for is the tab in front, once it is in its place.
            QMetaObject::invokeMethod(
                this,
                [this, view] {
                    // raise() on a tabbed dock brings its tab to the front.
                    view->raise();
                    makeRoomForViews();
                },
                Qt::QueuedConnection);
        });
    }

    m_catalogueMenu->addSeparator();
    // The keys work in the list only: elsewhere they stay the focused widget's own.
    m_copyAction = action(QStringLiteral("Copy item"), QStringLiteral("CopyItem1"),
                          QKeySequence(Qt::CTRL | Qt::Key_C), Qt::WidgetShortcut);
    m_cutAction = action(QStringLiteral("Cut item"), QStringLiteral("CutItem1"),
                         QKeySequence(Qt::CTRL | Qt::Key_X), Qt::WidgetShortcut);
    m_pasteAction = action(QStringLiteral("Paste items"), QStringLiteral("PasteItems1"),
                           QKeySequence(Qt::CTRL | Qt::Key_V), Qt::WidgetShortcut);
    m_duplicateAction = action(QStringLiteral("Duplicate item"), QStringLiteral("DuplicateItem1"),
                               QKeySequence(Qt::CTRL | Qt::Key_D), Qt::WidgetShortcut);
    // Held by the list, so these widget shortcuts work only there; the menu entries still trigger
    // the actions from anywhere.
    m_list->addActions({m_copyAction, m_cutAction, m_pasteAction, m_duplicateAction});
    m_catalogueMenu->addSeparator();
    m_changeItemsAction = m_catalogueMenu->addAction(QStringLiteral("Change items…"));
    m_changeItemsAction->setObjectName(QStringLiteral("ChangeItems1"));
    // Sets the undo and redo entries for the history as it starts.
    showHistoryPosition();
}

// Gives the grid kGridRowsKept rows of height after a view opens. Three steps are tried, each only
// while rows are still missing: grow the window within its screen, shrink the bottom docks, then
// shrink the messages list. For example, 8 rows of 17 pixels want 136; a viewport 100 high leaves
// 36 missing.
void TForm1::makeRoomForViews() {
    // A window that is not visible has no real layout to measure.
    if (!isVisible())
        return;
    const auto shortOf = [this] {
        // Activating the layout first makes the viewport's height reflect the latest resize or
        // dock change before it is read.
        if (QLayout *own = layout())
            own->activate();
        const int wanted = kGridRowsKept * m_itemedit->verticalHeader()->defaultSectionSize();
        return wanted - m_itemedit->viewport()->height();
    };
    int missing = shortOf();
    if (missing <= 0)
        return;
    // The window grows first, where its screen has room: downwards, then upwards.
    const QScreen *screen = this->screen();
    // A maximized or full-screen window cannot grow, so its views give up height instead.
    if (screen && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect area = screen->availableGeometry();
        const QRect frame = frameGeometry();
        // room is the height the frame can still gain inside the available area.
        const int room = area.height() - frame.height();
        const int grow = qMin(missing, room);
        if (grow > 0) {
            // The top moves up only as far as the grown frame needs to end at the area's bottom,
            // and never above the area's top. Example: area 0 to 1039, frame top 600, height 500,
            // grow 36 gives 1040 - 500 - 36 = 504, so the top moves from 600 to 504.
            const int top =
                qMax(area.top(), qMin(frame.top(), area.bottom() + 1 - frame.height() - grow));
            // The frame margins stay the same, so moving the client position by the change in top
            // moves the frame by the same amount.
            resize(width(), height() + grow);
            if (top != frame.top())
                move(x(), y() + top - frame.top());
            missing = shortOf();
        }
    }
    if (missing <= 0)
        return;
    // Otherwise the open views give up height, down to what they need themselves.
    QList<QDockWidget *> shown;
    QList<int> heights;
    for (QDockWidget *view :
         {static_cast<QDockWidget *>(m_problemsPanel), static_cast<QDockWidget *>(m_historyView)}) {
        if (view->isVisible() && dockWidgetArea(view) == Qt::BottomDockWidgetArea) {
            shown << view;
            // Each dock is asked to shrink by the whole shortfall, but not below its own minimum
            // size hint.
            heights << qMax(view->minimumSizeHint().height(), view->height() - missing);
        }
    }
    if (!shown.isEmpty())
        resizeDocks(shown, heights, Qt::Vertical);
    missing = shortOf();
    if (missing <= 0)
        return;
    // And last the messages below the grid.
    const QList<int> sizes = m_Splitter2->sizes();
    // The messages shrink by what is still missing, down to their minimum, and the upper part gets
    // what they give up, so the splitter's total stays the same. Example: sizes 309 and 129, 20
    // missing, minimum 40 give messages 109 and upper 329.
    const int messages = qMax(m_debug->minimumSizeHint().height(), sizes.at(1) - missing);
    m_Splitter2->setSizes({sizes.at(0) + sizes.at(1) - messages, messages});
}

// Each entry is enabled by the stack and carries the stack's undo or redo text after the verb.
// With nothing to undo or redo, the entry is the bare verb, disabled.
void TForm1::showHistoryPosition() {
    const QUndoStack &history = m_workflow->history();
    m_undoAction->setEnabled(history.canUndo());
    m_undoAction->setText(history.canUndo() ? QStringLiteral("Undo ") + history.undoText()
                                            : QStringLiteral("Undo"));
    m_redoAction->setEnabled(history.canRedo());
    m_redoAction->setText(history.canRedo() ? QStringLiteral("Redo ") + history.redoText()
                                            : QStringLiteral("Redo"));
}

QAction *TForm1::historyAction() const {
    return m_historyView->toggleViewAction();
}

QAction *TForm1::problemsAction() const {
    return m_problemsPanel->toggleViewAction();
}

// Entry points from outside the window; each runs its workflow call through guard, so its errors
// show in the error box.
void TForm1::loadFile(const QString &path) {
    guard([this, &path] { m_workflow->load(path); });
}

void TForm1::loadFile(const FilePath &file) {
    guard([this, &file] { m_workflow->load(file); });
}

void TForm1::dropFile(const FilePath &file) {
    guard([this, &file] { m_workflow->takeDroppedFile(file); });
}

void TForm1::importJson(const QString &path) {
    guard([this, &path] { m_workflow->importJson(FilePath::fromText(path)); });
}

// Each PNG is a separate guarded step, so one file's failure is shown and the later files are
// still added.
void TForm1::importIcons(const QStringList &paths) {
    for (const QString &png : paths)
        guard([this, &png] { addRow([this, &png] { m_workflow->addIcon(png); }); });
}

// Runs add, then finds the row it changed: a new last row when the line count grew, or the current
// row when its line differs from before. That row is scrolled into view and the status line names
// its key. When add changed neither, nothing is scrolled or shown.
void TForm1::addRow(const std::function<void()> &add) {
    GridRows &rows = m_workflow->rows();
    const int before = rows.lineCount();
    const int current = rows.currentRow();
    // A current row at or past the line count has no line; an empty array stands for it then.
    const QByteArray currentLine = current < before ? rows.lines().at(current) : QByteArray();
    add();
    // A row appended, or the current empty row filled.
    int added = -1;
    // For example, 5 lines before and 6 after give row 5, the appended row.
    if (rows.lineCount() > before)
        added = rows.lineCount() - 1;
    else if (current < rows.lineCount() && rows.lines().at(current) != currentLine)
        added = current;
    if (added < 0)
        return;
    m_itemedit->scrollTo(rows.index(added, GridRows::KeyColumn));
    const QByteArray key = rows.key(added);
    // A row with an empty key is reported as a plain added row.
    m_statusLine->showOutcome(key.isEmpty()
                                  ? QStringLiteral("Added a row")
                                  : QStringLiteral("Added key ") + CodePage::toUnicode(key));
}

// The list is scrolled only for an index in range, so item -1 scrolls nothing. The scroll follows
// the guarded move whether or not the move succeeded.
void TForm1::goToItem(qsizetype item, int row) {
    guard([this, item, row] { m_workflow->goToItem(item, row); });
    if (item >= 0 && item < m_workflow->items().count())
        m_list->scrollTo(m_list->model()->index(int(item), 0));
}

// Compares with the file the catalogue would be saved to. When there is no such name yet, the
// workflow asks for one, and a cancel ends here. The compare window is then raised and activated.
void TForm1::compareWithFile() {
    QString path = m_workflow->saveFileName();
    if (path.isEmpty()) {
        const std::optional<QString> chosen = m_workflow->chooseComparisonFile();
        if (!chosen)
            return;
        path = *chosen;
    }
    m_compareView->compareWith(path);
    m_compareView->show();
    m_compareView->raise();
    m_compareView->activateWindow();
}

// Made on first use and kept, so every later open reuses the same dialog and keeps its state.
QFileDialog *TForm1::OpenDialog1() {
    if (!m_openDialog)
        m_openDialog =
            catalogueDialog(this, QStringLiteral("OpenDialog1"), QFileDialog::AcceptOpen);
    return m_openDialog;
}

QFileDialog *TForm1::SaveDialog1() {
    if (!m_saveDialog)
        m_saveDialog =
            catalogueDialog(this, QStringLiteral("SaveDialog1"), QFileDialog::AcceptSave);
    return m_saveDialog;
}

// Like the catalogue dialogs but for PNG files only.
QFileDialog *TForm1::openpng() {
    if (!m_pngDialog) {
        m_pngDialog = new QFileDialog(this);
        m_pngDialog->setOption(QFileDialog::DontUseNativeDialog);
        m_pngDialog->setObjectName(QStringLiteral("openpng"));
        m_pngDialog->setAcceptMode(QFileDialog::AcceptOpen);
        m_pngDialog->setFileMode(QFileDialog::AnyFile);
        m_pngDialog->setNameFilter(QStringLiteral("PNG Files (*.png)"));
        // Unlike the catalogue dialogs, here Qt adds the suffix itself.
        m_pngDialog->setDefaultSuffix(QStringLiteral("png"));
    }
    return m_pngDialog;
}

// Connects each button and its Catalogue menu twin to the same handler, always through guard.
void TForm1::connectHandlers() {
    connect(m_New1, &QAction::triggered, this, [this] { guard([this] { New1Click(); }); });
    connect(m_Load1, &QAction::triggered, this, [this] { guard([this] { Load1Click(); }); });
    connect(m_Save1, &QAction::triggered, this, [this] { guard([this] { Save1Click(); }); });
    connect(m_Quit1, &QAction::triggered, this, [this] { guard([this] { Quit1Click(); }); });
    connect(m_ToolButton6, &QToolButton::clicked, this,
            [this] { guard([this] { Button2Click(); }); });
    connect(m_ToolButton7, &QToolButton::clicked, this,
            [this] { guard([this] { Button3Click(); }); });
    connect(m_ToolButton8, &QToolButton::clicked, this,
            [this] { guard([this] { Button6Click(); }); });
    connect(m_button4, &QToolButton::clicked, this, [this] { guard([this] { Button4Click(); }); });
    connect(m_button5, &QToolButton::clicked, this, [this] { guard([this] { Button5Click(); }); });
    connect(m_button1, &QToolButton::clicked, this, [this] { guard([this] { Button1Click(); }); });
    // The same commands from the Catalogue menu.
    connect(m_newItemAction, &QAction::triggered, this,
            [this] { guard([this] { Button2Click(); }); });
    connect(m_deleteItemAction, &QAction::triggered, this,
            [this] { guard([this] { Button3Click(); }); });
    connect(m_saveItemAction, &QAction::triggered, this,
            [this] { guard([this] { Button4Click(); }); });
    connect(m_validateAction, &QAction::triggered, this,
            [this] { guard([this] { Button5Click(); }); });
    connect(m_validateAllAction, &QAction::triggered, this,
            [this] { guard([this] { Button6Click(); }); });
    // Add key… opens the key chooser's list rather than adding a key at once; Enter there adds it,
    // through ComboBox1KeyPress.
    connect(m_addKeyAction, &QAction::triggered, this, [this] {
        m_ComboBox1->setFocus(Qt::ShortcutFocusReason);
        m_ComboBox1->showPopup();
    });

    // A selection the user makes in the list; the window's own changes are not reported.
    connect(m_list, &ItemListView::rowPicked, this,
            [this](int row) { guard([this, row] { listClick(row); }); });
    // Typing in the key chooser, also while its list is open, and in the grid.
    connect(m_ComboBox1, &KeyChooser::characterTyped, this,
            [this](QChar key) { guard([this, key] { ComboBox1KeyPress(key); }); });
    // Only typed characters reach these handlers; ComboBox1KeyPress and itemeditKeyPress act on
    // Enter and Ctrl+A.
    connect(m_itemedit, &KeyValueGrid::characterTyped, this,
            [this](QChar key) { guard([this, key] { itemeditKeyPress(key); }); });
    connect(m_itemedit, &KeyValueGrid::keyReleased, this,
            [this](int key, Qt::KeyboardModifiers modifiers) {
                guard([this, key, modifiers] { itemeditKeyUp(key, modifiers); });
            });
    // The rows' report before each change is taken by the workflow itself: it clears ItemSaved.
    connect(m_itemedit, &KeyValueGrid::OnValidate, this,
            [this](int column, int row, const QByteArray &key, const QByteArray &value) {
                // Captures by reference, which is sound because guard runs the lambda at once,
                // while the signal's arguments are still alive.
                guard([&] { itemeditValidate(column, row, key, value); });
            });
    // A direct connection, because the slot must fill values before the emitting grid goes on to
    // read them.
    connect(
        m_itemedit, &KeyValueGrid::OnGetPickList, this,
        [this](const QByteArray &key, QList<QByteArray> &values) {
            guard([&] { itemeditGetPickList(key, values); });
        },
        Qt::DirectConnection);

    // The views over the whole catalogue. Going to an item from any of them is a selection in
    // the list, with its unsaved-changes question.
    connect(m_compareAction, &QAction::triggered, this,
            [this] { guard([this] { compareWithFile(); }); });
    connect(m_compareView, &CompareView::itemActivated, this,
            [this](qsizetype index) { goToItem(index, -1); });
    // goToItem runs first, then focusProblem, which checks that the move happened before it moves
    // the focus.
    connect(m_problemsPanel, &ProblemsPanel::problemActivated, this,
            [this](qsizetype item, int row) {
                goToItem(item, row);
                focusProblem(item, row);
            });
    // A key note opens a search for that key in the find bar.
    connect(m_problemsPanel, &ProblemsPanel::keyNoteActivated, m_findBar, &FindBar::findKey);
    connect(m_findAction, &QAction::triggered, m_findBar, &FindBar::open);
    // F3 and Shift+F3 repeat the last search, with the bar open or closed.
    auto *findNext = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(findNext, &QShortcut::activated, m_findBar, &FindBar::findNext);
    auto *findPrevious = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(findPrevious, &QShortcut::activated, m_findBar, &FindBar::findPrevious);
    connect(m_findBar, &FindBar::goTo, this,
            [this](qsizetype item, int row) { goToItem(item, row); });
    // The list shows the matches in bold.
    m_list->setMarked([this](int row) { return m_findBar->marks(row); });
    // When the marks change, the list repaints the rows shown in bold.
    connect(m_findBar, &FindBar::marksChanged, m_list, &ItemListView::marksChanged);
    // The matches follow the catalogue, the position the selection.
    m_findBar->follow(*m_workflow);
    // The history and the clipboard.
    const QUndoStack *history = &m_workflow->history();
    // A change of index or of clean state both refresh the undo and redo entries.
    connect(history, &QUndoStack::indexChanged, this, &TForm1::showHistoryPosition);
    connect(history, &QUndoStack::cleanChanged, this, &TForm1::showHistoryPosition);
    connect(m_undoAction, &QAction::triggered, this,
            [this] { guard([this] { m_workflow->undo(); }); });
    connect(m_redoAction, &QAction::triggered, this,
            [this] { guard([this] { m_workflow->redo(); }); });
    connect(m_historyView, &HistoryView::stepChosen, this,
            [this](int index) { guard([this, index] { m_workflow->goToHistoryStep(index); }); });
    connect(m_copyAction, &QAction::triggered, this, [this] {
        guard([this] {
            // The clipboard takes ownership of the released data. A null result puts nothing on
            // the clipboard and leaves it as it was.
            if (std::unique_ptr<QMimeData> data = m_workflow->copyItem())
                QGuiApplication::clipboard()->setMimeData(data.release());
        });
    });
    connect(m_cutAction, &QAction::triggered, this, [this] {
        guard([this] {
            if (std::unique_ptr<QMimeData> data = m_workflow->cutItem())
                QGuiApplication::clipboard()->setMimeData(data.release());
        });
    });
    connect(m_pasteAction, &QAction::triggered, this, [this] {
        guard([this] {
            // The clipboard can give a null mime data pointer; then nothing is pasted.
            if (const QMimeData *data = QGuiApplication::clipboard()->mimeData())
                m_workflow->pasteItems(*data);
        });
    });
    connect(m_duplicateAction, &QAction::triggered, this,
            [this] { guard([this] { m_workflow->duplicateItem(); }); });
    connect(m_changeItemsAction, &QAction::triggered, this, [this] {
        guard([this] {
            // The dialog works out the new records while the list stands still; applying them is
            // one step of the history.
            ChangeItemsDialog dialog(m_workflow->items(), m_findBar->matchedItems(), this);
            // takeChanges hands the dialog's changes to the workflow; a rejected dialog changes
            // nothing.
            if (dialog.exec() == QDialog::Accepted)
                m_workflow->changeRecords(dialog.actionText(), dialog.takeChanges());
        });
    });
    connect(m_workflow, &EditingWorkflow::clipboardReported, m_statusLine,
            &StatusLine::showOutcome);
    // What the desktop hands the window.
    connect(m_desktopIntegration, &DesktopIntegration::fileDropped, this, &TForm1::dropFile);
    connect(m_desktopIntegration, &DesktopIntegration::importChosen, this, &TForm1::importJson);
    connect(m_desktopIntegration, &DesktopIntegration::iconsDropped, this, &TForm1::importIcons);

    // Both Save item controls start from the workflow's state and then follow its signal.
    m_button4->setEnabled(m_workflow->saveItemEnabled());
    m_saveItemAction->setEnabled(m_workflow->saveItemEnabled());
    connect(m_workflow, &EditingWorkflow::saveItemEnabledChanged, m_button4,
            &QToolButton::setEnabled);
    connect(m_workflow, &EditingWorkflow::saveItemEnabledChanged, m_saveItemAction,
            &QAction::setEnabled);
    // Each change of the workflow's selection is shown in the list.
    connect(m_workflow, &EditingWorkflow::listSelectionChanged, this,
            [this] { showListSelection(); });
}

// Runs handler and shows the error box for an AppError's text, for "Out of memory", or for any
// other std::exception's message; exceptions of other types are not caught. bad_alloc is caught
// before std::exception, which it derives from, so it gets its own text. Nested calls leave the
// flag set, and only the outermost call clears it.
void TForm1::guard(const std::function<void()> &handler) {
    const bool outer = !m_inCommand;
    m_inCommand = true;
    try {
        handler();
    } catch (const AppError &error) {
        showError(error.text());
    } catch (const std::bad_alloc &) {
        showError(QStringLiteral("Out of memory"));
    } catch (const std::exception &error) {
        // what() is read as local 8-bit text.
        showError(QString::fromLocal8Bit(error.what()));
    }
    if (outer) {
        m_inCommand = false;
        // Runs after every outermost command, including failed ones, so the list shows the
        // workflow's selection whatever the handler left.
        showListSelection();
    }
}

// A showError seam gets the text formatted by MessageBoxes::errorText; without one, a message box
// opens over the window.
void TForm1::showError(const QString &text) {
    if (m_seams.showError)
        m_seams.showError(MessageBoxes::errorText(text));
    else
        MessageBoxes::showError(this, text);
}

void TForm1::showListSelection() {
    // The workflow's index narrowed to the list's int row.
    m_list->setShownRow(int(m_workflow->listSelection()));
}

Prompter::Answer TForm1::ask(const QString &question) {
    return MessageBoxes::ask(this, question);
}

// The same question as ask, but with No as the default answer.
Prompter::Answer TForm1::askDefaultNo(const QString &question) {
    return MessageBoxes::ask(this, question, Answer::No);
}

// DialogChoice decides the returned path from the name picked and the default suffix.
std::optional<QString> TForm1::chooseOpenFile(const QString &startName) {
    const std::optional<QString> chosen = runDialog(OpenDialog1(), startName);
    if (!chosen)
        return chosen;
    return DialogChoice::opened(*chosen, kDefaultSuffix);
}

// The save choice also passes startName to DialogChoice.
std::optional<QString> TForm1::chooseSaveFile(const QString &startName) {
    const std::optional<QString> chosen = runDialog(SaveDialog1(), startName);
    if (!chosen)
        return chosen;
    return DialogChoice::saved(*chosen, startName, kDefaultSuffix);
}

std::optional<QString> TForm1::choosePng() {
    return runDialog(openpng(), QString());
}

// The window closes only on a Yes; any other answer, or an error while asking, keeps it open.
void TForm1::closeEvent(QCloseEvent *event) {
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// After the first show, each move, resize, activation or expose tries refitToFrame again, until it
// reports the frame known. The base class handles the event first, so the geometry read is
// current.
bool TForm1::event(QEvent *event) {
    const bool handled = QMainWindow::event(event);
    if (m_shownOnce && !m_frameFitted) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::Expose:
            m_frameFitted = refitToFrame(*this);
            break;
        default:
            break;
        }
    }
    return handled;
}

// Fits the window to the screen and sets the focus on the first show only; later shows leave the
// position alone.
void TForm1::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        keepOnScreen(*this);
        // The grid has the focus from the start, on the value cell of the first row.
        m_shownOnce = true;
        m_itemedit->setFocus(Qt::OtherFocusReason);
    }
}

// The handlers.

void TForm1::FormCreate() {
    // LastItemIndex starts at -1 in the workflow. A language file that cannot be read is
    // reported; the window comes up with an empty type list.
    guard([this] {
        // A path in the seams is read directly; otherwise OpenLanguageFile supplies the file. If
        // either throws, m_languageFile is left unassigned.
        m_languageFile = m_seams.languageFilePath.isEmpty()
                             ? OpenLanguageFile()
                             : LanguageFile::read(m_seams.languageFilePath);
    });
}

void TForm1::FormDestroy() {
    // Replaces the language file with a default-constructed one.
    m_languageFile = LanguageFile();
}

bool TForm1::FormCloseQuery() {
    // No by default, so an error while asking keeps the window open.
    Answer answer = Answer::No;
    guard([this, &answer] {
        answer = prompter().ask(QStringLiteral("Quit? Unsaved data will be LOST!"));
    });
    return answer == Answer::Yes;
}

void TForm1::New1Click() {
    m_workflow->fileNew();
}
void TForm1::Load1Click() {
    // The dialog starts at the workflow's open file name; a cancel loads nothing.
    if (const std::optional<QString> path = prompter().chooseOpenFile(m_workflow->openFileName()))
        m_workflow->load(*path);
}
void TForm1::Save1Click() {
    if (const std::optional<QString> path = prompter().chooseSaveFile(m_workflow->saveFileName()))
        m_workflow->save(*path);
}
void TForm1::Quit1Click() {
    // close() goes through closeEvent, so Quit asks the same question as closing the window.
    close();
}

// The selection is set before selectItem, which acts on it.
void TForm1::listClick(int row) {
    m_workflow->setListSelection(row);
    m_workflow->selectItem();
}

void TForm1::Button2Click() {
    m_workflow->newItem();
}
void TForm1::Button3Click() {
    m_workflow->deleteItem();
}
void TForm1::Button6Click() {
    // Shows its progress once the walk takes longer than a moment; Escape or Cancel stops it.
    ValidateAllProgress progress(this);
    // The progress dialog lives only as long as the walk; its hook is what validateAll reports to
    // and checks for a stop.
    m_workflow->validateAll(progress.hook());
}
void TForm1::Button4Click() {
    m_workflow->saveItem();
}
void TForm1::Button5Click() {
    m_workflow->validate();
}

void TForm1::Button1Click() {
    // The chooser's entry as bytes; the known keys are plain ASCII.
    addRow([this] { m_workflow->addKey(m_ComboBox1->currentText().toLatin1()); });
}

// 13 is the carriage return that Enter types; any other character is ignored here.
void TForm1::ComboBox1KeyPress(QChar key) {
    if (key.unicode() == 13)
        Button1Click();
}

// In the grid, Ctrl+A types character 1, which opens the key chooser's list.
void TForm1::itemeditKeyPress(QChar key) {
    if (key.unicode() == 1) { // Ctrl+A
        m_ComboBox1->setFocus(Qt::ShortcutFocusReason);
        m_ComboBox1->showPopup();
    }
}

// Acts on the release of Insert, not on its press.
void TForm1::itemeditKeyUp(int key, Qt::KeyboardModifiers modifiers) {
    Q_UNUSED(modifiers); // with or without Shift or Ctrl
    if (key == Qt::Key_Insert)
        m_workflow->appendEmptyRow();
}

// Only key commits (column 0) are passed on; value commits are ignored here.
void TForm1::itemeditValidate(int column, int row, const QByteArray &key, const QByteArray &value) {
    Q_UNUSED(key);
    Q_UNUSED(value);
    if (column == 0)
        m_workflow->keyCommitted(row);
}

// Fills values with the pick list for key from the language file and the clock, inside the grid's
// own call through the direct connection.
void TForm1::itemeditGetPickList(const QByteArray &key, QList<QByteArray> &values) {
    PickListFor(key, values, m_languageFile, m_clock);
}
