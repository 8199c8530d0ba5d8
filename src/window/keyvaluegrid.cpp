#include "keyvaluegrid.h"

#include "celleditor.h"
#include "clickrefuser.h"
#include "codepage.h"
#include "gridrows.h"
#include "keyvaluedelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <utility>

namespace {

constexpr int kKeyColumnWidth = 144;

QString equalsError() {
    return QStringLiteral("Key may not contain equals sign (\"=\")");
}

// The message for the character at index of text, which the code page cannot hold.
QString unencodableError(const QString &text, qsizetype index) {
    char32_t code = text.at(index).unicode();
    qsizetype length = 1;
    if (text.at(index).isHighSurrogate() && index + 1 < text.size() &&
        text.at(index + 1).isLowSurrogate()) {
        code = QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
        length = 2;
    }
    const QString hex =
        QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("The character \"%1\" (U+%2) cannot be stored: the catalogue's code "
                          "page has no such character")
        .arg(text.mid(index, length), hex);
}

// Where the caret at cursor in text stands once text is mended (GridRows::mendedText).
int mendedCursor(const QString &text, int cursor) {
    int removed = 0;
    for (int i = 0; i < cursor && i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch == 26 || (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n'))
            ++removed;
    }
    return cursor - removed;
}

bool isControlFocusReason(Qt::FocusReason reason) {
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        return true;
    default:
        return false;
    }
}

// The character a key press types: its text, except that Ctrl with a letter gives codes 1 to 26
// whatever text the platform attaches.
QChar typedCharacter(const QKeyEvent *event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) &&
        event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        return QChar(event->key() - Qt::Key_A + 1);
    const QString text = event->text();
    return text.isEmpty() ? QChar() : text.at(0);
}

// The caret stands at the start of the text, or the whole text is selected.
bool atStart(const QLineEdit *editor) {
    if (editor->hasSelectedText())
        return editor->selectionStart() == 0 && editor->selectionLength() == editor->text().size();
    return editor->cursorPosition() == 0;
}

// The caret stands at the end of the text, or the whole text is selected.
bool atEnd(const QLineEdit *editor) {
    if (editor->hasSelectedText())
        return editor->selectionStart() == 0 && editor->selectionLength() == editor->text().size();
    return editor->cursorPosition() == editor->text().size();
}

} // namespace

KeyValueGrid::KeyValueGrid(QWidget *parent)
    : QTableView(parent)
    , m_delegate(new KeyValueDelegate(this))
    , m_editor(new CellEditor(viewport()))
    , m_clickRefuser(new ClickRefuser(this)) {
    setItemDelegate(m_delegate);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitRowHeight();
    QHeaderView *header = horizontalHeader();
    header->setDefaultSectionSize(kKeyColumnWidth);
    header->setStretchLastSection(true);
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);

    m_editor->hide();
    m_editor->installEventFilter(this);
    setFocusProxy(m_editor);
    // The editor follows its column's width as it is dragged.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            &KeyValueGrid::updateEditorGeometries);
    connect(m_editor, &QLineEdit::textEdited, this, &KeyValueGrid::storeTypedText);
    connect(m_clickRefuser, &ClickRefuser::refused, this, [this] { showError(equalsError()); });
}

KeyValueGrid::~KeyValueGrid() = default;

void KeyValueGrid::fitRowHeight() {
    verticalHeader()->setDefaultSectionSize(std::max(24, fontMetrics().height() + 10));
}

void KeyValueGrid::changeEvent(QEvent *event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitRowHeight();
}

void KeyValueGrid::setRows(GridRows *rows) {
    if (rows == m_rows)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_rows = rows;
    m_linesChange.reset();
    m_modified = false;
    {
        const QScopedValueRollback own(m_ownChange, true);
        setModel(rows);
    }
    if (!rows) {
        m_editor->hide();
        m_editor->clear();
        updateBlock();
        return;
    }
    m_connections = {
        connect(rows, &GridRows::rowsAboutToChange, this, &KeyValueGrid::linesChanging),
        connect(rows, &GridRows::rowsChanged, this, &KeyValueGrid::linesChanged),
        connect(rows, &GridRows::currentCellChanged, this, &KeyValueGrid::rowsCurrentCellMoved),
    };
    {
        const QScopedValueRollback own(m_ownChange, true);
        followRows();
    }
    placeEditor(Placement::Moved);
}

GridRows *KeyValueGrid::rows() const {
    return m_rows;
}

void KeyValueGrid::setErrorHandler(std::function<void(const QString &)> handler) {
    m_errorHandler = std::move(handler);
}

