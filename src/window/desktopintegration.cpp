/*
 * Links the main window to the desktop: drag and drop of files, and the Catalogue menu's CSV and
 * JSON exports and its JSON import. The constructor filters the window's events and adds the three
 * menu actions. Drops are sorted into icon drops (every file a PNG, dropped over the grid) or a
 * file drop, and are emitted as signals after the drop ends. Exports ask for a path through a seam
 * or a reused save dialog, then write the workflow's items through a QSaveFile. Each export
 * reports its outcome through fileActionReported. A failed export also shows an error box. Import
 * only picks a path and emits importChosen; the reading is left to the signal's receiver.
 */
#include "desktopintegration.h"

#include "apperror.h"
#include "catalogueexport.h"
#include "editingworkflow.h"
#include "fileerror.h"
#include "messageboxes.h"

#include <QAction>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSaveFile>
#include <QUrl>

#include <cerrno>

namespace {

// The match ignores case, so "Icon.PNG" counts as a PNG.
bool isPng(const FilePath &file) {
    return file.text().endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}

// A failure that leaves errno at 0 is still reported with a number, EIO.
int errorNumber() {
    return errno != 0 ? errno : EIO;
}

} // namespace

DesktopIntegration::DesktopIntegration(QWidget &window, QWidget &grid,
                                       const EditingWorkflow &workflow, QMenu &menu, Seams seams,
                                       QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_grid(grid)
    , m_workflow(workflow)
    , m_seams(std::move(seams)) {
    // Drops are handled in eventFilter() on the window itself, so the widgets under the pointer
    // need not accept drops.
    window.setAcceptDrops(true);
    window.installEventFilter(this);

    m_exportCsv = menu.addAction(QStringLiteral("Export as CSV…"));
    m_exportCsv->setObjectName(QStringLiteral("ExportCsv1"));
    m_exportJson = menu.addAction(QStringLiteral("Export as JSON…"));
    m_exportJson->setObjectName(QStringLiteral("ExportJson1"));
    m_importJson = menu.addAction(QStringLiteral("Import JSON…"));
    m_importJson->setObjectName(QStringLiteral("ImportJson1"));
    connect(m_exportCsv, &QAction::triggered, this, [this] { exportCatalogue(Format::Csv); });
    connect(m_exportJson, &QAction::triggered, this, [this] { exportCatalogue(Format::Json); });
    connect(m_importJson, &QAction::triggered, this, &DesktopIntegration::chooseImport);
}

// For a catalogue saved as "/data/shop.cat" and suffix ".csv" this gives "/data/shop.csv";
// completeBaseName() drops only the last suffix, so "a.b.cat" gives "a.b.csv". An unsaved
// catalogue gives an empty name, and the dialog then proposes none.
QString DesktopIntegration::besideCatalogue(const QString &suffix) const {
    const QString catalogue = m_workflow.saveFileName();
    if (catalogue.isEmpty())
        return {};
    const QFileInfo info(catalogue);
    return info.dir().filePath(info.completeBaseName() + suffix);
}

void DesktopIntegration::chooseImport() {
    const QString startName = besideCatalogue(QStringLiteral(".json"));
    const std::optional<QString> path =
        m_seams.chooseImportFile ? m_seams.chooseImportFile(startName) : runImportDialog(startName);
    if (path)
        Q_EMIT importChosen(*path);
}

std::optional<QString> DesktopIntegration::runImportDialog(const QString &startName) {
    // The dialog is made once and kept, so a second import opens where the first one left off.
    if (!m_importDialog) {
        m_importDialog = new QFileDialog(&m_window);
        m_importDialog->setObjectName(QStringLiteral("ImportDialog1"));
        m_importDialog->setAcceptMode(QFileDialog::AcceptOpen);
        m_importDialog->setFileMode(QFileDialog::ExistingFile);
        m_importDialog->setWindowTitle(QStringLiteral("Import JSON"));
        m_importDialog->setNameFilters(
            {QStringLiteral("JSON files (*.json)"), QStringLiteral("All files (*)")});
    }
    // With no start name, the previous selection stays in the dialog.
    if (!startName.isEmpty())
        m_importDialog->selectFile(startName);
    if (m_importDialog->exec() != QDialog::Accepted || m_importDialog->selectedFiles().isEmpty())
        return std::nullopt;
    return m_importDialog->selectedFiles().constFirst();
}

void DesktopIntegration::exportCatalogue(Format format) {
    const QString startName =
        besideCatalogue(format == Format::Csv ? QStringLiteral(".csv") : QStringLiteral(".json"));
    const std::optional<QString> path = m_seams.chooseExportFile
                                            ? m_seams.chooseExportFile(format, startName)
                                            : runExportDialog(format, startName);
    if (!path)
        return;
    try {
        // Written beside the target and put in its place only when every byte is there.
        QSaveFile file(*path);
        // errno is cleared before each call, so an old value from earlier work is not reported as
        // this failure's cause.
        errno = 0;
        if (!file.open(QIODevice::WriteOnly))
            FileError::raise(errorNumber(), *path);
        if (format == Format::Csv)
            CatalogueExport::writeCsv(file, m_workflow.items());
        else
            CatalogueExport::writeJson(file, m_workflow.items());
        errno = 0;
        // Until commit() succeeds the target file is untouched; a failed write or commit leaves
        // the old file as it was.
        if (!file.commit())
            FileError::raise(errorNumber(), *path);
        Q_EMIT fileActionReported(
            QStringLiteral("Exported %1 as %2 to %3")
                .arg(m_workflow.itemCountText(),
                     format == Format::Csv ? QStringLiteral("CSV") : QStringLiteral("JSON"),
                     QFileInfo(*path).fileName()));
    } catch (const AppError &error) {
        // Both the status line and the error box report the failure; the status line gives the
        // absolute path.
        Q_EMIT fileActionReported(QStringLiteral("Could not export to %1: %2")
                                      .arg(EditingWorkflow::absolutePath(*path), error.text()));
        showError(QStringLiteral("%1: %2").arg(*path, error.text()));
    }
}

std::optional<QString> DesktopIntegration::runExportDialog(Format format,
                                                           const QString &startName) {
    if (!m_exportDialog) {
        m_exportDialog = new QFileDialog(&m_window);
        m_exportDialog->setObjectName(QStringLiteral("ExportDialog1"));
        m_exportDialog->setAcceptMode(QFileDialog::AcceptSave);
    }
    // The save dialog is shared between CSV and JSON, so the title, filters and suffix are set
    // again on each call, overwriting the last format's.
    const bool csv = format == Format::Csv;
    m_exportDialog->setWindowTitle(csv ? QStringLiteral("Export as CSV")
                                       : QStringLiteral("Export as JSON"));
    m_exportDialog->setNameFilters(
        {csv ? QStringLiteral("CSV files (*.csv)") : QStringLiteral("JSON files (*.json)"),
         QStringLiteral("All files (*)")});
    // A name typed without a suffix gets this one, so "shop" is saved as "shop.csv".
    m_exportDialog->setDefaultSuffix(csv ? QStringLiteral("csv") : QStringLiteral("json"));
    if (!startName.isEmpty())
        m_exportDialog->selectFile(startName);
    if (m_exportDialog->exec() != QDialog::Accepted || m_exportDialog->selectedFiles().isEmpty())
        return std::nullopt;
    return m_exportDialog->selectedFiles().constFirst();
}

void DesktopIntegration::showError(const QString &text) {
    if (m_seams.showError)
        m_seams.showError(MessageBoxes::errorText(text));
    else
        MessageBoxes::showError(&m_window, text);
}

QList<FilePath> DesktopIntegration::localFiles(const QEvent *event) {
    const QMimeData *data = static_cast<const QDropEvent *>(event)->mimeData();
    QList<FilePath> files;
    if (!data || !data->hasUrls())
        return files;
    // A single non-local URL empties the whole list, so a mixed drag is refused as a whole rather
    // than taken in part.
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        // A file URL carries the name's bytes percent-encoded, also those that are no UTF-8.
        files.append(FilePath::fromNative(
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1())));
    }
    return files;
}

