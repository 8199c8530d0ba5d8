#include "unit1.h"

#include "apperror.h"
#include "catalogueviews.h"
#include "installcompareview.h"
#include "keyvaluegrid.h"
#include "messageboxes.h"
#include "programinfo.h"
#include "validateallprogress.h"
#include "valuesources.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <new>

#include "flowlayout.h"

namespace {

// Window geometry at 96 dots per inch: the area below the menu bar, and where the window opens.
constexpr QSize kClientSize(844, 441);
constexpr QPoint kPosition(394, 564);

QFrame *separator(QWidget *parent, const QString &name) {
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedWidth(8);
    return line;
}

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

QFileDialog *catalogueDialog(QWidget *parent, const QString &name, QFileDialog::AcceptMode mode) {
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(name);
    dialog->setAcceptMode(mode);
    // The open dialog takes a name that does not exist: reading it then says "File not found".
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(
        {QStringLiteral("DEU files (*.txt *.deu)"), QStringLiteral("All files (*)")});
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    if (mode == QFileDialog::AcceptSave)
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return dialog;
}

std::optional<QString> runDialog(QFileDialog *dialog, const QString &startName) {
    if (!startName.isEmpty())
        dialog->selectFile(startName);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().constFirst();
}

} // namespace

QStringList TForm1::knownKeys() {
    return {
        QStringLiteral("TYP"),           QStringLiteral("NAZEV"),     QStringLiteral("POPIS"),
        QStringLiteral("URL"),           QStringLiteral("URLIP"),     QStringLiteral("URLINET"),
        QStringLiteral("OBLAST"),        QStringLiteral("TIMESTAMP"), QStringLiteral("ICON"),
        QStringLiteral("<BASE64-ICON>"), QStringLiteral("KONTAKT"),   QStringLiteral("PRIVATNI"),
        QStringLiteral("IDPOLOZKY")};
}

TForm1::TForm1(QWidget *parent)
    : TForm1(Seams{}, parent) {
}

