#include "problemsmodel.h"

#include "codepage.h"
#include "editingworkflow.h"
#include "itemlist.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>

#include <algorithm>

namespace {

// Up to this many items a full check runs at once; above, in slices of about kSliceMs.
constexpr qsizetype kItemsAtOnce = 2000;
constexpr qint64 kSliceMs = 8;

int severityIndex(Problem::Severity severity) {
    return static_cast<int>(severity);
}

// A message as shown: without the indentation the log gives the validation's texts.
QByteArrayView shownMessage(QByteArrayView message) {
    qsizetype start = 0;
    while (start < message.size() && message[start] == ' ')
        ++start;
    return message.sliced(start);
}

// Orders a and b by the code page's letters, case folded, then by length.
int compareFolded(QByteArrayView a, QByteArrayView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = CodePage::foldCase(static_cast<unsigned char>(a[i]));
        const unsigned char y = CodePage::foldCase(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename T> int threeWay(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

ProblemsModel::ProblemsModel(const ItemList &items, const QLocale &locale, QObject *parent)
    : QAbstractTableModel(parent)
    , m_items(items)
    , m_checker(locale) {
    m_starts.append(0);
    m_items.addObserver(this);
}

ProblemsModel::~ProblemsModel() {
    if (m_listAlive)
        m_items.removeObserver(this);
}

void ProblemsModel::follow(EditingWorkflow &workflow) {
    // Load replaces the list after it has emptied the log, which then holds the reader's
    // faults; nothing else replaces it.
    m_readerFaults = [&workflow] { return workflow.log().faults(); };
    restart(readerProblems(workflow.log().faults()));
}

QList<Problem> ProblemsModel::readerProblems(const QList<Fault> &faults) {
    QList<Problem> problems;
    problems.reserve(faults.size());
    for (const Fault &fault : faults)
        problems.append(ItemChecker::readerProblem(fault));
    return problems;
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
    CatalogueTally::ItemFacts facts = m_checker.facts(record);
    entry.unknownKeys.reserve(facts.unknownKeys.size());
    for (QByteArray &key : facts.unknownKeys)
        entry.unknownKeys.append(noteWord(std::move(key)));
    if (!facts.timestampShape.isEmpty())
        entry.timestampShape = noteWord(std::move(facts.timestampShape));
    return entry;
}

int ProblemsModel::noteWord(QByteArray word) const {
    const auto found = m_noteIndex.constFind(word);
    if (found != m_noteIndex.cend())
        return *found;
    const int index = int(m_noteWords.size());
    m_noteIndex.insert(word, index);
    m_noteWords.append(std::move(word));
    return index;
}

void ProblemsModel::tallyNotes(const Entry &entry, int sign) {
    if (entry.unknownKeys.isEmpty() && entry.timestampShape < 0)
        return;
    CatalogueTally::ItemFacts facts;
    for (const int key : entry.unknownKeys)
        facts.unknownKeys.append(m_noteWords[key]);
    if (entry.timestampShape >= 0)
        facts.timestampShape = m_noteWords[entry.timestampShape];
    if (sign > 0)
        m_tally.add(facts);
    else
        m_tally.remove(facts);
}

void ProblemsModel::updateNotes() {
    replaceFileRows(m_notes, m_tally.notes());
}

void ProblemsModel::replaceFileRows(QList<Problem> &part, QList<Problem> problems) {
    if (problems == part)
        return;
    beginResetModel();
    for (const Problem &problem : std::as_const(part))
        --m_counts[severityIndex(problem.severity)];
    part = std::move(problems);
    for (const Problem &problem : std::as_const(part))
        ++m_counts[severityIndex(problem.severity)];
    m_fileProblems = m_readerProblems + m_notes;
    endResetModel();
    Q_EMIT summaryChanged();
}

void ProblemsModel::itemsReset() {
    restart(m_readerProblems);
}

void ProblemsModel::restart(QList<Problem> fileProblems) {
    beginResetModel();
    m_readerProblems = std::move(fileProblems);
    m_fileProblems = m_readerProblems;
    m_notes.clear();
    m_tally.clear();
    m_noteIndex.clear();
    m_noteWords.clear();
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
        tallyNotes(entry, 1);
    }
    m_starts.resize(m_entries.size() + 1);
    rebuildStarts(0);
    m_checking = false;
    endResetModel();
    Q_EMIT summaryChanged();
    updateNotes();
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
    if (sameRows) {
        // What the item adds to the catalogue's notes may change all the same.
        current.unknownKeys = std::move(next.unknownKeys);
        current.timestampShape = next.timestampShape;
        return;
    }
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
    if (index < 0 || index >= m_items.count())
        return;
    if (m_checking) {
        // The slices take the item as it is now when they reach it.
        if (index < m_pending.size())
            m_pending[index] = checked(index);
        return;
    }
    if (m_entries.size() != m_items.count()) {
        itemsReset();
        return;
    }
    Entry next = checked(index);
    const Entry &current = m_entries[index];
    const Unique before[2] = {current.unique[0], current.unique[1]};
    countUnique(current, -1);
    countUnique(next, 1);
    tallyNotes(current, -1);
    tallyNotes(next, 1);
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
    updateNotes();
}

void ProblemsModel::itemInserted(qsizetype index) {
    if (m_checking)
        return; // the slices reach it
    if (m_entries.size() != m_items.count() - 1 || index > m_entries.size()) {
        itemsReset();
        return;
    }
    m_entries.insert(index, Entry{});
    m_starts.insert(index, m_starts[index]);
    itemChanged(index);
}

void ProblemsModel::itemRemoved(qsizetype index) {
    if (m_checking) {
        if (index < m_pending.size())
            m_pending.remove(index);
        return;
    }
    if (m_entries.size() != m_items.count() + 1 || index < 0 || index >= m_entries.size()) {
        itemsReset();
        return;
    }
    const Entry current = m_entries[index];
    countUnique(current, -1);
    tallyNotes(current, -1);
    const Entry empty;
    refresh(index, &empty);
    m_entries.remove(index);
    m_starts.remove(index);
    for (int k = 0; k < 2; ++k) {
        if (current.unique[k] != 0 && m_uniqueCounts[k].value(current.unique[k]) == 1)
            refreshOther(UniqueKey(k), current.unique[k], -1);
    }
    Q_EMIT summaryChanged();
    updateNotes();
}

void ProblemsModel::nameChanged(qsizetype index) {
    if (m_checking || index < 0 || index >= m_entries.size())
        return;
    const int start = int(m_fileProblems.size()) + m_starts[index];
    const int rows = m_entries[index].rowCount();
    if (rows > 0)
        Q_EMIT dataChanged(this->index(start, ItemColumn),
                           this->index(start + rows - 1, ItemColumn));
}

void ProblemsModel::endAppend() {
    itemInserted(m_items.count() - 1);
}

void ProblemsModel::endInsert() {
    // A check under way has its own entries up to where it got.
    if (m_checking && m_inserting < m_pending.size())
        m_pending.insert(m_inserting, checked(m_inserting));
    itemInserted(m_inserting);
    m_inserting = -1;
}

void ProblemsModel::beginRemove(qsizetype row) {
    m_removing = row;
}

void ProblemsModel::endRemove() {
    itemRemoved(m_removing);
    m_removing = -1;
}

void ProblemsModel::endClear() {
    // No catalogue, and no reader's messages about one.
    restart({});
}

void ProblemsModel::changed(qsizetype row, Part part) {
    if (part == Part::Record)
        itemChanged(row);
    else
        nameChanged(row);
}

void ProblemsModel::beginReplace() {
    // The list changes without reports until endReplace(): no view may read the old rows.
    beginResetModel();
    m_replacing = true;
}

void ProblemsModel::endReplace() {
    if (!m_replacing)
        return;
    m_replacing = false;
    m_fileProblems.clear();
    m_readerProblems.clear();
    m_notes.clear();
    m_tally.clear();
    m_entries.clear();
    m_starts = {0};
    m_pending.clear();
    m_checking = false;
    endResetModel();
    restart(m_readerFaults ? readerProblems(m_readerFaults()) : QList<Problem>());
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
    replaceFileRows(m_readerProblems, readerProblems(faults));
}

QString ProblemsModel::countText(int count, Problem::Severity severity) {
    static const char *const words[3][2] = {
        {"error", "errors"}, {"warning", "warnings"}, {"note", "notes"}};
    // English digit grouping whatever the desktop's language: the rest of the text is English.
    const QString number = QLocale(QLocale::English, QLocale::UnitedStates).toString(count);
    return QStringLiteral("%1 %2").arg(
        number, QLatin1String(words[severityIndex(severity)][count == 1 ? 0 : 1]));
}

QString ProblemsModel::summary() const {
    if (m_checking)
        return tr("Checking...");
    return countText(errorCount(), Problem::Severity::Error) + QStringLiteral(", ") +
           countText(warningCount(), Problem::Severity::Warning) + QStringLiteral(", ") +
           countText(informationCount(), Problem::Severity::Information);
}

void ProblemsModel::setSeverityIcons(const QIcon &error, const QIcon &warning, const QIcon &note) {
    m_icons[0] = error;
    m_icons[1] = warning;
    m_icons[2] = note;
    if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0, SeverityColumn), index(rowCount() - 1, SeverityColumn),
                           {Qt::DecorationRole});
    }
}

