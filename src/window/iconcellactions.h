#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class EditingWorkflow;
class KeyValueGrid;
class Prompter;
class QFileDialog;
class QMenu;
class QPoint;

// The ICON cells of the grid as pictures: the tooltip of an ICON value shows the picture with its
// width x height and its size in bytes, or says that the value is not Base64 of a PNG; its
// context menu offers "Save icon as PNG…" (the decoded bytes, unchanged) and "Replace icon…"
// (the PNG choice of Add key "<BASE64-ICON>", then the workflow's replaceIcon). Watches the
// grid's viewport and cell editor from outside.
class IconCellActions : public QObject {
    Q_OBJECT

public:
    // What tests replace; the defaults are a save dialog and the error box.
    struct Seams {
        std::function<std::optional<QString>()> choosePngTarget;
        std::function<void(const QString &text)> showError;
    };

    // grid shows workflow's rows; prompter answers "Replace icon…"'s PNG choice. Each must
    // outlive this object.
    IconCellActions(KeyValueGrid &grid, EditingWorkflow &workflow, Prompter &prompter,
                    Seams seams = {}, QObject *parent = nullptr);

    // The tooltip for an ICON line's value.
    static QString toolTipFor(const QByteArray &value);
    // The menu for the ICON line at row, shown at globalPos after the entries of base (which it
    // takes over) when there is one; null when row is no ICON line.
    QMenu *showMenu(int row, const QPoint &globalPos, QMenu *base = nullptr);

    void saveIcon(int row);
    void replaceIcon(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The ICON line at row whose value cell is at the viewport position, or -1.
    int iconRowAt(QObject *watched, const QPoint &pos) const;
    bool isIconRow(int row) const;
    std::optional<QString> runSaveDialog();
    void showError(const QString &text);

    KeyValueGrid &m_grid;
    EditingWorkflow &m_workflow;
    Prompter &m_prompter;
    Seams m_seams;
    QFileDialog *m_saveDialog = nullptr;
};
