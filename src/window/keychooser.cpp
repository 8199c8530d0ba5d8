/*
 * Turns key presses into a prefix search over the entries. In the closed chooser keyPressEvent
 * makes the match current and emits activated at once. In the open list eventFilter only moves the
 * highlight, and Enter chooses it through enterInOpenList. Both paths share m_typed and its timer,
 * and each key they handle ends with characterTyped.
 */
#include "keychooser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

KeyChooser::KeyChooser(QWidget *parent)
    : QComboBox(parent) {
    setEditable(false);
    // Without it some styles (Fusion among them) open the list over the chooser with every
    // entry and ignore maxVisibleItems.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    view()->installEventFilter(this);
}

bool KeyChooser::isSearchKey(const QKeyEvent *event) {
    // Meta is excluded too.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    // A space is not a search key, so it reaches QComboBox's own handling.
    return !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace();
}

int KeyChooser::search(const QString &typed) {
    const int interval = QApplication::keyboardInputInterval();
    // Before the first letter the timer is invalid. Example: "b" then "r" within the interval
    // search for "br"; after a longer pause, "r" starts a new search.
    if (!m_sinceLastLetter.isValid() || m_sinceLastLetter.elapsed() > interval)
        m_typed.clear();
    m_sinceLastLetter.start();
    m_typed += typed;
    for (int row = 0; row < count(); ++row) {
        if (itemText(row).startsWith(m_typed, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

void KeyChooser::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Q_EMIT characterTyped(QChar(13));
        return;
    }
    if (!isSearchKey(event)) {
        QComboBox::keyPressEvent(event);
        return;
    }
    event->accept();
    // Choosing the row already current emits no activated.
    if (const int row = search(event->text()); row >= 0 && row != currentIndex()) {
        setCurrentIndex(row);
        Q_EMIT activated(row);
    }
    // Reported even when nothing matched.
    Q_EMIT characterTyped(event->text().at(0));
}

bool KeyChooser::eventFilter(QObject *watched, QEvent *event) {
    // Events of other objects, and all but key presses, keep the base handling.
    if (watched != view() || event->type() != QEvent::KeyPress)
        return QComboBox::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        enterInOpenList();
        // Consumed, so the list view does not act on Enter itself.
        return true;
    }
    if (!isSearchKey(key))
        return QComboBox::eventFilter(watched, event);
    // The open list moves its highlight; the entry is chosen with Enter or a click.
    if (const int row = search(key->text()); row >= 0)
        view()->setCurrentIndex(model()->index(row, modelColumn(), rootModelIndex()));
    Q_EMIT characterTyped(key->text().at(0));
    return true;
}

void KeyChooser::enterInOpenList() {
    // The highlighted row is read before the popup closes.
    const int row = view()->currentIndex().row();
    hidePopup();
    if (row >= 0 && row != currentIndex()) {
        setCurrentIndex(row);
        Q_EMIT activated(row);
    }
    Q_EMIT characterTyped(QChar(13));
}