ProblemsModel::Place ProblemsModel::place(int row) const {
    if (row < m_fileProblems.size())
        return {-1, row};
    const int itemRow = row - int(m_fileProblems.size());
    const auto at = std::upper_bound(m_starts.begin(), m_starts.end(), itemRow);
    const qsizetype index = (at - m_starts.begin()) - 1;
    return {index, itemRow - m_starts[index]};
}

Problem ProblemsModel::problemAt(Place at) const {
    if (at.entry < 0)
        return m_fileProblems[at.k];
    const Entry &entry = m_entries[at.entry];
    qsizetype k = at.k;
    if (k < entry.own.size())
        return entry.own[k];
    k -= entry.own.size();
    const int key = (k == 0 && entry.shownDuplicate[0]) ? 0 : 1;
    // The value is the record's own, as the list has it now.
    const int line = entry.uniqueRow[key];
    QByteArrayView value;
    if (at.entry < m_items.count() && line >= 0 && line < m_items.record(at.entry).count())
        value = ItemRecord::valueOf(m_items.record(at.entry).lineView(line));
    return ItemChecker::duplicateWarning(UniqueKey(key), value, line);
}

Problem ProblemsModel::problem(int row, qsizetype *item) const {
    if (item)
        *item = -1;
    if (row < 0 || row >= rowCount())
        return {};
    const Place at = place(row);
    if (item)
        *item = at.entry;
    return problemAt(at);
}

