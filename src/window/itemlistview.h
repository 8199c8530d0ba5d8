#pragma once

#include <QListView>

#include <functional>

// The item list: one line per entry, single selection. It shows the row it was told to show
// (setShownRow, -1 for none) after every mouse and key event, whatever Qt's own handling of the
// event did to the selection and the current row, Ctrl+click included. A row the user moves to
// with the mouse or the keyboard is reported by rowPicked once the event's handling is over; it
// is shown only when whoever handles the report shows it. A drag with the button held picks
// nothing.
class ItemListView : public QListView {
    Q_OBJECT

public:
    explicit ItemListView(QWidget *parent = nullptr);

    int shownRow() const { return m_shownRow; }
    // Selects row and makes it current, or clears both for -1 or a row outside the model.
    void setShownRow(int row);

    void keyboardSearch(const QString &search) override;

    // A row the user chose through another view (find, problems, comparison): reported by
    // rowPicked as if picked in the list itself, unless it is the shown row already.
    void pickRow(int row);

    // The rows marked (in bold), such as the matches of a search; none when marked is empty.
    // marksChanged() repaints them.
    void setMarked(std::function<bool(int row)> marked);
    bool isMarked(int row) const { return m_marked && m_marked(row); }
    void marksChanged();

Q_SIGNALS:
    // The user moved to row, other than the shown row.
    void rowPicked(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    // Runs Qt's handling of one event, then shows the shown row again and reports a row picked.
    template <typename Handling> void userEvent(bool picks, Handling &&handling);
    void applyShownRow();

    std::function<bool(int row)> m_marked;
    int m_shownRow = -1;
    int m_depth = 0;      // events being handled, nested ones counted
    bool m_picks = false; // whether the outermost event may pick a row
    int m_picked = -1;
    bool m_applying = false;
};
