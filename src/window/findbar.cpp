/*
 * A search bar that feeds its text, scope and regex switch into an ItemFinder and runs the search
 * in time slices from a zero-interval single-shot timer, reporting results through goTo and
 * marksChanged. Any edit of the query runs queryChanged, which resets the finder's query and
 * resumes slicing. Enter and F3 go through go(), which either moves at once or keeps the direction
 * in m_pendingGo until searchSlice finds the search complete. Catalogue reports reach the finder
 * through the entries* methods, and each one refreshes the position label. m_busy pairs each
 * override cursor pushed by showBusy with exactly one restore, done in endBusy or in the
 * destructor.
 */
#include "findbar.h"

#include "codepage.h"
#include "editingworkflow.h"
#include "itemlist.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Returns a flat, auto-raised tool button owned by parent, with a symbol caption, a spoken name
// and a tool tip.
QToolButton *button(QWidget *parent, const QString &text, const QString &name, const QString &tip) {
    auto *b = new QToolButton(parent);
    b->setText(text);
    // The caption is a symbol: a screen reader says the name.
    b->setAccessibleName(name);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

FindBar::FindBar(const ItemList &items, std::function<qsizetype()> currentItem, QWidget *parent)
    : QWidget(parent)
    , m_finder(items)
    , m_currentItem(std::move(currentItem)) {
    setObjectName(QStringLiteral("findBar"));
    // Two rows, so that the bar fits the narrow panel of the item list.
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    auto *top = new QHBoxLayout;
    auto *bottom = new QHBoxLayout;
    rows->addLayout(top);
    rows->addLayout(bottom);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("findText"));
    m_text->setPlaceholderText(tr("Find item"));
    m_text->setClearButtonEnabled(true);
    // The clear button exists as a child QToolButton only once setClearButtonEnabled has made it,
    // so it is named here, after that call.
    for (QToolButton *clear : m_text->findChildren<QToolButton *>())
        clear->setAccessibleName(tr("Clear"));
    // The filter takes Enter and the undo and redo keys from the field (see eventFilter).
    m_text->installEventFilter(this);
    m_text->setAccessibleName(tr("Find item"));
    m_close = button(this, QStringLiteral("\u00d7"), tr("Close"), tr("Close (Escape)"));
    top->addWidget(m_text, 1);
    top->addWidget(m_close);

    m_scope = new QComboBox(this);
    m_scope->setObjectName(QStringLiteral("findScope"));
    m_scope->setAccessibleName(tr("Find in"));
    m_scope->view()->setAccessibleName(tr("Places to find in"));
    // Each entry carries its ItemFinder::Scope as int data. queryChanged reads it back, and
    // findKey looks up the Keys entry by it.
    m_scope->addItem(tr("All"), int(ItemFinder::Scope::All));
    m_scope->addItem(tr("Names"), int(ItemFinder::Scope::Names));
    m_scope->addItem(tr("Keys"), int(ItemFinder::Scope::Keys));
    m_scope->addItem(tr("Values"), int(ItemFinder::Scope::Values));
    m_regular = new QCheckBox(tr("Regex"), this);
    m_regular->setObjectName(QStringLiteral("findRegex"));
    m_regular->setToolTip(tr("Regular expression"));
    m_previous = button(this, QStringLiteral("\u25b2"), tr("Previous"), tr("Previous (Shift+F3)"));
    m_next = button(this, QStringLiteral("\u25bc"), tr("Next"), tr("Next (F3)"));
    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("findPosition"));
    // As wide as its widest text, whatever it says now, so that the panel keeps its width.
    const QFontMetrics metrics = m_position->fontMetrics();
    // The widest number the label is sized for: seven digits with the locale's group separators.
    const QString widest = QLocale().toString(9999999);
    int width = 0;
    for (const QString &text : {tr("%1 of %2").arg(widest, widest), tr("%1 matches").arg(widest),
                                tr("Not a valid expression"), tr("Not in the code page"),
                                tr("No match"), tr("Searching\u2026")})
        width = std::max(width, metrics.horizontalAdvance(text));
    // Adds the label's margin on both sides plus two pixels of slack.
    m_position->setFixedWidth(width + 2 * m_position->margin() + 2);
    bottom->addWidget(m_scope);
    bottom->addWidget(m_regular);
    bottom->addWidget(m_previous);
    bottom->addWidget(m_next);
    bottom->addWidget(m_position);
    bottom->addStretch(1);

    // All three controls lead to queryChanged, so any change rebuilds the query and restarts the
    // search.
    connect(m_text, &QLineEdit::textChanged, this, &FindBar::queryChanged);
    connect(m_scope, &QComboBox::currentIndexChanged, this, &FindBar::queryChanged);
    connect(m_regular, &QCheckBox::toggled, this, &FindBar::queryChanged);
    connect(m_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_close, &QToolButton::clicked, this, &FindBar::closeBar);

    // Single-shot with no delay: each slice that does not finish starts the timer again, so the
    // event loop runs between slices.
    m_slices.setSingleShot(true);
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &FindBar::searchSlice);

    // Escape anywhere in the bar; F3 is the window's, as it works with the bar closed too.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &FindBar::closeBar);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
}

