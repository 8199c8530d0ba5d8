/*
 * Builds the problems dock: a bar with one checkable filter button per severity and a summary
 * label, above a sorted table that shows the model through a proxy. Each button's toggle tells the
 * proxy whether to show its severity, and the model's summaryChanged signal rewrites the button
 * texts and the summary. An activated row is mapped back to the model's own row and reported
 * either as a key note or as an item and record row. The Next and Previous actions move the
 * table's current row and activate it the same way.
 */
#include "problemspanel.h"

#include "problemsmodel.h"
#include "problemsproxymodel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One entry of the filter bar: the severity it governs, the button's object name, and the
// untranslated title and tooltip, which go through tr() where they are used.
struct Filter {
    Problem::Severity severity;
    const char *name;
    const char *title;
    const char *tip;
};

// The buttons are made in this order, left to right. m_filters is indexed by each severity's int
// value, and the icons set after the loop assume Error, Warning and Information are 0, 1 and 2.
constexpr Filter kFilters[] = {
    {Problem::Severity::Error, "problemsErrors", "Errors", "Show the errors"},
    {Problem::Severity::Warning, "problemsWarnings", "Warnings", "Show the warnings"},
    {Problem::Severity::Information, "problemsNotes", "Notes", "Show the notes"},
};

} // namespace

ProblemsPanel::ProblemsPanel(ProblemsModel &model, QWidget *parent)
    : QDockWidget(tr("Problems"), parent)
    , m_model(model) {
    setObjectName(QStringLiteral("problemsPanel"));
    // The model's severity column gets the same three style icons that the filter buttons get
    // below.
    m_model.setSeverityIcons(style()->standardIcon(QStyle::SP_MessageBoxCritical),
                             style()->standardIcon(QStyle::SP_MessageBoxWarning),
                             style()->standardIcon(QStyle::SP_MessageBoxInformation));
    // The proxy is a child of the dock. The view and the filter buttons work only on the proxy;
    // the model itself is never set on the view.
    m_shown = new ProblemsProxyModel(model, this);

    auto *contents = new QWidget(this);
    auto *layout = new QVBoxLayout(contents);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(4);
    for (const Filter &filter : kFilters) {
        auto *button = new QToolButton(contents);
        button->setObjectName(QLatin1String(filter.name));
        button->setAccessibleName(tr(filter.title));
        button->setToolTip(tr(filter.tip));
        button->setCheckable(true);
        // The checked state starts from the proxy's state, so button and proxy agree before any
        // toggle.
        button->setChecked(m_shown->isShown(filter.severity));
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Copied so the lambda holds the severity by value.
        const Problem::Severity severity = filter.severity;
        connect(button, &QToolButton::toggled, this,
                [this, severity](bool on) { m_shown->setShown(severity, on); });
        // Stored by severity value, not loop position; filterButton() and showCounts() look
        // buttons up the same way.
        m_filters[int(severity)] = button;
        bar->addWidget(button);
    }
    // Here 0, 1 and 2 stand for Error, Warning and Information, in kFilters' order.
    m_filters[0]->setIcon(style()->standardIcon(QStyle::SP_MessageBoxCritical));
    m_filters[1]->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    m_filters[2]->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    // The summary sits between the buttons and the stretch, so everything stays packed at the
    // left.
    m_summary = new QLabel(contents);
    m_summary->setObjectName(QStringLiteral("problemsSummary"));
    bar->addWidget(m_summary);
    bar->addStretch(1);
    layout->addLayout(bar);

    m_view = new QTableView(contents);
    m_view->setObjectName(QStringLiteral("problemsView"));
    m_view->setAccessibleName(tr("Problems"));
    m_view->setModel(m_shown);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    // Rows of one height, known without measuring them: a catalogue may have many problems.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the font's height plus four pixels; with a 13-pixel font, every row is 17 pixels
    // high.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    m_view->setIconSize(QSize(16, 16));
    QHeaderView *header = m_view->horizontalHeader();
    // The message column takes all the width left over after item (140), severity (90) and line
    // (50).
    header->setSectionResizeMode(ProblemsModel::MessageColumn, QHeaderView::Stretch);
    header->resizeSection(ProblemsModel::ItemColumn, 140);
    header->resizeSection(ProblemsModel::SeverityColumn, 90);
    header->resizeSection(ProblemsModel::LineColumn, 50);
    // Errors first, then the items in order; a click on a header sorts by that column.
    header->setSortIndicator(ProblemsModel::SeverityColumn, Qt::AscendingOrder);
    // Sorting is turned on only after the indicator is set, so the first sort is by severity,
    // ascending.
    m_view->setSortingEnabled(true);
    layout->addWidget(m_view);
    setWidget(contents);

    // The connection keeps the counts in step with the model; the direct call fills them for the
    // model's state at construction.
    connect(&model, &ProblemsModel::summaryChanged, this, &ProblemsPanel::showCounts);
    showCounts();

    connect(m_view, &QAbstractItemView::activated, this, &ProblemsPanel::activate);

    // Neither action is added to a widget here. Their F8 shortcuts work only once some widget of
    // the window holds them, as the window's Catalogue menu does.
    m_next = new QAction(tr("Next problem"), this);
    m_next->setObjectName(QStringLiteral("NextProblem1"));
    m_next->setShortcut(QKeySequence(Qt::Key_F8));
    m_next->setShortcutContext(Qt::WindowShortcut);
    connect(m_next, &QAction::triggered, this, [this] { step(1); });
    m_previous = new QAction(tr("Previous problem"), this);
    m_previous->setObjectName(QStringLiteral("PreviousProblem1"));
    m_previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
    m_previous->setShortcutContext(Qt::WindowShortcut);
    connect(m_previous, &QAction::triggered, this, [this] { step(-1); });
}

