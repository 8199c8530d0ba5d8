#include "problemsmodel.h"

#include "codepage.h"
#include "editingworkflow.h"
#include "itemlist.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

// Up to this many items a full check runs at once; above, in slices of about kSliceMs.
constexpr qsizetype kItemsAtOnce = 2000;
constexpr qint64 kSliceMs = 8;
// A removal or insertion of more items than this is taken as a new catalogue.
constexpr qsizetype kItemsOneByOne = 16;

int severityIndex(Problem::Severity severity) {
    return static_cast<int>(severity);
}

} // namespace

ProblemsModel::ProblemsModel(const ItemList &items, const QLocale &locale, QObject *parent)
    : QAbstractTableModel(parent)
    , m_items(items)
    , m_checker(locale) {
    m_starts.append(0);
}

void ProblemsModel::follow(EditingWorkflow &workflow) {
    m_workflow = &workflow;
    QAbstractItemModel *list = &workflow.itemListModel();
    connect(list, &QAbstractItemModel::modelReset, this, [this] {
        // A Load: the log holds the reader's messages now.
        setReaderFaults(m_workflow->log().faults());
        itemsReset();
    });
    connect(list, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { itemsInserted(first, last); });
    connect(list, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { itemsRemoved(first, last); });
    connect(list, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    itemChanged(row);
            });
    // The log is emptied by File New (with the catalogue) and by Validate all (without): only the
    // first ends the last Load's messages.
    auto logCleared = [this] {
        if (m_items.count() == 0)
            setReaderFaults(m_workflow->log().faults());
    };
    QAbstractItemModel *log = &workflow.messageLogModel();
    connect(log, &QAbstractItemModel::modelReset, this, logCleared);
    connect(log, &QAbstractItemModel::rowsRemoved, this, logCleared);
    // A Save item that keeps the item's name changes the record without a report of the list:
    // the selected entry is checked again whenever the grid's rows have been stored.
    connect(&workflow, &EditingWorkflow::itemSavedChanged, this, [this](bool saved) {
        const qsizetype selected = m_workflow->listSelection();
        if (saved && selected >= 0 && selected < m_items.count())
            itemChanged(selected);
    });
    setReaderFaults(workflow.log().faults());
    itemsReset();
}

ProblemsModel::Unique ProblemsModel::uniqueOf(QByteArrayView value) {
    if (value.isEmpty())
        return 0;
    const Unique hash = qHash(value, size_t(0x9e3779b97f4a7c15ull));
    return hash == 0 ? 1 : hash;
}

ProblemsModel::Entry ProblemsModel::checked(qsizetype index) const {
    Entry entry;
    const ItemRecord &record = m_items.record(index);
    m_checker.errors(record, entry.own);
    m_checker.warnings(record, entry.own);
    for (const UniqueKey key : {UniqueKey::Name, UniqueKey::Id}) {
        entry.unique[int(key)] =
            uniqueOf(ItemChecker::uniqueValue(record, key, &entry.uniqueRow[int(key)]));
    }
    return entry;
}

void ProblemsModel::itemsReset() {
    beginResetModel();
    m_entries.clear();
    m_starts = {0};
    m_uniqueCounts[0].clear();
    m_uniqueCounts[1].clear();
    std::fill(std::begin(m_counts), std::end(m_counts), 0);
    for (const Problem &problem : std::as_const(m_fileProblems))
        ++m_counts[severityIndex(problem.severity)];
    m_pending.clear();
    m_checking = m_items.count() > 0;
    endResetModel();
    if (m_checking) {
        if (m_items.count() <= kItemsAtOnce) {
            finishCheck();
        } else if (!m_sliceQueued) {
            m_sliceQueued = true;
            QTimer::singleShot(0, this, &ProblemsModel::checkSlice);
        }
    }
    Q_EMIT summaryChanged();
}

void ProblemsModel::checkSlice() {
    m_sliceQueued = false;
    if (!m_checking)
        return;
    QElapsedTimer timer;
    timer.start();
    m_pending.reserve(m_items.count());
    while (m_pending.size() < m_items.count() && timer.elapsed() < kSliceMs)
        m_pending.append(checked(m_pending.size()));
    if (m_pending.size() < m_items.count()) {
        m_sliceQueued = true;
        QTimer::singleShot(0, this, &ProblemsModel::checkSlice);
        return;
    }
    finishFullCheck();
}

void ProblemsModel::finishCheck() {
    if (!m_checking)
        return;
    m_pending.reserve(m_items.count());
    while (m_pending.size() < m_items.count())
        m_pending.append(checked(m_pending.size()));
    finishFullCheck();
}