// Removes itself as an observer only while the list is alive, since sequenceDestroyed clears
// m_observed. It restores a cursor it still holds, because the deferred restore from endBusy
// cannot run once the bar is gone.
FindBar::~FindBar() {
    if (m_observed)
        m_observed->removeObserver(this);
    if (m_busy)
        QApplication::restoreOverrideCursor();
}

// Registers the bar as the observer of the workflow's list and refreshes the position each time
// the list selection changes.
void FindBar::follow(EditingWorkflow &workflow) {
    m_observed = &workflow.items();
    m_observed->addObserver(this);
    connect(&workflow, &EditingWorkflow::listSelectionChanged, this, &FindBar::updatePosition);
}

// A change in one entry reaches the finder as a one-row range; which part changed plays no role.
void FindBar::changed(qsizetype row, Part part) {
    Q_UNUSED(part);
    entriesChanged(row, row);
}

void FindBar::beginReplace() {
    // Nothing of the list is known until it is whole again.
    m_slices.stop();
}

void FindBar::open() {
    QWidget *focus = QApplication::focusWidget();
    // The focus is remembered only when the bar was hidden or the focus lies outside it, so
    // calling open() again from inside the bar keeps the original target.
    if (!isVisible() || (focus && !isAncestorOf(focus)))
        m_focusBefore = focus;
    show();
    // marks() answers false while the bar is hidden, so showing it changes the marks.
    Q_EMIT marksChanged();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
    // A search left off when the bar closed, or not begun since the catalogue changed, goes on.
    if (m_queryValid && !m_finder.isComplete() && !isSearching())
        searchSlice();
}

void FindBar::findKey(const QByteArray &key) {
    // Blocks the scope and regex signals so that they do not each run queryChanged on a half-set
    // query. The text change runs it with all three settings in place. For example, key "ab.c"
    // becomes the expression ^ab\.c$ in the Keys scope.
    const QSignalBlocker scope(m_scope);
    const QSignalBlocker regular(m_regular);
    m_scope->setCurrentIndex(m_scope->findData(int(ItemFinder::Scope::Keys)));
    m_regular->setChecked(true);
    m_text->setText(u'^' + QRegularExpression::escape(CodePage::toUnicode(key)) + u'$');
    open();
    // Goes at once if the search finished within open's slice; otherwise the direction waits in
    // m_pendingGo.
    findNext();
}

void FindBar::closeBar() {
    hide();
    Q_EMIT marksChanged();
    // A search still running stops (F3 takes it up where it stopped), and goes nowhere.
    m_pendingGo.reset();
    stopSearching();
    if (m_focusBefore)
        m_focusBefore->setFocus(Qt::OtherFocusReason);
}