bool DesktopIntegration::eventFilter(QObject *watched, QEvent *event) {
    if (watched != &m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        // Enter and move are answered the same way, so the pointer shows a refusal over the whole
        // window while the drag brings anything other than local files.
        if (localFiles(event).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QList<FilePath> files = localFiles(event);
        if (files.isEmpty()) {
            drop->ignore();
            return true;
        }
        // Only a drop whose point lies on the grid or one of its children counts as an icon drop;
        // elsewhere the same PNG files go to fileDropped.
        const QWidget *under = m_window.childAt(drop->position().toPoint());
        const bool onGrid = under && (under == &m_grid || m_grid.isAncestorOf(under));
        // Every file must be a PNG: one other file makes the drop a file drop of the first file.
        const bool allPng = std::all_of(files.cbegin(), files.cend(), isPng);
        drop->acceptProposedAction();
        // Run once the drop is over: the drag's source must not wait for a question or an error
        // box of ours.
        QMetaObject::invokeMethod(
            this,
            [this, files, icons = onGrid && allPng] {
                // The paths are handed on as text, so the icon receivers get QString paths and not
                // the name's raw bytes.
                if (icons) {
                    QStringList paths;
                    for (const FilePath &file : files)
                        paths.append(file.text());
                    Q_EMIT iconsDropped(paths);
                } else {
                    // Only the first file is used; files is never empty here, since an empty list
                    // was refused above.
                    Q_EMIT fileDropped(files.constFirst());
                }
            },
            Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