void ProblemsModel::finishFullCheck() {
    beginResetModel();
    m_entries = std::move(m_pending);
    m_pending = {};
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        for (int k = 0; k < 2; ++k) {
            if (m_entries[i].unique[k] != 0)
                ++m_uniqueCounts[k][m_entries[i].unique[k]];
        }
    }
    for (Entry &entry : m_entries) {
        for (int k = 0; k < 2; ++k) {
            entry.shownDuplicate[k] =
                entry.unique[k] != 0 && m_uniqueCounts[k].value(entry.unique[k]) > 1;
        }
        count(entry, 1);
    }
    m_starts.resize(m_entries.size() + 1);
    rebuildStarts(0);
    m_checking = false;
    endResetModel();
    Q_EMIT summaryChanged();
}

void ProblemsModel::count(const Entry &entry, int sign) {
    for (const Problem &problem : entry.own)
        m_counts[severityIndex(problem.severity)] += sign;
    m_counts[severityIndex(Problem::Severity::Warning)] +=
        sign * (entry.shownDuplicate[0] + entry.shownDuplicate[1]);
}

void ProblemsModel::shiftStarts(qsizetype from, int delta) {
    if (delta == 0)
        return;
    int *starts = m_starts.data();
    for (qsizetype i = from; i < m_starts.size(); ++i)
        starts[i] += delta;
}

void ProblemsModel::rebuildStarts(qsizetype from) {
    for (qsizetype i = from; i < m_entries.size(); ++i)
        m_starts[i + 1] = m_starts[i] + m_entries[i].rowCount();
}

void ProblemsModel::refresh(qsizetype index, const Entry *entry) {
    Entry &current = m_entries[index];
    Entry next = entry ? *entry : current;
    for (int k = 0; k < 2; ++k) {
        next.shownDuplicate[k] = next.unique[k] != 0 && m_uniqueCounts[k].value(next.unique[k]) > 1;
    }
    const bool sameRows =
        next.own == current.own && next.shownDuplicate[0] == current.shownDuplicate[0] &&
        next.shownDuplicate[1] == current.shownDuplicate[1] &&
        next.uniqueRow[0] == current.uniqueRow[0] && next.uniqueRow[1] == current.uniqueRow[1] &&
        next.unique[0] == current.unique[0] && next.unique[1] == current.unique[1];
    if (sameRows)
        return;
    // The rows both have change in place; only the difference is inserted or removed, so that a
    // view does one structural update at most.
    const int start = int(m_fileProblems.size()) + m_starts[index];
    const int old = current.rowCount();
    const int now = next.rowCount();
    if (now > old)
        beginInsertRows(QModelIndex(), start + old, start + now - 1);
    else if (now < old)
        beginRemoveRows(QModelIndex(), start + now, start + old - 1);
    count(current, -1);
    current = std::move(next);
    count(current, 1);
    shiftStarts(index + 1, now - old);
    if (now > old)
        endInsertRows();
    else if (now < old)
        endRemoveRows();
    if (const int kept = qMin(old, now); kept > 0)
        Q_EMIT dataChanged(this->index(start, 0), this->index(start + kept - 1, ColumnCount - 1));
}

void ProblemsModel::refreshOther(UniqueKey key, Unique value, qsizetype except) {
    const int k = int(key);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (i != except && m_entries[i].unique[k] == value)
            refresh(i);
    }
}

void ProblemsModel::countUnique(const Entry &entry, int sign) {
    for (int k = 0; k < 2; ++k) {
        if (entry.unique[k] == 0)
            continue;
        int &n = m_uniqueCounts[k][entry.unique[k]];
        n += sign;
        if (n <= 0)
            m_uniqueCounts[k].remove(entry.unique[k]);
    }
}

void ProblemsModel::itemChanged(qsizetype index) {
    if (m_checking) {
        itemsReset();
        return;
    }
    if (index < 0 || index >= m_entries.size() || index >= m_items.count())
        return;
    Entry next = checked(index);
    const Entry &current = m_entries[index];
    const Unique before[2] = {current.unique[0], current.unique[1]};
    countUnique(current, -1);
    countUnique(next, 1);
    refresh(index, &next);
    // A duplicate warning comes to, or goes from, the one other item with a value that now
    // occurs twice, or once.
    for (int k = 0; k < 2; ++k) {
        if (before[k] == next.unique[k])
            continue;
        if (before[k] != 0 && m_uniqueCounts[k].value(before[k]) == 1)
            refreshOther(UniqueKey(k), before[k], index);
        if (next.unique[k] != 0 && m_uniqueCounts[k].value(next.unique[k]) == 2)
            refreshOther(UniqueKey(k), next.unique[k], index);
    }
    Q_EMIT summaryChanged();
}

void ProblemsModel::itemsInserted(qsizetype first, qsizetype last) {
    if (m_checking || last - first + 1 > kItemsOneByOne || first > m_entries.size()) {
        itemsReset();
        return;
    }
    for (qsizetype i = first; i <= last; ++i) {
        m_entries.insert(i, Entry{});
        m_starts.insert(i, m_starts[i]);
        itemChanged(i);
    }
}

