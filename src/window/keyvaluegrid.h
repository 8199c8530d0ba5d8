#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTableView>

#include <functional>

class CellEditor;
class GridRows;
class KeyValueDelegate;

// The key/value grid: the lines of a GridRows model in two columns, key and value, with an editor
// (CellEditor) always shown on the current cell, which is the model's current cell; the grid's
// focus is the editor's. Every typed change goes into its line at once. A key may not take "=":
// while the editor shows one in a key cell, the grid refuses every move and every attempt to give
// the focus to another control of its window (a key, or a press on a control that would take
// the focus), with the error; deleting the "=" or Escape ends it.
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

    bool handleKeyPress(QKeyEvent *event);
    bool isGridKey(const QKeyEvent *event) const;
    void storeTypedText(const QString &typed);
    void escape();
    // A move by the user: refused while a key shows "="; deletes the row left when it is an
    // empty row and the move goes to another row, else reports the cell left when changed.
    void moveTo(int row, int column);
    void nextCell(bool backwards);
    void reportCellLeft();
    void focusEntering(Qt::FocusReason reason);
    void focusLeaving(Qt::FocusReason reason);
    // While a key shows "=": a press on a control of the window that would take the focus is
    // refused with the error, and its release with it.
    bool refusesClick(QObject *watched, QEvent *event);

    void linesChanging();
    void linesChanged();
    void currentCellMoved();
    void syncCurrentIndex();
    void placeEditor(Placement placement);
    void storeEditorText(const QString &text);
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
    std::function<void(const QString &)> m_errorHandler;

    // The cell the editor was last placed on, with its line as it stood then or after the last
    // typed change.
    int m_editorRow = -1;
    int m_editorColumn = -1;
    QByteArray m_editorLine;
    QString m_placedText;    // the text the editor was given when placed
    QString m_acceptedText;  // the editor's text after the last edit it kept
    bool m_modified = false; // the user changed the text since the editor was placed

    bool m_typing = false;
    bool m_moving = false;
    bool m_linesChanging = false;
    bool m_syncing = false;
    bool m_filteringClicks = false;
    QPointer<QObject> m_refusedPress;
};