Problem::Severity ProblemsModel::severity(int row) const {
    if (row < 0 || row >= rowCount())
        return Problem::Severity::Error;
    const Place at = place(row);
    if (at.entry < 0)
        return m_fileProblems[at.k].severity;
    const Entry &entry = m_entries[at.entry];
    // The duplicates after the item's own problems are warnings.
    return at.k < entry.own.size() ? entry.own[at.k].severity : Problem::Severity::Warning;
}

int ProblemsModel::compare(int a, int b, int column) const {
    if (a < 0 || b < 0 || a >= rowCount() || b >= rowCount())
        return threeWay(a, b);
    switch (column) {
    case ItemColumn: {
        const Place pa = place(a);
        const Place pb = place(b);
        const bool named[2] = {pa.entry >= 0 && pa.entry < m_items.count(),
                               pb.entry >= 0 && pb.entry < m_items.count()};
        if (!named[0] || !named[1])
            return threeWay(named[0], named[1]);
        return compareFolded(m_items.name(pa.entry), m_items.name(pb.entry));
    }
    case SeverityColumn:
        return threeWay(severityIndex(severity(a)), severityIndex(severity(b)));
    case MessageColumn:
        return compareFolded(shownMessage(problem(a).message), shownMessage(problem(b).message));
    case LineColumn:
        return threeWay(problem(a).line, problem(b).line);
    }
    return 0;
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
    case Qt::DecorationRole:
        if (index.column() == SeverityColumn && !m_icons[severityIndex(found.severity)].isNull())
            return m_icons[severityIndex(found.severity)];
        return {};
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
                return tr("Note");
            }
            return {};
        case MessageColumn:
            return CodePage::toUnicode(shownMessage(found.message));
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
