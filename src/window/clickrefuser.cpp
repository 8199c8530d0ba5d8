#include "clickrefuser.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

// Whether a mouse press on widget gives the focus to it or to one of its parents, as Qt decides.
bool takesFocusOnClick(const QWidget *widget) {
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

} // namespace

ClickRefuser::ClickRefuser(QWidget *kept)
    : QObject(kept)
    , m_kept(kept) {
}

void ClickRefuser::setOn(bool on) {
    if (on == m_on)
        return;
    m_on = on;
    if (!on) {
        for (const QPointer<QObject> &object : std::as_const(m_watched)) {
            if (object)
                object->removeEventFilter(this);
        }
        m_watched.clear();
        m_refusedPress = nullptr;
        return;
    }
    // A press the platform delivers reaches the window before the widget under it, and that
    // widget is given the focus before it sees the press: refusing it at the window keeps the
    // focus where it is. A press sent to a widget directly is refused at the widget.
    QWidget *window = m_kept->window();
    if (QWindow *handle = window->windowHandle())
        watch(handle);
    watch(window);
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (widget->window() == window && !m_kept->isAncestorOf(widget) && widget != m_kept &&
            takesFocusOnClick(widget))
            watch(widget);
    }
}

void ClickRefuser::watch(QObject *object) {
    object->installEventFilter(this);
    m_watched.append(object);
}

bool ClickRefuser::eventFilter(QObject *watched, QEvent *event) {
    if (!m_on)
        return false;
    // Accepted, so that the press does not travel on to the parents either.
    if (event->type() == QEvent::MouseButtonRelease && watched == m_refusedPress) {
        m_refusedPress = nullptr;
        event->accept();
        return true;
    }
    if (!refuses(watched, event))
        return false;
    m_refusedPress = watched;
    event->accept();
    Q_EMIT refused();
    return true;
}

bool ClickRefuser::refuses(QObject *watched, QEvent *event) const {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    QWidget *window = m_kept->window();
    QWidget *target = nullptr;
    if (watched->isWidgetType()) {
        target = static_cast<QWidget *>(watched);
    } else if (watched == window->windowHandle()) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        target = window->childAt(at);
        if (!target)
            target = window;
    }
    return target && target != m_kept && target->window() == window &&
           !m_kept->isAncestorOf(target) && takesFocusOnClick(target);
}