bool FindBar::eventFilter(QObject *watched, QEvent *event) {
    // Ignoring the override and returning true stops the field from claiming the key, so the
    // window's shortcut fires instead.
    if (watched == m_text && event->type() == QEvent::ShortcutOverride) {
        // Ctrl+Z and Ctrl+Shift+Z are the field's while it has typing to undo or redo, and the
        // window's (the catalogue's history) otherwise.
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keeps only Ctrl, Shift and Alt, so keypad or meta flags do not block the match.
        const Qt::KeyboardModifiers modifiers =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (key->key() == Qt::Key_Z &&
            ((modifiers == Qt::ControlModifier && !m_text->isUndoAvailable()) ||
             (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) &&
              !m_text->isRedoAvailable()))) {
            event->ignore();
            return true;
        }
    }
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Shift+Enter searches backward and plain Enter forward. The event is consumed so the
            // field does not handle it too.
            go(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::queryChanged() {
    // setQuery answers false for an invalid expression or, without regex, for text that cannot be
    // written in the code page. The label tells the two apart by the regex switch.
    m_queryValid = m_finder.setQuery(
        m_text->text(), ItemFinder::Scope(m_scope->currentData().toInt()), m_regular->isChecked());
    if (!m_queryValid) {
        stopSearching();
        Q_EMIT marksChanged();
        m_position->setText(m_regular->isChecked() ? tr("Not a valid expression")
                                                   : tr("Not in the code page"));
        return;
    }
    // A search still running for the text before goes on with this one.
    searchSlice();
}

void FindBar::entriesChanged(qsizetype first, qsizetype last) {
    // The finder is adjusted first, so updatePosition counts the matches as they are after the
    // change.
    m_finder.entriesChanged(first, last);
    updatePosition();
}

void FindBar::entriesInserted(qsizetype first, qsizetype count) {
    m_finder.entriesInserted(first, count);
    updatePosition();
}

void FindBar::entriesRemoved(qsizetype first, qsizetype count) {
    m_finder.entriesRemoved(first, count);
    updatePosition();
}

void FindBar::catalogueReset() {
    // The finder forgets all its matches. The query stays, which is why searchSlice can start over
    // at once.
    m_finder.reset();
    // Whatever Enter or F3 asked for was meant for the catalogue before.
    m_pendingGo.reset();
    // Searched again at once only while the bar shows; else when F3 asks.
    if (isVisible() && m_queryValid) {
        searchSlice();
    } else {
        stopSearching();
        updatePosition();
    }
}

void FindBar::updatePosition() {
    // Emitted in every case, before the label is chosen.
    Q_EMIT marksChanged();
    if (!m_queryValid || m_text->text().isEmpty()) {
        m_position->clear();
        return;
    }
    if (!m_finder.isComplete()) {
        m_position->setText(isSearching() ? tr("Searching\u2026") : QString());
        return;
    }
    // Counts matches, not items. When one item matches on several rows, the total is larger than
    // the number of items marked.
    const qsizetype total = m_finder.matches().size();
    const qsizetype at = m_finder.positionOf(m_currentItem());
    // Example: with 312 matches and the current item at position 6 among them, the label reads "7
    // of 312". When the current item matches nothing, it reads "312 matches".
    if (total == 0)
        m_position->setText(tr("No match"));
    else if (at >= 0)
        m_position->setText(tr("%1 of %2").arg(at + 1).arg(total));
    else
        m_position->setText(total == 1 ? tr("1 match") : tr("%1 matches").arg(total));
}

QList<qsizetype> FindBar::matchedItems() {
    if (isHidden() || !m_queryValid || m_text->text().isEmpty())
        return {};
    QList<qsizetype> items;
    // Matches of one item lie next to each other, so skipping a repeat of the last item appended
    // gives each item once; for example, matches of items 3, 3 and 5 give 3 and 5.
    for (const ItemFinder::Match &match : m_finder.matches()) {
        if (items.isEmpty() || items.last() != match.item)
            items.append(match.item);
    }
    if (isSearching())
        searchSlice(); // through at once: the finder is complete
    return items;
}

bool FindBar::marks(qsizetype item) const {
    if (isHidden() || !m_queryValid || m_text->text().isEmpty())
        return false;
    const QList<ItemFinder::Match> &found = m_finder.found();
    // lower_bound finds the first match at or after item in found(), which is ordered by item; a
    // hit is an equal item there.
    const auto at = std::lower_bound(
        found.cbegin(), found.cend(), item,
        [](const ItemFinder::Match &match, qsizetype wanted) { return match.item < wanted; });
    return at != found.cend() && at->item == item;
}

void FindBar::findNext() {
    go(true);
}

void FindBar::findPrevious() {
    go(false);
}

void FindBar::searchSlice() {
    if (!m_finder.isComplete()) {
        showBusy();
        // searchUntil answers false when the deadline came before the finder was done. The timer
        // is then started again, and the label shows "Searching…".
        if (!m_finder.searchUntil(QDeadlineTimer(m_sliceTime))) {
            m_slices.start();
            updatePosition();
            return;
        }
    }
    // The search is complete: slicing and the busy cursor stop, and a waiting Enter or F3 is
    // carried out.
    stopSearching();
    if (m_pendingGo) {
        const bool forward = *m_pendingGo;
        // Cleared before goNow, so the move is made once.
        m_pendingGo.reset();
        goNow(forward);
    } else {
        updatePosition();
    }
}

void FindBar::stopSearching() {
    m_slices.stop();
    endBusy();
}

void FindBar::showBusy() {
    // The cursor is pushed at most once, because each setOverrideCursor needs its own restore.
    if (m_busy)
        return;
    m_busy = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void FindBar::endBusy() {
    if (!m_busy)
        return;
    // Once the window has gone where the search leads and takes input again.
    QTimer::singleShot(0, this, [this] {
        if (m_busy && !isSearching()) {
            m_busy = false;
            QApplication::restoreOverrideCursor();
        }
    });
}

void FindBar::go(bool forward) {
    // An empty field opens the bar and an invalid query does nothing. A complete finder moves now;
    // otherwise the direction waits, and a later press replaces an earlier one.
    if (m_text->text().isEmpty()) {
        // Nothing to repeat yet.
        open();
        return;
    }
    if (!m_queryValid)
        return;
    if (m_finder.isComplete()) {
        goNow(forward);
        return;
    }
    // Goes once the search is through (at once, when it is through within a slice).
    m_pendingGo = forward;
    // Starts slicing when nothing runs, for example after closeBar stopped a search. A running
    // search picks up m_pendingGo when it ends.
    if (!isSearching())
        searchSlice();
}

void FindBar::goNow(bool forward) {
    const qsizetype from = m_currentItem();
    // next and previous give an index into matches(), or none when there is no match to go to.
    const std::optional<qsizetype> at = forward ? m_finder.next(from) : m_finder.previous(from);
    if (at) {
        const ItemFinder::Match match = m_finder.matches().at(*at);
        Q_EMIT goTo(match.item, match.row);
    }
    // The label is refreshed even when there is nowhere to go.
    updatePosition();
}
