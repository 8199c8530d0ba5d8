/*
 * Keeps the list's selection under the caller's control. Each user event runs Qt's handler inside
 * userEvent, which records the row Qt made current (through currentChanged) only for events that
 * pick. It then restores the shown row with applyShownRow and only afterwards emits rowPicked.
 * m_depth lets nested events share the outermost pass; m_applying stops the list's own selection
 * changes from counting as picks.
 */
#include "itemlistview.h"

#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <utility>

namespace {

// Draws the list's marked rows in bold; the text stays the model's.
class MarkingDelegate : public QStyledItemDelegate {
public:
    explicit MarkingDelegate(ItemListView &list)
        : QStyledItemDelegate(&list)
        , m_list(list) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Checked after the base options, so only the font changes for a marked row.
        if (m_list.isMarked(index.row()))
            option->font.setBold(true);
    }

private:
    ItemListView &m_list;
};

} // namespace

ItemListView::ItemListView(QWidget *parent)
    : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new MarkingDelegate(*this));
}

void ItemListView::setMarked(std::function<bool(int row)> marked) {
    m_marked = std::move(marked);
    // Repaints the whole viewport, since any row may change its mark.
    marksChanged();
}

void ItemListView::marksChanged() {
    viewport()->update();
}

void ItemListView::setShownRow(int row) {
    m_shownRow = row;
    applyShownRow();
}

void ItemListView::applyShownRow() {
    QItemSelectionModel *selection = selectionModel();
    if (!selection || !model())
        return;
    const bool was = std::exchange(m_applying, true);
    // A row outside the model is shown as nothing, the same as -1.
    if (m_shownRow < 0 || m_shownRow >= model()->rowCount(rootIndex())) {
        // The checks skip calls that would change nothing, which would still emit selection
        // signals.
        if (selection->currentIndex().isValid() || selection->hasSelection())
            selection->clear();
    } else {
        const QModelIndex index = model()->index(m_shownRow, modelColumn(), rootIndex());
        // When the current row is already right, only the selection is set again, for example
        // after a Ctrl+click deselected it.
        if (selection->currentIndex() != index)
            selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        else if (selection->selectedIndexes() != QModelIndexList{index})
            selection->select(index, QItemSelectionModel::ClearAndSelect);
    }
    // Restored rather than cleared, so a nested call does not end the outer one's guard.
    m_applying = was;
}

void ItemListView::pickRow(int row) {
    // A request for the row already shown emits nothing.
    if (row >= 0 && model() && row < model()->rowCount(rootIndex()) && row != m_shownRow)
        Q_EMIT rowPicked(row);
}

template <typename Handling> void ItemListView::userEvent(bool picks, Handling &&handling) {
    // Only the outermost event resets the state; nested events add to it.
    if (m_depth++ == 0) {
        m_picks = picks;
        m_picked = -1;
    }
    handling();
    if (--m_depth > 0)
        return;
    const int picked = std::exchange(m_picked, -1);
    applyShownRow();
    // Emitted after applyShownRow, so a handler that does not call setShownRow leaves the old row
    // shown.
    if (picked >= 0 && picked != m_shownRow)
        Q_EMIT rowPicked(picked);
}

void ItemListView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QListView::currentChanged(current, previous);
    // Whether this counts as a pick depends on the outermost event, not on a nested one.
    if (m_depth > 0 && m_picks && !m_applying)
        m_picked = current.isValid() ? current.row() : -1;
}

void ItemListView::mousePressEvent(QMouseEvent *event) {
    userEvent(true, [&] { QListView::mousePressEvent(event); });
}

void ItemListView::mouseMoveEvent(QMouseEvent *event) {
    // Qt moves a single selection along as the mouse is dragged; here only a press picks.
    if (event->buttons() != Qt::NoButton)
        return;
    userEvent(false, [&] { QListView::mouseMoveEvent(event); });
}

void ItemListView::mouseReleaseEvent(QMouseEvent *event) {
    userEvent(false, [&] { QListView::mouseReleaseEvent(event); });
}

void ItemListView::mouseDoubleClickEvent(QMouseEvent *event) {
    // A double-click picks, like a press.
    userEvent(true, [&] { QListView::mouseDoubleClickEvent(event); });
}

void ItemListView::keyPressEvent(QKeyEvent *event) {
    userEvent(true, [&] { QListView::keyPressEvent(event); });
}

void ItemListView::keyboardSearch(const QString &search) {
    // Type-ahead search picks the row it lands on.
    userEvent(true, [&] { QListView::keyboardSearch(search); });
}

void ItemListView::focusInEvent(QFocusEvent *event) {
    // Qt makes the first row current when the list gets the focus from the keyboard.
    userEvent(false, [&] { QListView::focusInEvent(event); });
}
