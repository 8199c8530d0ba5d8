#pragma once

#include <QIcon>
#include <QLineEdit>
#include <QString>
#include <QStringList>

class PickListPopup;
class QAction;
class QLabel;
class QMenu;
class QToolButton;

// The editor always shown on the grid's current cell: a frameless line edit without a length
// limit. When its cell offers values it shows a drop-down button (object name "dropDown") that
// opens them in a PickListPopup. A value chosen from the list, or put in by a double-click,
// replaces the text as an edit of the user's (textEdited() reports it).
//
// Every key press and release is accepted here, so none travels on to the widgets behind it.
//
// A line edit lays out its whole text on every change, so a text longer than MaxEditLength is
// not put into it: the editor shows its beginning read-only, with a note saying so. Copying
// from it (Ctrl+C or the context menu) takes the whole value, read from the current index of the
// item view the editor sits in, whenever the selection reaches the end of what is shown.
class CellEditor : public QLineEdit {
    Q_OBJECT

public:
    // The longest text offered for editing: a keystroke in it costs about 15 ms.
    static constexpr qsizetype MaxEditLength = 65536;

    explicit CellEditor(QWidget *parent = nullptr);

    // text, editable.
    void setEditableText(const QString &text);
    // shown (the beginning of a text of length characters, too long to edit) read-only, with a
    // note (object name "tooLong") giving the length.
    void setTooLongText(const QString &shown, qsizetype length);

    // The values the cell offers; with none the button is hidden.
    void setPickList(const QStringList &entries);
    const QStringList &pickList() const { return m_entries; }

    // Opens the list of values, starting at the entry equal to text(). Nothing without values.
    void openPickList();
    bool isPickListOpen() const;
    // Puts in the value after the one equal to text(), the first one after the last or when none
    // is equal. Nothing without values.
    void putNextEntry();

    // A small picture before the text, with tooltip; a null icon removes it.
    void setPicture(const QIcon &picture, const QString &toolTip);

    // The selected text as copying puts it on the clipboard (see above).
    QString copiedText() const;
    // QLineEdit's menu, whose Copy puts copiedText() on the clipboard. Hides the base class's.
    QMenu *createStandardContextMenu();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void choose(const QString &entry);
    void placeButton();
    void copyWhole() const;
    bool showsPart() const;

    QStringList m_entries;
    QToolButton *m_button;
    QLabel *m_note;
    PickListPopup *m_popup = nullptr;
    QAction *m_picture = nullptr;
};
