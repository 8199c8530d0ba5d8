/*
 * A QLayout that owns its items and places them in rows at their size hints, starting a new row
 * when an item would pass the right edge. doLayout serves both setGeometry, which places the
 * items, and heightForWidth, which only measures them.
 */
#include "flowlayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent)
    : QLayout(parent) {
    // No margins and no spacing unless the caller sets them.
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

FlowLayout::~FlowLayout() {
    // takeAt shortens the list, so taking index 0 until it gives null deletes every item.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) {
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index) {
    // An index out of range gives null.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const {
    // As wide and as tall as the largest item alone, since a row may hold a single item.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One row of everything.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        // Spacing is added after each item, the last one included.
        width += item->sizeHint().width() + spacing();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int FlowLayout::doLayout(const QRect &rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        // Empty items, such as hidden widgets, take no space.
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // Wraps only when the row already holds an item, so an item wider than the area gets a row
        // of its own. right()+1 is the first pixel past the area. Example: an area at x 0 with
        // width 100 and items 60 and 50 wide with no spacing; the second would end at 110, past
        // 100, so it starts row two.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + spacing();
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing();
        rowHeight = std::max(rowHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    // The height counts from rect's top. It runs to the last row's bottom and adds the bottom
    // margin, because the top margin is already in y.
    return y + rowHeight - rect.y() + m.bottom();
}
