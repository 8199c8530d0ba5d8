/*
 * Fills a status bar with four labels: file name, item count, modified mark and last outcome. The
 * count follows the item list model's resets, insertions and removals. The other three follow the
 * workflow's file, modified and report signals. The constructor calls each show function once, so
 * the labels start from the workflow's current state.
 */
#include "statusline.h"

#include "editingworkflow.h"

#include <QFileInfo>
#include <QLabel>

namespace {

// A label that takes the room it is given: a long name or outcome never widens the window.
QLabel *part(QWidget *parent, const QString &name) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Width is ignored horizontally: the label's share comes from its stretch factor, not from its
    // text.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Plain text, so a name or outcome containing markup characters shows exactly as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

StatusLine::StatusLine(EditingWorkflow &workflow, QWidget *parent)
    : QStatusBar(parent)
    , m_workflow(workflow) {
    setObjectName(QStringLiteral("StatusLine"));
    setSizeGripEnabled(false);
    m_file = part(this, QStringLiteral("StatusFile"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("StatusCount"));
    m_modified = new QLabel(this);
    m_modified->setObjectName(QStringLiteral("StatusModified"));
    m_outcome = part(this, QStringLiteral("StatusOutcome"));
    // The file and outcome labels share the spare width in the ratio 2 to 3; count and modified
    // take only what their text needs.
    addWidget(m_file, 2);
    addWidget(m_count);
    addWidget(m_modified);
    addWidget(m_outcome, 3);

    const QAbstractItemModel *items = &workflow.itemListModel();
    connect(items, &QAbstractItemModel::modelReset, this, &StatusLine::showCount);
    connect(items, &QAbstractItemModel::rowsInserted, this, &StatusLine::showCount);
    connect(items, &QAbstractItemModel::rowsRemoved, this, &StatusLine::showCount);
    connect(&workflow, &EditingWorkflow::fileChanged, this, &StatusLine::showFile);
    connect(&workflow, &EditingWorkflow::modifiedChanged, this, &StatusLine::showModified);
    connect(&workflow, &EditingWorkflow::fileActionReported, this, &StatusLine::showOutcome);
    // Both kinds of report go to the same label, each replacing the last.
    connect(&workflow, &EditingWorkflow::actionReported, this, &StatusLine::showOutcome);
    showFile();
    showCount();
    showModified(workflow.modified());
}

void StatusLine::showOutcome(const QString &text) {
    m_outcome->setText(text);
    // The tooltip repeats the text, which a narrow label may cut off.
    m_outcome->setToolTip(text);
}

void StatusLine::showFile() {
    const QString &path = m_workflow.file().path;
    // Only the name part is shown, with the whole path in the tooltip; an empty path leaves both
    // empty.
    m_file->setText(QFileInfo(path).fileName());
    m_file->setToolTip(path);
}

void StatusLine::showCount() {
    m_count->setText(m_workflow.itemCountText());
}

void StatusLine::showModified(bool modified) {
    m_modified->setText(modified ? QStringLiteral("not yet written") : QString());
}
