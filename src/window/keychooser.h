#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QString>

// The key chooser: a drop-down list without free typing. Typed letters choose the first entry
// that begins with them, without regard to case, in the closed chooser and in its open list;
// letters typed within QApplication::keyboardInputInterval() of each other extend the search,
// and a search that matches nothing changes nothing. The open list shows maxVisibleItems()
// entries at a time, with a scroll bar, whatever the style.
class KeyChooser : public QComboBox {
    Q_OBJECT

public:
    explicit KeyChooser(QWidget *parent = nullptr);

Q_SIGNALS:
    // A character typed in the chooser or its open list, once the chooser has acted on it. Enter
    // comes as code 13, also from the open list, which first chooses its highlighted entry and
    // closes.
    void characterTyped(QChar ch);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the key searches: a printable character other than a space, without Ctrl or Alt.
    static bool isSearchKey(const QKeyEvent *event);
    // The first entry that begins with the letters typed so far, -1 when none does.
    int search(const QString &typed);
    void enterInOpenList();

    QString m_typed;
    QElapsedTimer m_sinceLastLetter;
};
