#pragma once

#include "itemfinder.h"
#include "listobserver.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class EditingWorkflow;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The bar that finds items: a text, where to look (names, keys, values, all) and a switch for a
// regular expression. Enter or F3 asks for the next match after the current item, Shift+Enter or
// Shift+F3 for the previous one, wrapping around; the position shows as "7 of 312" in a label of
// fixed width. Escape closes it and gives the focus back. Ctrl+Z and Ctrl+Shift+Z in the field
// undo and redo its typing while it has any, and are left to the window otherwise. findNext() and
// findPrevious() repeat the last search with the bar closed too (the window gives them F3 and
// Shift+F3); with nothing to repeat they open the bar. It only reports where to go (goTo); the
// window goes there.
//
// The bar searches as one types. A search runs in slices from the event loop, so that the window
// takes input while it runs: a key typed meanwhile starts it again with the new text, and Enter or
// F3 goes where it asked once the search is through. The busy cursor shows from the start of a
// search until the window takes input again after it. Changes of the catalogue re-check only the
// entries changed; moving to another item searches nothing.
class FindBar : public QWidget, private ListObserver {
    Q_OBJECT

public:
    // currentItem tells the item the user is on (-1 for none). items must outlive the bar.
    FindBar(const ItemList &items, std::function<qsizetype()> currentItem,
            QWidget *parent = nullptr);
    ~FindBar() override;

    QLineEdit *textField() const { return m_text; }
    QComboBox *scopeChooser() const { return m_scope; }
    QCheckBox *regularExpression() const { return m_regular; }
    QLabel *position() const { return m_position; }

    // Shows the bar with its text selected and the focus in it.
    void open();
    // Hides the bar and gives the focus back to where it was before open().
    void closeBar();
    void findNext();
    void findPrevious();
    // Opens the bar on the items that hold key (code page bytes), exactly, in any case, and goes
    // to the first of them after the current item.
    void findKey(const QByteArray &key);
    // Follows the workflow's catalogue (as its observer) and list selection.
    void follow(EditingWorkflow &workflow);
    // Changes of the catalogue, told after they happened (see ItemFinder).
    void entriesChanged(qsizetype first, qsizetype last);
    void entriesInserted(qsizetype first, qsizetype count);
    void entriesRemoved(qsizetype first, qsizetype count);
    void catalogueReset();
    // Shows where the current item stands among the matches; searches nothing.
    void updatePosition();

    // Whether a search runs in slices from the event loop.
    bool isSearching() const { return m_slices.isActive(); }
    // How long a slice of a search may run (tests make it 0: each slice checks a few entries).
    void setSliceTime(std::chrono::milliseconds time) { m_sliceTime = time; }
    const ItemFinder &finder() const { return m_finder; }
    // The items the shown bar's text matches, ascending, each once; none while the bar is hidden
    // or its text is empty or no valid query. Completes a search under way.
    QList<qsizetype> matchedItems();
    // Whether item is among the matches found so far for the shown bar's text, as
    // matchedItems() without completing the search; costs a binary search.
    bool marks(qsizetype item) const;

Q_SIGNALS:
    // Go to item and put the grid's current cell on the record's line row (-1: any).
    void goTo(qsizetype item, int row);
    // What marks() answers may have changed.
    void marksChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The catalogue's reports.
    void beginAppend(qsizetype row) override { m_changeRow = row; }
    void endAppend() override { entriesInserted(m_changeRow, 1); }
    void beginInsert(qsizetype row) override { m_changeRow = row; }
    void endInsert() override { entriesInserted(m_changeRow, 1); }
    void beginRemove(qsizetype row) override { m_changeRow = row; }
    void endRemove() override { entriesRemoved(m_changeRow, 1); }
    void endClear() override { catalogueReset(); }
    void changed(qsizetype row, Part part) override;
    void beginReplace() override;
    void endReplace() override { catalogueReset(); }
    void sequenceDestroyed() override { m_observed = nullptr; }

    void queryChanged();
    void go(bool forward);
    // Goes to the next or previous match from the current item; the search is complete.
    void goNow(bool forward);
    // Searches for one slice, and goes on from the event loop unless the search is complete.
    void searchSlice();
    // Stops the slices; the finder keeps what it has found so far.
    void stopSearching();
    void showBusy();
    // Takes the busy cursor away once the window takes input again.
    void endBusy();

    ItemFinder m_finder;
    // The list observed, until it is destroyed.
    const ItemList *m_observed = nullptr;
    qsizetype m_changeRow = -1;
    std::function<qsizetype()> m_currentItem;
    QLineEdit *m_text = nullptr;
    QComboBox *m_scope = nullptr;
    QCheckBox *m_regular = nullptr;
    QLabel *m_position = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_close = nullptr;
    QPointer<QWidget> m_focusBefore;
    bool m_queryValid = true;
    QTimer m_slices;
    std::chrono::milliseconds m_sliceTime{20};
    // Where Enter or F3 asked to go (forward or not) while the search ran.
    std::optional<bool> m_pendingGo;
    bool m_busy = false;
};
