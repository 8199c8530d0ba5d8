#pragma once

#include "iconpreviewcache.h"

#include <QStyledItemDelegate>

// Paints the cells of a grid over GridRows: the text as the model shows it and, in the value cell
// of an ICON line that holds a PNG, a thumbnail of the picture before the text, with a tooltip
// showing the picture larger. Editing is the grid's own (CellEditor); this delegate creates none.
class KeyValueDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit KeyValueDelegate(QObject *parent = nullptr);

    // The picture of the cell at index (a value cell of a GridRows model), or null.
    const IconPreviewCache::Preview *preview(const QModelIndex &index) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    mutable IconPreviewCache m_previews;
};
