#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTableView>

#include <functional>
#include <optional>

class CellEditor;
class ClickRefuser;
class GridRows;
class KeyValueDelegate;

// The key/value grid: the lines of a GridRows model in two columns, key and value, with an editor
// (CellEditor) always shown on the current cell; the grid's focus is the editor's. Every typed
// change goes into its line at once. A key may not take "=": while the editor shows one in a key
// cell, the grid refuses every move and every attempt to give the focus to another control of its
// window (a key, or a press on a control that would take the focus), with the error; deleting the
// "=" or Escape ends it. A key with Alt never types into a cell; Ctrl+Z and Ctrl+Shift+Z are the
// editor's only while it has typing to undo or redo, and the window's otherwise.
//
// The current cell lives in the view's selection model (currentIndex()). The rows keep a copy for
// the workflow: a move of either is followed by the other, except while the lines change, when
// the rows decide where the current cell goes (it stays on its line) and the view follows once
// the change is complete.
//
// The editor is placed on a cell, taking its stored text, when the current cell moves, when the
// focus comes back from another control, and after every change of the lines not made by typing.
// A change that leaves the current cell's line as it was keeps the editor's text, the text Escape
// goes back to, and whether the user changed it.
class KeyValueGrid : public QTableView {
    Q_OBJECT

public:
    explicit KeyValueGrid(QWidget *parent = nullptr);
    ~KeyValueGrid() override;

    // The lines shown and edited; not owned.
    void setRows(GridRows *rows);
    GridRows *rows() const;
    // Shows the grid's errors: the "=" in a key, a character the code page cannot hold. Without
    // one they go to a message box.
    void setErrorHandler(std::function<void(const QString &text)> handler);

    CellEditor *cellEditor() const { return m_editor; }

Q_SIGNALS:
    // Before every change of the lines.
    void OnStringsChanging();
    // The user leaves a cell whose text they changed since the editor was placed on it: by moving
    // the current cell, or by giving the focus to another control of the window. column: 0 key,
    // 1 value; row: the line's index; key and value as stored. Not when the row left is an empty
    // row that the move deletes.
    void OnValidate(int column, int row, const QByteArray &key, const QByteArray &value);
    // Emitted synchronously, values empty, whenever the editor is placed on a value cell whose
    // line has a key; entries left in values are offered in a drop-down list.
    void OnGetPickList(const QByteArray &key, QList<QByteArray> &values);
    // Every key press with text, before the grid acts on it; Ctrl with a letter gives codes 1 to
    // 26 (Ctrl+A: 1). When the focus has left the grid afterwards, the grid does nothing more
    // with the key. While a key cell shows "=", Ctrl+A shows the error instead and is not
    // reported.
    void characterTyped(QChar ch);
    // Every key release; auto-repeat gives none.
    void keyReleased(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateEditorGeometries() override;
    void changeEvent(QEvent *event) override;

private:
    enum class Placement { Moved, Refreshed };
    // The current cell and its line as they stood when a change of the lines began.
    struct LinesChange {
        int row;
        int column;
        QByteArray line;
    };

    // Key handling, one key group each; true when the key was the grid's.
    bool handleKeyPress(QKeyEvent *event);
    // Reports the character a key types; true when the key ends there.
    bool reportTypedCharacter(const QKeyEvent *event);
    bool navigationKey(int key, Qt::KeyboardModifiers modifiers);
    bool rowKey(int key, Qt::KeyboardModifiers modifiers);
    bool cellKey(int key, Qt::KeyboardModifiers modifiers);
    // The keys the grid takes before any shortcut of the window.
    bool isGridKey(const QKeyEvent *event) const;
    // Ctrl+Z or Ctrl+Shift+Z while the editor has no typing of its own to undo or redo: the
    // window's history takes them.
    bool isHistoryKeyForTheWindow(const QKeyEvent *event) const;

    void storeTypedText(const QString &typed);
    void storeEditorText(const QString &text);
    void escape();
    // A move by the user: refused while a key shows "="; deletes the row left when it is an
    // empty row and the move goes to another row, else reports the cell left when changed.
    void moveTo(int row, int column);
    void nextCell(bool backwards);
    void reportCellLeft();
    void focusEntering(Qt::FocusReason reason);
    void focusLeaving(Qt::FocusReason reason);

    void linesChanging();
    void linesChanged();
    void rowsCurrentCellMoved();
    // Makes the rows' current cell the view's.
    void followRows();
    void placeEditor(Placement placement, const LinesChange *before = nullptr);
    bool isBlocked() const;
    void updateBlock();
    void showError(const QString &text);
    int pageRows() const;
    // Rows as high as the font needs, and no higher.
    void fitRowHeight();

    QPointer<GridRows> m_rows;
    QList<QMetaObject::Connection> m_connections;
    KeyValueDelegate *m_delegate;
    CellEditor *m_editor;
    ClickRefuser *m_clickRefuser;
    std::function<void(const QString &)> m_errorHandler;

    QString m_placedText;    // the text the editor was given when placed
    QString m_acceptedText;  // the editor's text after the last edit it kept
    bool m_modified = false; // the user changed the text since the editor was placed

    // Set between the rows' reports before and after a change of the lines: the view's own moves
    // of its current index (it moves off removed rows) are not the rows' to follow.
    std::optional<LinesChange> m_linesChange;
    // The grid is itself changing the lines or the current cell (typing, a move by the user) and
    // places the editor when done.
    bool m_ownChange = false;
};
