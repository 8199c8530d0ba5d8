/*
 * A child widget laid over one pane at a time. An event filter on that pane keeps it the pane's
 * size and above the pane's children, and it paints four highlight-coloured bars kWidth pixels
 * wide along its inside edges.
 */
#include "focusframe.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

FocusFrame::FocusFrame(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("focusFrame"));
    // Mouse events pass to the pane below, and no background is painted, so only the border covers
    // the pane.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusFrame::frame(QWidget *pane) {
    // Framing the same pane again does nothing. Moving on first removes the filter from the old
    // pane.
    if (pane == m_pane)
        return;
    if (m_pane)
        m_pane->removeEventFilter(this);
    m_pane = pane;
    if (!pane) {
        hide();
        return;
    }
    // As a child of pane the frame moves and clips with it. setParent hides a widget, hence the
    // show() below.
    setParent(pane);
    pane->installEventFilter(this);
    setGeometry(pane->rect());
    raise();
    show();
}

bool FocusFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_pane) {
        if (event->type() == QEvent::Resize)
            setGeometry(m_pane->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise(); // above a viewport or an editor added later
    }
    return QWidget::eventFilter(watched, event);
}

void FocusFrame::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QColor colour = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), kWidth), colour);
    // bottom() is height−1, so this bar's last pixel row is the widget's last row; the same holds
    // for right() below.
    painter.fillRect(QRect(r.left(), r.bottom() - kWidth + 1, r.width(), kWidth), colour);
    painter.fillRect(QRect(r.left(), r.top(), kWidth, r.height()), colour);
    painter.fillRect(QRect(r.right() - kWidth + 1, r.top(), kWidth, r.height()), colour);
}