bool KeyValueGrid::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_editor)
        return QTableView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (isGridKey(key)) {
            event->accept();
            return true;
        }
        if (isHistoryKeyForTheWindow(key)) {
            // Not the editor's: the window's Undo or Redo takes it.
            event->ignore();
            return true;
        }
        break;
    }
    case QEvent::KeyPress:
        return handleKeyPress(static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat())
            Q_EMIT keyReleased(key->key(), key->modifiers());
        break;
    }
    case QEvent::FocusIn:
        focusEntering(static_cast<QFocusEvent *>(event)->reason());
        break;
    case QEvent::FocusOut:
        focusLeaving(static_cast<QFocusEvent *>(event)->reason());
        break;
    default:
        break;
    }
    return false;
}

void KeyValueGrid::keyPressEvent(QKeyEvent *event) {
    // The editor holds the focus; a key that reaches the grid itself is the editor's.
    QCoreApplication::sendEvent(m_editor, event);
}

void KeyValueGrid::keyReleaseEvent(QKeyEvent *event) {
    QCoreApplication::sendEvent(m_editor, event);
}

void KeyValueGrid::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (!m_rows || event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        moveTo(index.row(), index.column());
}

void KeyValueGrid::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
}

void KeyValueGrid::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
}

void KeyValueGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
    if (m_rows && event->button() == Qt::LeftButton &&
        indexAt(event->position().toPoint()) == currentIndex())
        m_editor->putNextEntry();
}

void KeyValueGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTableView::currentChanged(current, previous);
    if (m_linesChange || !m_rows || !current.isValid())
        return;
    // The rows' copy follows; it reports back only when it moved, so this ends here.
    m_rows->setCurrentCell(current.row(), current.column());
    if (!m_ownChange)
        placeEditor(Placement::Moved);
}

void KeyValueGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    updateEditorGeometries();
}

void KeyValueGrid::updateEditorGeometries() {
    QTableView::updateEditorGeometries();
    if (m_rows && m_editor->isVisibleTo(this))
        m_editor->setGeometry(visualRect(currentIndex()));
}

// Keys -----------------------------------------------------------------------------------------

bool KeyValueGrid::handleKeyPress(QKeyEvent *event) {
    if (reportTypedCharacter(event))
        return true;
    if (!m_rows)
        return false;
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (navigationKey(key, modifiers) || rowKey(key, modifiers) || cellKey(key, modifiers))
        return true;
    // A key with Alt (Ctrl+Alt included) is a command, never a character for the cell.
    const QString text = event->text();
    return (modifiers & Qt::AltModifier) && !text.isEmpty() && text.at(0).isPrint();
}

bool KeyValueGrid::reportTypedCharacter(const QKeyEvent *event) {
    const QChar typed = typedCharacter(event);
    if (typed.isNull())
        return false;
    if (typed == QChar(1) && isBlocked()) {
        showError(equalsError());
        return true;
    }
    Q_EMIT characterTyped(typed);
    return !hasFocus();
}

// Tab and Shift+Tab, the arrows, PgUp and PgDn, Home and End: moves of the current cell.
bool KeyValueGrid::navigationKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool plain = modifiers == Qt::NoModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    const bool shiftOnly = modifiers == Qt::ShiftModifier;
    const QModelIndex current = currentIndex();
    const int row = current.row();
    const int column = current.column();
    const int lastRow = m_rows->rowCount() - 1;

    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!plain && !shiftOnly)
            return false;
        nextCell(key == Qt::Key_Backtab || shiftOnly);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (ctrl)
            moveTo(key == Qt::Key_Up ? 0 : lastRow, column);
        else if (plain || shiftOnly)
            moveTo(key == Qt::Key_Up ? row - 1 : row + 1, column);
        else
            return false;
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!plain && !shiftOnly && !ctrl)
            return false;
        moveTo(key == Qt::Key_PageUp ? row - pageRows() : row + pageRows(), column);
        return true;
    // Left, Right, Home and End move to the other cell of the row only from the edge of the
    // text (or with the whole text selected); otherwise they move the caret.
    case Qt::Key_Left:
    case Qt::Key_Home:
        if (ctrl && key == Qt::Key_Home) {
            moveTo(0, GridRows::KeyColumn);
            return true;
        }
        if (plain && column != GridRows::KeyColumn && atStart(m_editor)) {
            moveTo(row, GridRows::KeyColumn);
            return true;
        }
        return false;
    case Qt::Key_Right:
    case Qt::Key_End:
        if (ctrl && key == Qt::Key_End) {
            moveTo(lastRow, GridRows::ValueColumn);
            return true;
        }
        if (plain && column != GridRows::ValueColumn && atEnd(m_editor)) {
            moveTo(row, GridRows::ValueColumn);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Ctrl+Delete and Escape: the current row, or the typing in its cell.
bool KeyValueGrid::rowKey(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        if (m_rows->hasLines())
            m_rows->deleteRow(currentIndex().row());
        return true;
    }
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        escape();
        return true;
    }
    return false;
}

