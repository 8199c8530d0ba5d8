#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ForwardingPrompter;
class QAction;
class QFileDialog;
class TForm1;

// What the desktop hands the window: files dropped on it, and the catalogue handed on to other
// programs. A file dropped on the window is loaded as File > Load loads it; PNG files dropped on
// the grid become ICON rows as Add key with "<BASE64-ICON>" makes them. The "Catalogue" menu
// gets the CSV and JSON exports. Works through the window's public controls only; the window's
// workflow must ask its questions through prompter.
class DesktopIntegration : public QObject {
    Q_OBJECT

public:
    enum class Format { Csv, Json };

    // What tests replace; the defaults are a save dialog and the error box.
    struct Seams {
        std::function<std::optional<QString>(Format format, const QString &startName)>
            chooseExportFile;
        std::function<void(const QString &text)> showError;
    };

    DesktopIntegration(TForm1 &form, ForwardingPrompter &prompter, Seams seams = {});

    // Load with path for the file chosen; errors go to the window's error box.
    void openFile(const QString &path);
    // Add key "<BASE64-ICON>" with path for the PNG chosen.
    void importPng(const QString &path);
    // Asks for a file and writes the catalogue there; nothing when the choice is cancelled.
    void exportCatalogue(Format format);

    QAction *ExportCsv1 = nullptr;
    QAction *ExportJson1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The local files of a drag, or none when it brings something else.
    static QStringList localFiles(const QEvent *event);
    std::optional<QString> runExportDialog(Format format, const QString &startName);
    void showError(const QString &text);

    TForm1 &m_form;
    ForwardingPrompter &m_prompter;
    Seams m_seams;
    QFileDialog *m_exportDialog = nullptr;
};

// Drops, the exports and the icon cells' tooltip and menu (IconCellActions) on form, which owns
// them. form's workflow must ask through prompter.
DesktopIntegration &installDesktopIntegration(TForm1 &form, ForwardingPrompter &prompter);