void ProblemsModel::itemsRemoved(qsizetype first, qsizetype last) {
    if (m_checking || last >= m_entries.size()) {
        itemsReset();
        return;
    }
    if (last - first + 1 > kItemsOneByOne) {
        // Many at once (File New): the remaining items keep their checks, only the duplicates
        // are counted again.
        m_pending = m_entries;
        m_pending.remove(first, last - first + 1);
        m_uniqueCounts[0].clear();
        m_uniqueCounts[1].clear();
        std::fill(std::begin(m_counts), std::end(m_counts), 0);
        for (const Problem &problem : std::as_const(m_fileProblems))
            ++m_counts[severityIndex(problem.severity)];
        m_checking = true;
        finishFullCheck();
        return;
    }
    for (qsizetype i = last; i >= first; --i) {
        const Entry current = m_entries[i];
        countUnique(current, -1);
        const Entry empty;
        refresh(i, &empty);
        m_entries.remove(i);
        m_starts.remove(i);
        for (int k = 0; k < 2; ++k) {
            if (current.unique[k] != 0 && m_uniqueCounts[k].value(current.unique[k]) == 1)
                refreshOther(UniqueKey(k), current.unique[k], -1);
        }
    }
    Q_EMIT summaryChanged();
}

void ProblemsModel::setReaderMessages(const QList<QByteArray> &messages) {
    QList<Fault> faults;
    faults.reserve(messages.size());
    for (const QByteArray &message : messages) {
        Fault fault;
        fault.value = message;
        faults.append(std::move(fault));
    }
    setReaderFaults(faults);
}

void ProblemsModel::setReaderFaults(const QList<Fault> &faults) {
    QList<Problem> problems;
    problems.reserve(faults.size());
    for (const Fault &fault : faults)
        problems.append(ItemChecker::readerProblem(fault));
    if (problems == m_fileProblems)
        return;
    beginResetModel();
    for (const Problem &problem : std::as_const(m_fileProblems))
        --m_counts[severityIndex(problem.severity)];
    m_fileProblems = std::move(problems);
    for (const Problem &problem : std::as_const(m_fileProblems))
        ++m_counts[severityIndex(problem.severity)];
    endResetModel();
    Q_EMIT summaryChanged();
}

QString ProblemsModel::summary() const {
    if (m_checking)
        return tr("Checking...");
    auto counted = [](int n, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    QString text = counted(errorCount(), "error", "errors") + QStringLiteral(", ") +
                   counted(warningCount(), "warning", "warnings");
    if (informationCount() > 0)
        text += QStringLiteral(", ") + counted(informationCount(), "note", "notes");
    return text;
}

Problem ProblemsModel::problem(int row, qsizetype *item) const {
    if (item)
        *item = -1;
    if (row < 0 || row >= rowCount())
        return {};
    if (row < m_fileProblems.size())
        return m_fileProblems[row];
    const int itemRow = row - int(m_fileProblems.size());
    const auto at = std::upper_bound(m_starts.begin(), m_starts.end(), itemRow);
    const qsizetype index = (at - m_starts.begin()) - 1;
    if (item)
        *item = index;
    const Entry &entry = m_entries[index];
    qsizetype k = itemRow - m_starts[index];
    if (k < entry.own.size())
        return entry.own[k];
    k -= entry.own.size();
    const int key = (k == 0 && entry.shownDuplicate[0]) ? 0 : 1;
    // The value is the record's own, as the list has it now.
    const int line = entry.uniqueRow[key];
    QByteArrayView value;
    if (index < m_items.count() && line >= 0 && line < m_items.record(index).count())
        value = ItemRecord::valueOf(m_items.record(index).lineView(line));
    return ItemChecker::duplicateWarning(UniqueKey(key), value, line);
}

int ProblemsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_fileProblems.size()) + m_starts.last();
}

int ProblemsModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProblemsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    qsizetype item = -1;
    const Problem found = problem(index.row(), &item);
    switch (role) {
    case ItemIndexRole:
        return qlonglong(item);
    case RecordRowRole:
        return found.row;
    case SeverityRole:
        return severityIndex(found.severity);
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case ItemColumn:
            return item >= 0 && item < m_items.count() ? CodePage::toUnicode(m_items.name(item))
                                                       : QString();
        case SeverityColumn:
            switch (found.severity) {
            case Problem::Severity::Error:
                return tr("Error");
            case Problem::Severity::Warning:
                return tr("Warning");
            case Problem::Severity::Information:
                return tr("Information");
            }
            return {};
        case MessageColumn:
            return CodePage::toUnicode(found.message);
        case LineColumn:
            return found.line > 0 ? QVariant(qlonglong(found.line)) : QVariant();
        }
        return {};
    default:
        return {};
    }
}

QVariant ProblemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ItemColumn:
        return tr("Item");
    case SeverityColumn:
        return tr("Severity");
    case MessageColumn:
        return tr("Message");
    case LineColumn:
        return tr("Line");
    }
    return {};
}
