#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>

// The open list of the values a cell offers: a popup window below its anchor, showing up to eight
// entries at a time. Enter or a click on an entry chooses it; Escape, F4, Alt+Up and Alt+Down,
// Tab or a click elsewhere close it without a choice.
class PickListPopup : public QListWidget {
    Q_OBJECT

public:
    static constexpr int VisibleEntries = 8;

    explicit PickListPopup(QWidget *parent = nullptr);

    // Shows entries below anchor (above it when the screen has no room below), at least as wide
    // as anchor. The entry equal to current is chosen and shown at the top; with none equal,
    // nothing is chosen and the list starts at its first entry.
    void popup(QWidget *anchor, const QStringList &entries, const QString &current);

Q_SIGNALS:
    // Emitted after the popup has closed.
    void chosen(const QString &entry);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(QListWidgetItem *item);
};
