/*
 * Gives the value cells of ICON lines their pictures from a cache held by the delegate. Both
 * initStyleOption, which adds the thumbnail, and helpEvent, which shows the larger tooltip, go
 * through preview.
 */
#include "keyvaluedelegate.h"

#include "gridrows.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

KeyValueDelegate::KeyValueDelegate(QObject *parent)
    : QStyledItemDelegate(parent) {
}

const IconPreviewCache::Preview *KeyValueDelegate::preview(const QModelIndex &index) const {
    const auto *rows = qobject_cast<const GridRows *>(index.model());
    // A row past lineCount has no line behind it, so it gets no picture.
    if (!rows || index.column() != GridRows::ValueColumn || index.row() >= rows->lineCount())
        return nullptr;
    // Passing the model's own line lets the cache find it by its buffer.
    return m_previews.find(rows->lines().at(index.row()));
}

QWidget *KeyValueDelegate::createEditor(QWidget *, const QStyleOptionViewItem &,
                                        const QModelIndex &) const {
    // Returning null means the view never opens an editor through this delegate.
    return nullptr;
}

bool KeyValueDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                 const QStyleOptionViewItem &option, const QModelIndex &index) {
    if (event->type() == QEvent::ToolTip) {
        if (const IconPreviewCache::Preview *picture = preview(index)) {
            // Passing the cell's rect hides the tooltip once the mouse leaves the cell.
            QToolTip::showText(event->globalPos(), picture->toolTip, view, view->visualRect(index));
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void KeyValueDelegate::initStyleOption(QStyleOptionViewItem *option,
                                       const QModelIndex &index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (const IconPreviewCache::Preview *picture = preview(index)) {
        // For example, a cell 34 pixels high gets a 32-pixel thumbnail. Without a valid rect, the
        // style's decoration height is used.
        const int side = option->rect.isValid() ? qMax(1, option->rect.height() - 2)
                                                : option->decorationSize.height();
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = picture->thumbnail;
        option->decorationSize = QSize(side, side);
    }
}
