/*
 * Shows the differences between the open catalogue and a catalogue file in a tree: a summary line,
 * then one top row per added, removed or changed item, with that item's old and new lines as child
 * rows. compareWith() asks the workflow for a CatalogueComparison, keeps it and fills the summary
 * and the tree; Refresh and Other file… call it again. Signals from the item model mark the shown
 * comparison stale. Once it is stale, double-clicks do nothing until the next compareWith(). A
 * double-click on a row that is not stale emits itemActivated with the item's index in the open
 * catalogue.
 */
#include "compareview.h"

#include "apperror.h"
#include "codepage.h"
#include "editingworkflow.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Each row, top or child, carries its entry's index in the open catalogue under this role, so that
// a double-click on a line row finds its item too.
constexpr int kIndexRole = Qt::UserRole;

// Catalogue bytes (names, summary, lines) are decoded through the catalogue's code page, not as
// UTF-8.
QString text(QByteArrayView bytes) {
    return CodePage::toUnicode(bytes);
}

} // namespace

CompareView::CompareView(EditingWorkflow &workflow, QWidget *parent)
    : QDialog(parent)
    , m_workflow(workflow) {
    setObjectName(QStringLiteral("compareView"));
    setWindowTitle(QStringLiteral("Compare with file on disk"));
    resize(720, 480);

    m_file = new QLabel(this);
    m_file->setObjectName(QStringLiteral("compareFile"));
    m_file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("compareSummary"));
    m_entries = new QTreeWidget(this);
    m_entries->setObjectName(QStringLiteral("compareEntries"));
    m_entries->setHeaderLabels(
        {QStringLiteral("Item"), QStringLiteral("On disk"), QStringLiteral("In the editor")});
    m_entries->setUniformRowHeights(true);
    m_entries->setExpandsOnDoubleClick(false);
    m_entries->header()->setSectionResizeMode(QHeaderView::Interactive);

    m_otherFile = new QPushButton(QStringLiteral("Other file…"), this);
    m_otherFile->setObjectName(QStringLiteral("compareOtherFile"));
    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("compareRefresh"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(m_otherFile, QDialogButtonBox::ActionRole);
    buttons->addButton(m_refresh, QDialogButtonBox::ActionRole);
    // Enter closes the window; the other buttons take a click.
    m_close = buttons->button(QDialogButtonBox::Close);
    m_otherFile->setAutoDefault(false);
    m_refresh->setAutoDefault(false);
    m_close->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_file);
    layout->addWidget(m_summary);
    layout->addWidget(m_entries, 1);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_refresh, &QPushButton::clicked, this, [this] { compareWith(m_path); });
    connect(m_otherFile, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> chosen = m_workflow.chooseComparisonFile())
            compareWith(*chosen);
    });
    // Double-click is taken by entryDoubleClicked(), and expanding on double-click is off, so
    // activating a row does not also collapse it.
    connect(m_entries, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { entryDoubleClicked(item); });

    // Indexes into the catalogue hold only until it changes.
    ItemListModel &model = m_workflow.itemListModel();
    // Every kind of model change, even a data change in one cell, counts: the view cannot tell
    // whether the change touches a compared item.
    connect(&model, &QAbstractItemModel::modelReset, this, &CompareView::catalogueChanged);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &CompareView::catalogueChanged);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &CompareView::catalogueChanged);
    connect(&model, &QAbstractItemModel::dataChanged, this, &CompareView::catalogueChanged);
}

void CompareView::compareWith(const QString &path) {
    m_path = path;
    m_file->setText(QStringLiteral("On disk: %1").arg(path));
    m_entries->clear();
    // Cleared before reading, so a file that fails to read leaves no comparison: comparison() is
    // empty and catalogueChanged() adds no stale note under the error text.
    m_comparison.reset();
    m_stale = false;
    try {
        ReadOutcome outcome;
        m_comparison.emplace(m_workflow.compareWithFile(path, &outcome));
        showComparison(*m_comparison);
        if (outcome.stoppedEarly()) {
            m_summary->setText(
                m_summary->text() +
                QStringLiteral(" (the file was read only up to line %1)").arg(outcome.stopLine));
        }
    } catch (const AppError &error) {
        m_summary->setText(QStringLiteral("%1: %2").arg(path, error.text()));
    }
}

void CompareView::showComparison(const CatalogueComparison &comparison) {
    m_summary->setText(text(comparison.summary()));
    QList<QTreeWidgetItem *> top;
    top.reserve(comparison.entries().size());
    for (const CatalogueComparison::Entry &entry : comparison.entries()) {
        using Kind = CatalogueComparison::Kind;
        const QString kind = entry.kind == Kind::Added     ? QStringLiteral("Added")
                             : entry.kind == Kind::Removed ? QStringLiteral("Removed")
                                                           : QStringLiteral("Changed");
        // A removed item exists only on disk, so its number comes from the old index; the label is
        // 1-based, so index 4 shows as "item 5".
        const qsizetype index = entry.kind == Kind::Removed ? entry.oldIndex : entry.newIndex;
        auto *item = new QTreeWidgetItem(
            {QStringLiteral("%1: %2 (item %3)").arg(kind, text(entry.name)).arg(index + 1)});
        item->setData(0, kIndexRole, entry.newIndex);
        item->setToolTip(0, item->text(0));
        for (const CatalogueComparison::LineChange &line : entry.lines) {
            auto *child =
                new QTreeWidgetItem(item, {QString(), text(line.oldLine), text(line.newLine)});
            child->setData(0, kIndexRole, entry.newIndex);
            // A column cuts a long line short: the whole of it shows when the mouse rests there.
            child->setToolTip(1, child->text(1));
            child->setToolTip(2, child->text(2));
        }
        top.append(item);
    }
    // Spanning needs the item to be in a tree already, so it is set only after the rows are added.
    m_entries->addTopLevelItems(top);
    for (QTreeWidgetItem *item : std::as_const(top))
        item->setFirstColumnSpanned(true);
    m_entries->expandAll();
}

void CompareView::catalogueChanged() {
    // m_stale keeps the note from being appended twice; without a comparison the summary holds an
    // error or nothing, so no note is added.
    if (m_stale || !m_comparison)
        return;
    m_stale = true;
    m_summary->setText(
        m_summary->text() +
        QStringLiteral(" - the catalogue has changed since; Refresh to compare again"));
}

void CompareView::entryDoubleClicked(QTreeWidgetItem *item) {
    if (!item || m_stale)
        return;
    // Any index outside the open catalogue's items emits nothing, including a negative one.
    const qsizetype index = item->data(0, kIndexRole).toLongLong();
    if (index >= 0 && index < m_workflow.items().count())
        Q_EMIT itemActivated(index);
}
