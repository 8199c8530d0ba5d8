#pragma once

#include "cataloguecomparison.h"

#include <QDialog>
#include <QString>

#include <optional>

class EditingWorkflow;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// A read-only window that shows how the open catalogue differs from a catalogue file: the counts,
// then every added, removed and changed item by name, a changed item's lines old against new
// below it. Reading the file touches no item, no log line and no editing state of the workflow.
// A double-click on an item of the open catalogue reports it with itemActivated. Every cell shows
// its whole text as its tooltip; Enter closes the window (Close is the default button).
class CompareView : public QDialog {
    Q_OBJECT

public:
    // workflow must outlive the view.
    explicit CompareView(EditingWorkflow &workflow, QWidget *parent = nullptr);

    // Compares the catalogue with the file at path and shows the result (or why the file could
    // not be read).
    void compareWith(const QString &path);
    const QString &comparedFile() const { return m_path; }
    const std::optional<CatalogueComparison> &comparison() const { return m_comparison; }

    QLabel *summaryLabel() const { return m_summary; }
    QTreeWidget *entryTree() const { return m_entries; }
    QPushButton *otherFileButton() const { return m_otherFile; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *closeButton() const { return m_close; }

Q_SIGNALS:
    // The user asked for the item at index of the open catalogue.
    void itemActivated(qsizetype index);

private:
    void showComparison(const CatalogueComparison &comparison);
    void catalogueChanged();
    void entryDoubleClicked(QTreeWidgetItem *item);

    EditingWorkflow &m_workflow;
    QString m_path;
    std::optional<CatalogueComparison> m_comparison;
    bool m_stale = false;
    QLabel *m_file = nullptr;
    QLabel *m_summary = nullptr;
    QTreeWidget *m_entries = nullptr;
    QPushButton *m_otherFile = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_close = nullptr;
};
