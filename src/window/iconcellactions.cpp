/*
 * Gives the value cells of icon lines in a KeyValueGrid a tool tip and a context menu, by
 * filtering tool tip and context menu events on the grid's viewport and its cell editor. The menu
 * either saves the decoded PNG to a file, through m_seams.choosePngTarget or a reused save dialog,
 * or replaces it with a PNG the prompter chooses, handed to the workflow. Before it acts, each
 * action checks that the line is still what it was when the menu opened. Errors go to
 * m_seams.showError when that is set, and to a message box otherwise.
 */
#include "iconcellactions.h"

#include "apperror.h"
#include "catalogueterms.h"
#include "celleditor.h"
#include "editingworkflow.h"
#include "fileerror.h"
#include "gridrows.h"
#include "iconpreviewcache.h"
#include "keyvaluegrid.h"
#include "messageboxes.h"
#include "pngvalue.h"
#include "prompter.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImageReader>
#include <QMenu>
#include <QSaveFile>
#include <QToolTip>

#include <cerrno>

using CatalogueTerms::IconKey;

IconCellActions::IconCellActions(KeyValueGrid &grid, EditingWorkflow &workflow, Prompter &prompter,
                                 Seams seams, QObject *parent)
    : QObject(parent)
    , m_grid(grid)
    , m_workflow(workflow)
    , m_prompter(prompter)
    , m_seams(std::move(seams)) {
    grid.viewport()->installEventFilter(this);
    grid.cellEditor()->installEventFilter(this);
}

