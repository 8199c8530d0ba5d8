#pragma once

#include "itemfinder.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The bar that finds items: a text, where to look (names, keys, values, all) and a switch for a
// regular expression. Enter or F3 asks for the next match after the current item, Shift+Enter or
// Shift+F3 for the previous one, wrapping around; the position shows as "7 of 312" in a label of
// fixed width. Escape closes it and gives the focus back. findNext() and findPrevious() repeat the
// last search with the bar closed too (the window gives them F3 and Shift+F3); with nothing to
// repeat they open the bar. A search shows the busy cursor while it runs. It only reports where
// to go (goTo); the window goes there.
class FindBar : public QWidget {
    Q_OBJECT

public:
    // currentItem tells the item the user is on (-1 for none). items must outlive the bar.
    FindBar(const ItemList &items, std::function<qsizetype()> currentItem,
            QWidget *parent = nullptr);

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
    // The catalogue changed: the matches are worked out again.
    void invalidate();
    // Shows where the current item stands among the matches.
    void updatePosition();

Q_SIGNALS:
    // Go to item and put the grid's current cell on the record's line row (-1: any).
    void goTo(qsizetype item, int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void queryChanged();
    void go(bool forward);
    // Works out the matches of the query unless that is done.
    void search();

    ItemFinder m_finder;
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
    // Searching as one types only while a search takes little time.
    bool m_searchAsTyped = true;
    bool m_searched = false;
};
