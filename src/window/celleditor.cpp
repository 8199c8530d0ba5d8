/*
 * Wraps a line edit with a drop-down button and a read-only note at its right edge; placeButton
 * keeps the text margins clear of both. Pick-list entries reach the text through choose, so each
 * pick is an undoable edit. When a value is too long only part of it is shown, and copying then
 * takes the rest from the enclosing item view's current index.
 */
#include "celleditor.h"

#include "picklistpopup.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include <limits>

CellEditor::CellEditor(QWidget *parent)
    : QLineEdit(parent)
    , m_button(new QToolButton(this))
    , m_note(new QLabel(this)) {
    // Lifts QLineEdit's default length limit, so long values within MaxEditLength are not cut.
    setMaxLength(std::numeric_limits<int>::max());
    setFrame(false);
    m_button->setObjectName(QStringLiteral("dropDown"));
    m_button->setArrowType(Qt::DownArrow);
    // Clicking the button leaves the focus in the editor.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->hide();
    connect(m_button, &QToolButton::clicked, this, &CellEditor::openPickList);
    m_note->setObjectName(QStringLiteral("tooLong"));
    m_note->setForegroundRole(QPalette::PlaceholderText);
    m_note->hide();
}

void CellEditor::setEditableText(const QString &text) {
    setReadOnly(false);
    // The note's width counts in the text margin, so the margin is recomputed once the note is
    // gone.
    if (!m_note->isHidden()) {
        m_note->hide();
        placeButton();
    }
    setText(text);
}

void CellEditor::setTooLongText(const QString &shown, qsizetype length) {
    setReadOnly(true);
    m_note->setText(tr("read-only: %L1 characters, too long to edit here").arg(length));
    m_note->show();
    placeButton();
    setText(shown);
}

void CellEditor::setPickList(const QStringList &entries) {
    // With the same entries, the button and layout are left as they are.
    if (entries == m_entries)
        return;
    m_entries = entries;
    m_button->setVisible(!m_entries.isEmpty());
    placeButton();
}

void CellEditor::openPickList() {
    if (m_entries.isEmpty())
        return;
    // The popup is made on first use and reused after that.
    if (!m_popup) {
        m_popup = new PickListPopup(this);
        connect(m_popup, &PickListPopup::chosen, this, &CellEditor::choose);
    }
    m_popup->popup(this, m_entries, text());
}

bool CellEditor::isPickListOpen() const {
    return m_popup && m_popup->isVisible();
}

void CellEditor::putNextEntry() {
    if (m_entries.isEmpty())
        return;
    // indexOf gives -1 when no entry equals the text, so the first entry comes next; with three
    // entries, index 2 wraps to (2+1)%3 = 0.
    const qsizetype at = m_entries.indexOf(text());
    choose(m_entries.at((at + 1) % m_entries.size()));
}

void CellEditor::setPicture(const QIcon &picture, const QString &toolTip) {
    if (m_picture) {
        removeAction(m_picture);
        delete m_picture;
        m_picture = nullptr;
    }
    if (!picture.isNull())
        m_picture = addAction(picture, QLineEdit::LeadingPosition);
    setToolTip(toolTip);
}

QString CellEditor::copiedText() const {
    if (!hasSelectedText() || !showsPart())
        return selectedText();
    const int start = selectionStart();
    // A selection that ends before the end of the shown text lies wholly within the value's
    // beginning.
    if (start + selectedText().size() < text().size())
        return selectedText();
    // The shown part ends in an ellipsis after the beginning of the value.
    for (const QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (const auto *view = qobject_cast<const QAbstractItemView *>(up)) {
            const QString whole = view->currentIndex().data(Qt::EditRole).toString();
            // The shown text without its last character, the ellipsis, must begin the view's
            // value; selecting from 3 to the end of "abcdef…" then copies the whole value from
            // position 3.
            if (whole.startsWith(QStringView(text()).chopped(1)))
                return whole.mid(start);
            break;
        }
    }
    return selectedText();
}

QMenu *CellEditor::createStandardContextMenu() {
    QMenu *menu = QLineEdit::createStandardContextMenu();
    if (!showsPart())
        return menu;
    for (QAction *action : menu->actions()) {
        // The copy entry is found by its object name or its translated text, then rewired to
        // copyWhole.
        if (action->objectName() == QLatin1String("edit-copy") ||
            action->text().startsWith(QLineEdit::tr("&Copy"))) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &CellEditor::copyWhole);
        }
    }
    return menu;
}

void CellEditor::contextMenuEvent(QContextMenuEvent *event) {
    QMenu *menu = createStandardContextMenu();
    // The menu deletes itself when it is closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CellEditor::copyWhole() const {
    const QString copied = copiedText();
    if (!copied.isEmpty())
        QGuiApplication::clipboard()->setText(copied);
}

bool CellEditor::showsPart() const {
    return isReadOnly() && !m_note->isHidden();
}

void CellEditor::keyPressEvent(QKeyEvent *event) {
    if (event == QKeySequence::Copy && showsPart()) {
        copyWhole();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    event->accept();
}

void CellEditor::keyReleaseEvent(QKeyEvent *event) {
    QLineEdit::keyReleaseEvent(event);
    event->accept();
}

void CellEditor::mouseDoubleClickEvent(QMouseEvent *event) {
    // Without entries a double-click selects a word as usual; with entries it puts in the next
    // entry.
    if (m_entries.isEmpty()) {
        QLineEdit::mouseDoubleClickEvent(event);
        return;
    }
    putNextEntry();
    event->accept();
}

void CellEditor::resizeEvent(QResizeEvent *event) {
    QLineEdit::resizeEvent(event);
    placeButton();
}

void CellEditor::choose(const QString &entry) {
    // Replacing the selection through insert() makes the choice an edit, undoable like typing.
    selectAll();
    insert(entry);
    selectAll();
}

void CellEditor::placeButton() {
    const int side = height();
    m_button->setGeometry(width() - side, 0, side, side);
    int margin = m_button->isVisibleTo(this) ? side : 0;
    if (m_note->isVisibleTo(this)) {
        // For a 200 by 20 editor with a visible button and a note hinting 60 wide, noteWidth is
        // 64, margin is 84 and the note sits at x 116; the note is capped at half the width.
        const int noteWidth = qMin(m_note->sizeHint().width() + 4, width() / 2);
        margin += noteWidth;
        m_note->setGeometry(width() - margin, 0, noteWidth, side);
    }
    setTextMargins(0, 0, margin, 0);
}