TForm1::TForm1(const Seams &seams, QWidget *parent)
    : QMainWindow(parent)
    , m_seams(seams)
    , m_clock(seams.clock ? *seams.clock : Clock::system()) {
    Q_INIT_RESOURCE(pictures); // the pictures live in a static library
    setObjectName(QStringLiteral("Form1"));
    m_workflow = new EditingWorkflow(m_seams.prompter ? *m_seams.prompter : *this, m_clock, this);

    setWindowTitle(ProgramInfo::caption());
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    createControls();
    createMenu();
    connectHandlers();
    // The views over the whole catalogue, in the Catalogue menu.
    installCompareView(*this);
    installCatalogueViews(*this);

    // Size of the area below the menu bar, and the opening position, kept on the screen.
    resize(kClientSize.width(), kClientSize.height() + menuBar()->sizeHint().height());
    QPoint position = kPosition;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        position.setX(
            std::clamp(position.x(), area.left(), std::max(area.left(), area.right() - width())));
        position.setY(
            std::clamp(position.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(position);

    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::createControls() {
    // debug along the bottom under Splitter2; Panel2, Splitter1 and Panel1 above, left to right.
    Splitter2 = new QSplitter(Qt::Vertical, this);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setHandleWidth(3);
    Splitter2->setOpaqueResize(true);
    Splitter2->setChildrenCollapsible(false);
    setCentralWidget(Splitter2);

    Splitter1 = new QSplitter(Qt::Horizontal, Splitter2);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);

    // Left: the toolbar that wraps, above the item list.
    Panel2 = panel(Splitter1, QStringLiteral("Panel2"));
    ToolBar1 = new QWidget(Panel2);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    QFont eastEuropean = ToolBar1->font();
    eastEuropean.setFamily(QStringLiteral("MS Sans Serif"));
    eastEuropean.setPointSize(8);
    ToolBar1->setFont(eastEuropean);
    auto *flow = new FlowLayout(ToolBar1);
    ToolButton6 = toolButton(ToolBar1, QStringLiteral("ToolButton6"), QStringLiteral("New"),
                             QStringLiteral("new"));
    ToolButton7 = toolButton(ToolBar1, QStringLiteral("ToolButton7"), QStringLiteral("Delete"),
                             QStringLiteral("delete"));
    ToolButton4 = separator(ToolBar1, QStringLiteral("ToolButton4"));
    ToolButton8 = toolButton(ToolBar1, QStringLiteral("ToolButton8"),
                             QStringLiteral("Valitate all"), QStringLiteral("validate"));
    for (QWidget *w : {static_cast<QWidget *>(ToolButton6), static_cast<QWidget *>(ToolButton7),
                       static_cast<QWidget *>(ToolButton4), static_cast<QWidget *>(ToolButton8)})
        flow->addWidget(w);
    QSizePolicy wrapping(QSizePolicy::Preferred, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true);
    ToolBar1->setSizePolicy(wrapping);
    ToolBar1->setMinimumWidth(1);

    list = new ItemListView(Panel2);
    list->setObjectName(QStringLiteral("list"));
    list->setFrameShape(QFrame::NoFrame);
    list->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setUniformItemSizes(true);
    list->setModel(&m_workflow->itemListModel());
    Panel2->layout()->addWidget(ToolBar1);
    Panel2->layout()->addWidget(list);

    // Right: the item toolbar above the grid.
    Panel1 = panel(Splitter1, QStringLiteral("Panel1"));
    ToolBar2 = new QToolBar(Panel1);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setMovable(false);
    ToolBar2->setFloatable(false);
    ToolBar2->setIconSize(QSize(16, 16));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button4 = toolButton(ToolBar2, QStringLiteral("button4"), QStringLiteral("Save item"),
                         QStringLiteral("saveitem"));
    ToolButton2 = separator(ToolBar2, QStringLiteral("ToolButton2"));
    button5 = toolButton(ToolBar2, QStringLiteral("button5"), QStringLiteral("Validate"),
                         QStringLiteral("validate"));
    Panel3 = new QFrame(ToolBar2);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedWidth(43);
    ComboBox1 = new KeyChooser(ToolBar2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(knownKeys());
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setMaxVisibleItems(8);
    ComboBox1->setFixedWidth(145);
    ComboBox1->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    button1 = toolButton(ToolBar2, QStringLiteral("button1"), QStringLiteral("Add key"),
                         QStringLiteral("addkey"));
    for (QToolButton *b : {button4, button5, button1})
        b->setMinimumWidth(74); // wider when the caption needs it
    ToolBar2->addWidget(button4);
    ToolBar2->addWidget(ToolButton2);
    ToolBar2->addWidget(button5);
    ToolBar2->addWidget(Panel3);
    ToolBar2->addWidget(ComboBox1);
    ToolBar2->addWidget(button1);

    itemedit = new KeyValueGrid(Panel1);
    itemedit->setObjectName(QStringLiteral("itemedit"));
    itemedit->setRows(&m_workflow->rows());
    itemedit->setErrorHandler([this](const QString &text) { showError(text); });
    Panel1->layout()->addWidget(ToolBar2);
    Panel1->layout()->addWidget(itemedit);

    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(Panel1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({241, kClientSize.width() - 241 - 3});

    debug = new QListView(Splitter2);
    debug->setObjectName(QStringLiteral("debug"));
    debug->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    debug->setEditTriggers(QAbstractItemView::NoEditTriggers);
    debug->setSelectionMode(QAbstractItemView::SingleSelection);
    debug->setUniformItemSizes(true);
    debug->setModel(&m_workflow->messageLogModel());

    Splitter2->addWidget(Splitter1);
    Splitter2->addWidget(debug);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    Splitter2->setSizes({kClientSize.height() - 129 - 3, 129});
}

void TForm1::createMenu() {
    // No shortcuts and no access letters.
    File1 = menuBar()->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    New1 = File1->addAction(QStringLiteral("New"));
    New1->setObjectName(QStringLiteral("New1"));
    Load1 = File1->addAction(QStringLiteral("Load"));
    Load1->setObjectName(QStringLiteral("Load1"));
    Save1 = File1->addAction(QStringLiteral("Save"));
    Save1->setObjectName(QStringLiteral("Save1"));
    N1 = File1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Quit1 = File1->addAction(QStringLiteral("Quit"));
    Quit1->setObjectName(QStringLiteral("Quit1"));
}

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

QFileDialog *TForm1::openpng() {
    if (!m_pngDialog) {
        m_pngDialog = new QFileDialog(this);
        m_pngDialog->setObjectName(QStringLiteral("openpng"));
        m_pngDialog->setAcceptMode(QFileDialog::AcceptOpen);
        m_pngDialog->setFileMode(QFileDialog::AnyFile);
        m_pngDialog->setNameFilter(QStringLiteral("PNG Files (*.png)"));
        m_pngDialog->setDefaultSuffix(QStringLiteral("png"));
    }
    return m_pngDialog;
}

void TForm1::connectHandlers() {
    connect(New1, &QAction::triggered, this, [this] { guard([this] { New1Click(); }); });
    connect(Load1, &QAction::triggered, this, [this] { guard([this] { Load1Click(); }); });
    connect(Save1, &QAction::triggered, this, [this] { guard([this] { Save1Click(); }); });
    connect(Quit1, &QAction::triggered, this, [this] { guard([this] { Quit1Click(); }); });
    connect(ToolButton6, &QToolButton::clicked, this,
            [this] { guard([this] { Button2Click(); }); });
    connect(ToolButton7, &QToolButton::clicked, this,
            [this] { guard([this] { Button3Click(); }); });
    connect(ToolButton8, &QToolButton::clicked, this,
            [this] { guard([this] { Button6Click(); }); });
    connect(button4, &QToolButton::clicked, this, [this] { guard([this] { Button4Click(); }); });
    connect(button5, &QToolButton::clicked, this, [this] { guard([this] { Button5Click(); }); });
    connect(button1, &QToolButton::clicked, this, [this] { guard([this] { Button1Click(); }); });

    // A selection the user makes in the list; the window's own changes are not reported.
    connect(list, &ItemListView::rowPicked, this,
            [this](int row) { guard([this, row] { listClick(row); }); });
    // Typing in the key chooser, also while its list is open, and in the grid.
    connect(ComboBox1, &KeyChooser::characterTyped, this,
            [this](QChar key) { guard([this, key] { ComboBox1KeyPress(key); }); });
    connect(itemedit, &KeyValueGrid::characterTyped, this,
            [this](QChar key) { guard([this, key] { itemeditKeyPress(key); }); });
    connect(itemedit, &KeyValueGrid::keyReleased, this,
            [this](int key, Qt::KeyboardModifiers modifiers) {
                guard([this, key, modifiers] { itemeditKeyUp(key, modifiers); });
            });
    // The rows' report before each change is taken by the workflow itself: it clears ItemSaved.
    connect(itemedit, &KeyValueGrid::OnValidate, this,
            [this](int column, int row, const QByteArray &key, const QByteArray &value) {
                guard([&] { itemeditValidate(column, row, key, value); });
            });
    connect(
        itemedit, &KeyValueGrid::OnGetPickList, this,
        [this](const QByteArray &key, QList<QByteArray> &values) {
            guard([&] { itemeditGetPickList(key, values); });
        },
        Qt::DirectConnection);

    button4->setEnabled(m_workflow->saveItemEnabled());
    connect(m_workflow, &EditingWorkflow::saveItemEnabledChanged, button4,
            &QToolButton::setEnabled);
    connect(m_workflow, &EditingWorkflow::listSelectionChanged, this,
            [this] { showListSelection(); });
}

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
        showError(QString::fromLocal8Bit(error.what()));
    }
    if (outer) {
        m_inCommand = false;
        showListSelection();
    }
}

void TForm1::showError(const QString &text) {
    if (m_seams.showError)
        m_seams.showError(MessageBoxes::errorText(text));
    else
        MessageBoxes::showError(this, text);
}

void TForm1::showListSelection() {
    list->setShownRow(int(m_workflow->listSelection()));
}

Prompter::Answer TForm1::ask(const QString &question) {
    return MessageBoxes::ask(this, question);
}

std::optional<QString> TForm1::chooseOpenFile(const QString &startName) {
    return runDialog(OpenDialog1(), startName);
}

std::optional<QString> TForm1::chooseSaveFile(const QString &startName) {
    return runDialog(SaveDialog1(), startName);
}

std::optional<QString> TForm1::choosePng() {
    return runDialog(openpng(), QString());
}

void TForm1::closeEvent(QCloseEvent *event) {
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TForm1::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        // The grid has the focus from the start, on the value cell of the first row.
        m_shownOnce = true;
        itemedit->setFocus(Qt::OtherFocusReason);
    }
}

// The handlers.

void TForm1::FormCreate() {
    // LastItemIndex starts at -1 in the workflow. A language file that cannot be read is
    // reported; the window comes up with an empty type list.
    guard([this] {
        m_languageFile = m_seams.languageFilePath.isEmpty()
                             ? OpenLanguageFile()
                             : LanguageFile::read(m_seams.languageFilePath);
    });
}

void TForm1::FormDestroy() {
    m_languageFile = LanguageFile();
}

bool TForm1::FormCloseQuery() {
    Answer answer = Answer::No;
    guard([this, &answer] {
        Prompter &prompter = m_seams.prompter ? *m_seams.prompter : *this;
        answer = prompter.ask(QStringLiteral("Quit? Unsaved data will be LOST!"));
    });
    return answer == Answer::Yes;
}

void TForm1::New1Click() {
    m_workflow->fileNew();
}
void TForm1::Load1Click() {
    m_workflow->load();
}
void TForm1::Save1Click() {
    m_workflow->save();
}
void TForm1::Quit1Click() {
    close();
}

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
    m_workflow->addKey(ComboBox1->currentText().toLatin1());
}

void TForm1::ComboBox1KeyPress(QChar key) {
    if (key.unicode() == 13)
        Button1Click();
}

void TForm1::itemeditKeyPress(QChar key) {
    if (key.unicode() == 1) { // Ctrl+A
        ComboBox1->setFocus(Qt::ShortcutFocusReason);
        ComboBox1->showPopup();
    }
}

void TForm1::itemeditKeyUp(int key, Qt::KeyboardModifiers modifiers) {
    Q_UNUSED(modifiers); // with or without Shift or Ctrl
    if (key == Qt::Key_Insert)
        m_workflow->appendEmptyRow();
}

void TForm1::itemeditValidate(int column, int row, const QByteArray &key, const QByteArray &value) {
    Q_UNUSED(key);
    Q_UNUSED(value);
    if (column == 0)
        m_workflow->keyCommitted(row);
}

void TForm1::itemeditGetPickList(const QByteArray &key, QList<QByteArray> &values) {
    PickListFor(key, values, m_languageFile, m_clock);
}