void ProblemsPanel::setVisible(bool visible) {
    // Rows first, so that the view is shown with them.
    m_shown->setFollowing(visible);
    QDockWidget::setVisible(visible);
}

// While the model is checking, each button shows its bare title and the label shows the model's
// summary. Otherwise the label is empty and each button shows the model's count text for its
// severity, so counts appear only between checks.
void ProblemsPanel::showCounts() {
    const bool checking = m_model.isChecking();
    m_summary->setText(checking ? m_model.summary() : QString());
    for (const Filter &filter : kFilters) {
        QToolButton *button = m_filters[int(filter.severity)];
        button->setText(
            checking ? tr(filter.title)
                     : ProblemsModel::countText(m_model.count(filter.severity), filter.severity));
        // "Errors: 15" for a screen reader.
        button->setAccessibleName(checking
                                      ? tr(filter.title)
                                      : tr(filter.title) + QStringLiteral(": ") +
                                            QLocale().toString(m_model.count(filter.severity)));
    }
}

// An invalid index is ignored. The kind of problem is looked up on the model's row, mapped through
// the proxy, because sorting and filtering make the view's row differ from the model's. The item
// and record row are read from the view's index through roles.
void ProblemsPanel::activate(const QModelIndex &index) {
    if (!index.isValid())
        return;
    const Problem problem = m_model.problem(m_shown->mapToSource(index).row());
    // A note about an unknown key has no single item to go to, so only the key is reported.
    if (problem.kind == Problem::Kind::UnknownKey) {
        Q_EMIT keyNoteActivated(problem.key);
        return;
    }
    // The item index is read as a 64-bit role value and narrowed to qsizetype; a stored -1 comes
    // through as -1.
    Q_EMIT problemActivated(qsizetype(index.data(ProblemsModel::ItemIndexRole).toLongLong()),
                            index.data(ProblemsModel::RecordRowRole).toInt());
}

// A hidden panel is shown first. That makes its proxy follow the model again before the rows are
// counted. When no rows are shown, nothing is activated.
void ProblemsPanel::step(int delta) {
    if (isHidden()) {
        show();
        raise();
    }
    const int rows = m_shown->rowCount();
    if (rows == 0)
        return;
    const QModelIndex current = m_view->currentIndex();
    // With no current row, the first row is taken whatever delta is. Wrapping: with 5 rows and row
    // 0 current, delta -1 gives ((0 - 1) % 5 + 5) % 5 = 4, the last row; delta 1 from row 4 gives
    // 0.
    const int row = current.isValid() ? ((current.row() + delta) % rows + rows) % rows : 0;
    // The message column always becomes current, whichever column was current before.
    const QModelIndex at = m_shown->index(row, ProblemsModel::MessageColumn);
    m_view->setCurrentIndex(at);
    m_view->scrollTo(at);
    activate(at);
}
