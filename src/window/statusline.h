#pragma once

#include <QStatusBar>

class EditingWorkflow;
class QLabel;

// The line under the window: the catalogue's file by name (its whole path as the tooltip), the
// number of items, "not yet written" while the catalogue holds changes not written to a file,
// and how the last action ended (a file action, a change of the catalogue, a move in its
// history), each outcome in place of the one before. Follows the workflow by its signals; writes
// no log line.
class StatusLine : public QStatusBar {
    Q_OBJECT

public:
    // workflow must outlive the status line.
    explicit StatusLine(EditingWorkflow &workflow, QWidget *parent = nullptr);

    // Shows how a file action the workflow does not run itself ended (an export).
    void showOutcome(const QString &text);

    QLabel *fileLabel() const { return m_file; }
    QLabel *countLabel() const { return m_count; }
    QLabel *modifiedLabel() const { return m_modified; }
    QLabel *outcomeLabel() const { return m_outcome; }

private:
    void showFile();
    void showCount();
    void showModified(bool modified);

    const EditingWorkflow &m_workflow;
    QLabel *m_file = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_modified = nullptr;
    QLabel *m_outcome = nullptr;
};