QString IconCellActions::toolTipFor(const QByteArray &value) {
    // Three outcomes: a value that does not decode as a Base64 PNG; a PNG whose size or preview
    // cannot be read; or the preview's tool tip followed by the size and byte count, such as "32 ×
    // 32 pixels, 1480 bytes".
    const std::optional<QByteArray> png = PngValue::decode(value);
    if (!png)
        return QStringLiteral("Not a PNG picture in Base64");
    QBuffer buffer;
    buffer.setData(*png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    const std::optional<IconPreviewCache::Preview> preview = IconPreviewCache::decode(value);
    if (!preview || !size.isValid())
        return QStringLiteral("A PNG picture that cannot be shown, %1 bytes").arg(png->size());
    return QStringLiteral("%1<br>%2 \u00d7 %3 pixels, %4 bytes")
        .arg(preview->toolTip)
        .arg(size.width())
        .arg(size.height())
        .arg(png->size());
}

bool IconCellActions::isIconRow(int row) const {
    const GridRows *rows = &m_workflow.rows();
    // row is a line index of the workflow's grid rows, and only a line whose key is IconKey
    // counts.
    return row >= 0 && row < rows->lineCount() && rows->key(row) == IconKey;
}

int IconCellActions::iconRowAt(QObject *watched, const QPoint &pos) const {
    const GridRows *rows = &m_workflow.rows();
    int row = -1;
    // In the cell editor the position plays no role: the row is the current cell's, and only while
    // the value column is being edited.
    if (watched == m_grid.cellEditor()) {
        if (rows->currentColumn() == GridRows::ValueColumn)
            row = rows->currentRow();
    } else {
        // For the viewport, pos is in viewport coordinates, as indexAt expects.
        const QModelIndex index = m_grid.indexAt(pos);
        if (index.isValid() && index.column() == GridRows::ValueColumn)
            row = index.row();
    }
    return isIconRow(row) ? row : -1;
}

bool IconCellActions::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int row = iconRowAt(watched, help->pos());
        if (row >= 0) {
            QToolTip::showText(help->globalPos(), toolTipFor(m_workflow.rows().value(row)),
                               static_cast<QWidget *>(watched));
            // Returning true keeps the grid from showing its own tool tip over this one.
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu) {
        const auto *context = static_cast<QContextMenuEvent *>(event);
        const int row = iconRowAt(watched, context->pos());
        if (row >= 0) {
            // In the cell editor, after its own entries (undo, copy, paste, ...).
            CellEditor *editor = m_grid.cellEditor();
            // The editor's standard menu is passed as base, so the icon actions are added after
            // its entries.
            showMenu(row, context->globalPos(),
                     watched == editor ? editor->createStandardContextMenu() : nullptr);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QMenu *IconCellActions::showMenu(int row, const QPoint &globalPos, QMenu *base) {
    // Takes ownership of base and deletes it when row is not an icon row.
    if (!isIconRow(row)) {
        delete base;
        return nullptr;
    }
    // The actions name the line they were offered for; a line changed meanwhile is left alone.
    const QByteArray line = m_workflow.rows().lines().at(row);
    auto stillThere = [this, row, line] {
        const GridRows &rows = m_workflow.rows();
        return row < rows.lineCount() && rows.lines().at(row) == line;
    };
    QMenu *menu = base ? base : new QMenu;
    // Parented to the grid as a popup and deleted on close, so each menu frees itself.
    menu->setParent(&m_grid, Qt::Popup);
    if (base)
        menu->addSeparator();
    menu->setObjectName(QStringLiteral("IconMenu1"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *save = menu->addAction(QStringLiteral("Save icon as PNG…"));
    save->setObjectName(QStringLiteral("SaveIcon1"));
    // Save is offered only when the value decodes to a PNG; Replace is always offered.
    save->setEnabled(PngValue::decode(m_workflow.rows().value(row)).has_value());
    QAction *replace = menu->addAction(QStringLiteral("Replace icon…"));
    replace->setObjectName(QStringLiteral("ReplaceIcon1"));
    connect(save, &QAction::triggered, this, [this, row, stillThere] {
        if (stillThere())
            saveIcon(row);
    });
    connect(replace, &QAction::triggered, this, [this, row, stillThere] {
        if (stillThere())
            replaceIcon(row);
    });
    menu->popup(globalPos);
    return menu;
}

void IconCellActions::saveIcon(int row) {
    if (!isIconRow(row))
        return;
    const std::optional<QByteArray> png = PngValue::decode(m_workflow.rows().value(row));
    if (!png)
        return;
    const std::optional<QString> path =
        m_seams.choosePngTarget ? m_seams.choosePngTarget() : runSaveDialog();
    if (!path)
        return;
    QSaveFile file(*path);
    // errno is cleared first, so a failure that sets none reports EIO instead of an older code.
    errno = 0;
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(*png) == png->size() && file.commit();
    if (!written)
        showError(
            QStringLiteral("%1: %2").arg(*path, FileError::text(errno != 0 ? errno : EIO, *path)));
}

void IconCellActions::replaceIcon(int row) {
    if (!isIconRow(row))
        return;
    const std::optional<QString> png = m_prompter.choosePng();
    // A cancelled choice changes nothing.
    if (!png)
        return;
    // Failures of the workflow arrive as AppError and are shown; other exceptions pass on.
    try {
        m_workflow.replaceIcon(row, *png);
    } catch (const AppError &error) {
        showError(error.text());
    }
}

std::optional<QString> IconCellActions::runSaveDialog() {
    // Made once, on the grid's window, and reused, so it keeps the folder last used for the rest
    // of the run.
    if (!m_saveDialog) {
        m_saveDialog = new QFileDialog(m_grid.window());
        m_saveDialog->setObjectName(QStringLiteral("SaveIconDialog1"));
        m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
        m_saveDialog->setNameFilter(QStringLiteral("PNG Files (*.png)"));
        m_saveDialog->setDefaultSuffix(QStringLiteral("png"));
    }
    // Cancel, or no file selected, gives no path. The default suffix adds .png to a name typed
    // without one.
    if (m_saveDialog->exec() != QDialog::Accepted || m_saveDialog->selectedFiles().isEmpty())
        return std::nullopt;
    return m_saveDialog->selectedFiles().constFirst();
}

void IconCellActions::showError(const QString &text) {
    // The seam receives the formatted message text instead of a box being shown.
    if (m_seams.showError)
        m_seams.showError(MessageBoxes::errorText(text));
    else
        MessageBoxes::showError(m_grid.window(), text);
}
