#include "problemspanel.h"

#include "problemsmodel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

ProblemsPanel::ProblemsPanel(ProblemsModel &model, QWidget *parent)
    : QDockWidget(tr("Problems"), parent)
    , m_model(model) {
    setObjectName(QStringLiteral("problemsPanel"));
    auto *contents = new QWidget(this);
    auto *layout = new QVBoxLayout(contents);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    m_summary = new QLabel(contents);
    m_summary->setObjectName(QStringLiteral("problemsSummary"));
    layout->addWidget(m_summary);

    m_view = new QTableView(contents);
    m_view->setObjectName(QStringLiteral("problemsView"));
    m_view->setModel(&model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    // Rows of one height, known without measuring them: a catalogue may have many problems.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionResizeMode(ProblemsModel::MessageColumn, QHeaderView::Stretch);
    header->resizeSection(ProblemsModel::ItemColumn, 140);
    header->resizeSection(ProblemsModel::SeverityColumn, 80);
    header->resizeSection(ProblemsModel::LineColumn, 50);
    layout->addWidget(m_view);
    setWidget(contents);

    auto showSummary = [this] { m_summary->setText(m_model.summary()); };
    connect(&model, &ProblemsModel::summaryChanged, this, showSummary);
    showSummary();

    connect(m_view, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        Q_EMIT problemActivated(qsizetype(index.data(ProblemsModel::ItemIndexRole).toLongLong()),
                                index.data(ProblemsModel::RecordRowRole).toInt());
    });
}
