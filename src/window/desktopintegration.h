#pragma once

#include "filepath.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class EditingWorkflow;
class QAction;
class QFileDialog;
class QMenu;
class QWidget;

// What the desktop hands the window: files dropped on it, and the catalogue handed on to other
// programs and taken back from them. A file dropped on the window is reported to take the open
// catalogue's place; PNG files dropped on the grid are reported to become ICON rows. The Catalogue
// menu gets the CSV and JSON exports of the workflow's catalogue and the JSON import.
class DesktopIntegration : public QObject {
    Q_OBJECT

public:
    enum class Format { Csv, Json };

    // What tests replace; the defaults are a save dialog, an open dialog and the error box.
    struct Seams {
        std::function<std::optional<QString>(Format format, const QString &startName)>
            chooseExportFile;
        std::function<void(const QString &text)> showError;
        std::function<std::optional<QString>(const QString &startName)> chooseImportFile;
    };

    // Takes the drops on window, those over grid as icons; adds the exports to menu. Every
    // argument must outlive this object.
    DesktopIntegration(QWidget &window, QWidget &grid, const EditingWorkflow &workflow, QMenu &menu,
                       Seams seams = {}, QObject *parent = nullptr);

    // Asks for a file and writes the catalogue there; nothing when the choice is cancelled.
    void exportCatalogue(Format format);

    // Asks for an export's JSON file and reports it to be imported; nothing when cancelled.
    void chooseImport();

    QAction *exportCsvAction() const { return m_exportCsv; }
    QAction *exportJsonAction() const { return m_exportJson; }
    QAction *importJsonAction() const { return m_importJson; }

Q_SIGNALS:
    // Both come once the drop is over, so that the drag's source waits for none of our questions
    // or error boxes.
    // A file dropped on the window (the first of several), by the bytes the desktop named it
    // with: to take the open catalogue's place (EditingWorkflow::takeDroppedFile()).
    void fileDropped(const FilePath &file);
    // PNG files dropped on the grid: to become ICON rows, as Add key "<BASE64-ICON>" makes them.
    void iconsDropped(const QStringList &paths);
    // How an export ended, in a line for a person ("Exported 3 items as CSV to x.csv").
    void fileActionReported(const QString &text);
    // An export's JSON chosen in Catalogue > Import JSON…: to be imported.
    void importChosen(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The local files of a drag, or none when it brings something else.
    static QList<FilePath> localFiles(const QEvent *event);
    // Where the catalogue's file would have its JSON or CSV: beside it, with suffix.
    QString besideCatalogue(const QString &suffix) const;
    std::optional<QString> runExportDialog(Format format, const QString &startName);
    std::optional<QString> runImportDialog(const QString &startName);
    void showError(const QString &text);

    QWidget &m_window;
    QWidget &m_grid;
    const EditingWorkflow &m_workflow;
    Seams m_seams;
    QAction *m_exportCsv = nullptr;
    QAction *m_exportJson = nullptr;
    QAction *m_importJson = nullptr;
    QFileDialog *m_exportDialog = nullptr;
    QFileDialog *m_importDialog = nullptr;
};
