/*
 * A drop-down list shown as a popup window under an anchor widget, at most VisibleEntries rows
 * high, and moved above the anchor when it would run past the screen's available bottom. Each
 * popup call clears and refills the list, so one instance serves repeated openings. A click, Enter
 * or Return hides the list and emits chosen with the item's text; Escape, F4, Tab, Backtab and
 * Alt+Up or Alt+Down only hide it.
 */
#include "picklistpopup.h"

#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>

PickListPopup::PickListPopup(QWidget *parent)
    : QListWidget(parent) {
    setWindowFlags(Qt::Popup);
    setObjectName(QStringLiteral("pickList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QListWidget::itemClicked, this, &PickListPopup::choose);
}

void PickListPopup::popup(QWidget *anchor, const QStringList &entries, const QString &current) {
    clear();
    addItems(entries);
    const int shown = qMin(int(VisibleEntries), count());
    const int frame = 2 * frameWidth();
    // Row 0's height stands for every row, as uniform item sizes are set; an empty list gives
    // shown 0, so the height is just the frame.
    const int height = shown * sizeHintForRow(0) + frame;
    int width = qMax(anchor->width(), sizeHintForColumn(0) + frame);
    // A list longer than VisibleEntries scrolls, so it is widened by the vertical bar's width to
    // keep the text uncovered.
    if (count() > VisibleEntries)
        width += verticalScrollBar()->sizeHint().width();

    QPoint topLeft = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen *screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        // With available bottom 1079, top 1000 and height 120, 1120 > 1080, so the list goes
        // above: the anchor's top minus its height.
        if (topLeft.y() + height > available.bottom() + 1)
            topLeft.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height);
    }
    setGeometry(QRect(topLeft, QSize(width, height)));
    show();

    // With current not among the entries, no row is current and the list starts at its top.
    const int at = int(entries.indexOf(current));
    if (at >= 0) {
        setCurrentRow(at);
        scrollToItem(item(at), QAbstractItemView::PositionAtTop);
    } else {
        setCurrentItem(nullptr);
        scrollToTop();
    }
    // Focus goes to the list so its keys reach keyPressEvent.
    setFocus(Qt::PopupFocusReason);
}

void PickListPopup::keyPressEvent(QKeyEvent *event) {
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose(currentItem());
        return;
    case Qt::Key_Escape:
    case Qt::Key_F4:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        hide();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (alt) {
            hide();
            return;
        }
        break;
    default:
        break;
    }
    QListWidget::keyPressEvent(event);
}

void PickListPopup::choose(QListWidgetItem *item) {
    // Enter with no current item gives a null item: the list just hides and emits nothing.
    const QString entry = item ? item->text() : QString();
    hide();
    if (item)
        Q_EMIT chosen(entry);
}