// Enter, Alt+Up and Alt+Down: the editor's text and its list of values.
bool KeyValueGrid::cellKey(int key, Qt::KeyboardModifiers modifiers) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (modifiers != Qt::AltModifier)
            return false;
        m_editor->openPickList();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter stays in the cell; it selects the whole text, or drops a whole selection.
        if (modifiers != Qt::NoModifier)
            return false;
        if (m_editor->hasSelectedText() && atStart(m_editor))
            m_editor->deselect();
        else
            m_editor->selectAll();
        return true;
    default:
        return false;
    }
}

bool KeyValueGrid::isGridKey(const QKeyEvent *event) const {
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
        return modifiers == Qt::ControlModifier;
    default:
        return false;
    }
}

bool KeyValueGrid::isHistoryKeyForTheWindow(const QKeyEvent *event) const {
    if (event->key() != Qt::Key_Z)
        return false;
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // The editor undoes and redoes the typing it holds; a read-only one holds none.
    if (modifiers == Qt::ControlModifier)
        return !m_editor->isUndoAvailable();
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return !m_editor->isRedoAvailable();
    return false;
}

// Typing ---------------------------------------------------------------------------------------

void KeyValueGrid::storeTypedText(const QString &typed) {
    if (!m_rows)
        return;
    const QString text = GridRows::mendedText(typed);
    if (text != typed) {
        const int cursor = mendedCursor(typed, m_editor->cursorPosition());
        m_editor->setText(text);
        m_editor->setCursorPosition(cursor);
    }
    const qsizetype unencodable = CodePage::firstUnencodable(text);
    if (unencodable >= 0) {
        const int cursor = m_editor->cursorPosition() - int(text.size() - m_acceptedText.size());
        m_editor->setText(m_acceptedText);
        m_editor->setCursorPosition(qMax(0, cursor));
        showError(unencodableError(text, unencodable));
        return;
    }
    m_acceptedText = text;
    m_modified = true;
    updateBlock();
    if (isBlocked()) {
        showError(equalsError());
        return;
    }
    storeEditorText(text);
}

void KeyValueGrid::storeEditorText(const QString &text) {
    const QScopedValueRollback own(m_ownChange, true);
    m_rows->setData(currentIndex(), text);
}

void KeyValueGrid::escape() {
    if (m_modified) {
        m_editor->setText(m_placedText);
        m_editor->selectAll();
        m_acceptedText = m_placedText;
        m_modified = false;
        updateBlock();
        storeEditorText(m_placedText);
        return;
    }
    const int row = currentIndex().row();
    if (m_rows->hasLines() && m_rows->isEmptyRow(row))
        m_rows->deleteRow(row);
}

// Moves ----------------------------------------------------------------------------------------

void KeyValueGrid::moveTo(int row, int column) {
    if (!m_rows)
        return;
    row = qBound(0, row, m_rows->rowCount() - 1);
    const int fromRow = currentIndex().row();
    if (row == fromRow && column == currentIndex().column())
        return;
    if (isBlocked()) {
        showError(equalsError());
        return;
    }
    {
        const QScopedValueRollback own(m_ownChange, true);
        if (row != fromRow && m_rows->hasLines() && m_rows->isEmptyRow(fromRow)) {
            m_rows->deleteRow(fromRow);
            if (row > fromRow)
                --row;
        } else if (m_modified) {
            reportCellLeft();
        }
        const QModelIndex target = m_rows->index(qBound(0, row, m_rows->rowCount() - 1), column);
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
        // The view may have stood there already, having moved off a deleted row.
        m_rows->setCurrentCell(target.row(), target.column());
    }
    placeEditor(Placement::Moved);
}

void KeyValueGrid::nextCell(bool backwards) {
    const int last = m_rows->rowCount() - 1;
    int row = currentIndex().row();
    int column = currentIndex().column();
    if (!backwards) {
        if (column == GridRows::KeyColumn) {
            column = GridRows::ValueColumn;
        } else {
            column = GridRows::KeyColumn;
            row = row < last ? row + 1 : 0;
        }
    } else {
        if (column == GridRows::ValueColumn) {
            column = GridRows::KeyColumn;
        } else {
            column = GridRows::ValueColumn;
            row = row > 0 ? row - 1 : last;
        }
    }
    moveTo(row, column);
}

void KeyValueGrid::reportCellLeft() {
    m_modified = false;
    const QModelIndex current = currentIndex();
    const int row = current.row();
    Q_EMIT OnValidate(current.column(), row, m_rows->key(row), m_rows->value(row));
}

void KeyValueGrid::focusEntering(Qt::FocusReason reason) {
    // The only widget of the grid that takes the focus is the editor, so focus it gets for a
    // control's reason comes from outside the grid. While a key shows "=" it keeps its text.
    if (!m_rows || !isControlFocusReason(reason) || isBlocked())
        return;
    placeEditor(Placement::Moved);
}

void KeyValueGrid::focusLeaving(Qt::FocusReason reason) {
    if (!m_rows || !isControlFocusReason(reason))
        return;
    QWidget *to = QApplication::focusWidget();
    if (!to || to == this || to->window() != window() || isAncestorOf(to))
        return;
    if (isBlocked()) {
        // A click that got this far is refused with the error when its press arrives.
        if (reason != Qt::MouseFocusReason)
            showError(equalsError());
        m_editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_modified)
        reportCellLeft();
}

// Changes of the lines and moves of the rows' current cell -------------------------------------

void KeyValueGrid::linesChanging() {
    const QModelIndex current = currentIndex();
    const int row = current.row();
    m_linesChange =
        LinesChange{row, current.column(),
                    row >= 0 && row < m_rows->lineCount() ? m_rows->lines().at(row) : QByteArray()};
    Q_EMIT OnStringsChanging();
}

void KeyValueGrid::linesChanged() {
    if (!m_linesChange)
        return;
    // Still within the change, the view takes the rows' current cell without placing the
    // editor twice.
    followRows();
    const LinesChange before = *std::exchange(m_linesChange, std::nullopt);
    if (m_ownChange)
        return;
    placeEditor(Placement::Refreshed, &before);
}

void KeyValueGrid::rowsCurrentCellMoved() {
    // Within a change of the lines the view follows once it is complete; a move of the grid's
    // own sets both itself.
    if (m_linesChange || m_ownChange)
        return;
    followRows(); // the view's report of the move places the editor
}

void KeyValueGrid::followRows() {
    const QModelIndex index = m_rows->index(m_rows->currentRow(), m_rows->currentColumn());
    if (index != currentIndex())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void KeyValueGrid::placeEditor(Placement placement, const LinesChange *before) {
    const QModelIndex index = currentIndex();
    const int row = index.row();
    const int column = index.column();
    bool keep = false;
    if (placement == Placement::Refreshed && before && before->row == row &&
        before->column == column) {
        const QByteArray line = row < m_rows->lineCount() ? m_rows->lines().at(row) : QByteArray();
        // Lines are shared when copied: the same buffer needs no comparing, which a long line
        // makes costly.
        keep = line.size() == before->line.size() &&
               (line.constData() == before->line.constData() || line == before->line);
    }
    const qsizetype length = m_rows->textLength(row, column);
    const bool tooLong = length > CellEditor::MaxEditLength;
    if (!keep) {
        // Setting the text also forgets the undo steps of the cell left.
        const QString text = index.data(tooLong ? Qt::DisplayRole : Qt::EditRole).toString();
        if (tooLong)
            m_editor->setTooLongText(text, length);
        else
            m_editor->setEditableText(text);
        m_editor->selectAll();
        m_placedText = text;
        m_acceptedText = text;
        m_modified = false;
    }
    m_editor->setGeometry(visualRect(index));
    m_editor->show();

    QStringList entries;
    if (column == GridRows::ValueColumn) {
        const QByteArray key = m_rows->key(row);
        QList<QByteArray> values;
        if (!key.isEmpty())
            Q_EMIT OnGetPickList(key, values);
        // A value shown read-only takes no choice either.
        for (const QByteArray &value : std::as_const(values)) {
            if (!tooLong)
                entries.append(CodePage::toUnicode(value));
        }
    }
    m_editor->setPickList(entries);
    const IconPreviewCache::Preview *picture = m_delegate->preview(index);
    m_editor->setPicture(picture ? picture->thumbnail : QIcon(),
                         picture ? picture->toolTip : QString());
    updateBlock();
}

bool KeyValueGrid::isBlocked() const {
    return m_rows && currentIndex().column() == GridRows::KeyColumn &&
           m_editor->text().contains(QLatin1Char('='));
}

void KeyValueGrid::updateBlock() {
    m_clickRefuser->setOn(isBlocked());
}

void KeyValueGrid::showError(const QString &text) {
    if (m_errorHandler)
        m_errorHandler(text);
    else
        QMessageBox::critical(this, QGuiApplication::applicationDisplayName(), text);
}

int KeyValueGrid::pageRows() const {
    const int height = qMax(1, rowHeight(0));
    return qMax(1, viewport()->height() / height);
}
