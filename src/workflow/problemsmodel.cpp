/*
 * Lists a catalogue's problems as one flat table model. The rows for the whole file come first:
 * the reader's faults, then the catalogue's notes. Each item's rows follow in item order, its own
 * problems first and then its duplicate warnings. A full check fills m_pending, either at once or
 * in timer slices, and finishFullCheck() moves it into m_entries inside one model reset. After
 * that the ItemList observer callbacks recheck single items, and refresh() reports only the rows
 * that change. Own problems are packed as Stored into one flat array indexed by m_ownStarts, and
 * m_starts holds each item's first row, so place() finds a row's item by binary search. Duplicate
 * names and ids are found through per-key hash buckets chained through the entries' sameNext
 * fields, and the severity counts, the note tally and a lazy severity cache follow every change.
 */
#include "problemsmodel.h"

#include "catalogueterms.h"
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
// In milliseconds. The time is checked before each item, so a slice ends with a whole item and may
// run a little past this.
constexpr qint64 kSliceMs = 8;
// Up to this many duplicate keys of one item are rows of their own.
constexpr qint64 kShownPairs = 100;

// The enum's value is used directly as the index into m_counts, m_icons and countText's word
// table, which all put error, warning and note in that order.
int severityIndex(Problem::Severity severity) {
    return static_cast<int>(severity);
}

// A message as shown: without the indentation the log gives the validation's texts.
QByteArrayView shownMessage(QByteArrayView message) {
    // Only leading spaces are dropped, so "   bad value" shows and sorts as "bad value". An
    // all-space message gives an empty view.
    qsizetype start = 0;
    while (start < message.size() && message[start] == ' ')
        ++start;
    return message.sliced(start);
}

// Orders a and b by the code page's letters, case folded, then by length.
int compareFolded(QByteArrayView a, QByteArrayView b) {
    // Only the common prefix is compared letter by letter; if it is equal, the shorter one comes
    // first. So "abc" against "ABCD" gives -1, and "abc" against "ABC" gives 0.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = CodePage::foldCase(static_cast<unsigned char>(a[i]));
        const unsigned char y = CodePage::foldCase(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Needs only operator< and returns -1, 0 or 1; with bools, false comes before true.
template <typename T> int threeWay(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

ProblemsModel::ProblemsModel(const ItemList &items, const QLocale &locale, QObject *parent)
    : QAbstractTableModel(parent)
    , m_items(items)
    , m_checker(locale) {
    // m_starts keeps one more value than m_entries. Entry i's rows run from m_starts[i] up to
    // m_starts[i+1], and the last value, read by rowCount(), counts all item rows.
    m_starts.append(0);
    // From here on the list reports its changes through the observer callbacks below. The
    // destructor removes this observer again only while m_listAlive is set.
    m_items.addObserver(this);
    // Whatever changes the rows is reported before anyone may ask for them again; these
    // connections come before any view's or proxy's, so they see the change first.
    const auto forget = [this] { m_severitiesKnown = false; };
    connect(this, &QAbstractItemModel::rowsAboutToBeInserted, this, forget);
    connect(this, &QAbstractItemModel::rowsInserted, this, forget);
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, forget);
    connect(this, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, forget);
    connect(this, &QAbstractItemModel::modelReset, this, forget);
    connect(this, &QAbstractItemModel::dataChanged, this, forget);
    connect(this, &QAbstractItemModel::layoutAboutToBeChanged, this, forget);
    connect(this, &QAbstractItemModel::layoutChanged, this, forget);
}

ProblemsModel::~ProblemsModel() {
    if (m_listAlive)
        m_items.removeObserver(this);
}

// The lambda keeps a reference to workflow and endReplace() calls it, so the workflow has to
// outlive any replacement this model sees. The current file's reader faults are shown at once
// through a full restart.
void ProblemsModel::follow(EditingWorkflow &workflow) {
    // Every replacement of the list (Load, a drop, File New, an import, their Undo) comes with
    // the reader's faults of the file it was read from, if any.
    m_readerFaults = [&workflow] { return workflow.file().readerFaults; };
    restart(readerProblems(workflow.file().readerFaults));
}

// Makes one problem per fault, in the faults' order; an empty list gives no reader rows.
QList<Problem> ProblemsModel::readerProblems(const QList<Fault> &faults) {
    QList<Problem> problems;
    problems.reserve(faults.size());
    for (const Fault &fault : faults)
        problems.append(ItemChecker::readerProblem(fault));
    return problems;
}

// The seed is passed explicitly, so equal values hash alike whatever seed Qt's own hash tables
// use.
quint64 ProblemsModel::defaultHash(QByteArrayView value) {
    return qHash(value, size_t(0x9e3779b97f4a7c15ull));
}

// Folds the 64-bit hash by XORing its halves before narrowing it to Unique. 0 is kept for an empty
// value, which never joins a hash chain or a duplicate check, so a value whose hash lands on 0 is
// moved to 1. Equal hashes therefore don't prove equal values, and the callers compare the values
// themselves.
ProblemsModel::Unique ProblemsModel::uniqueOf(QByteArrayView value) const {
    if (value.isEmpty())
        return 0;
    const quint64 wide = m_valueHash(value);
    const Unique hash = Unique(wide ^ (wide >> 32));
    return hash == 0 ? 1 : hash;
}

// Packs a problem into a Stored that points at its key and value instead of copying them: RowKey
// for the key of the line at problem.row, RequiredKey plus an index into
// CatalogueTerms::RequiredKeys, and rowValue for that line's value. A problem that can't be
// rebuilt from its kind, its row and the record goes whole into m_unusual. Its Stored then holds
// Unusual, with row as its index there.
ProblemsModel::Stored ProblemsModel::store(const Problem &problem, const ItemRecord &record) const {
    Stored stored{problem.kind, Stored::NoKey, false, problem.row};
    // A null view when the problem names no line of the record, so neither its key nor its value
    // can be matched to a line.
    const QByteArrayView line = problem.row >= 0 && problem.row < record.count()
                                    ? record.lineView(problem.row)
                                    : QByteArrayView();
    // Rebuilding gives a default line, count and item and the kind's own severity, so a problem
    // with any of these set must be kept whole.
    bool kept = problem.line == 0 && problem.count == 0 && problem.item < 0 &&
                problem.severity == Problem::severityOf(problem.kind);
    if (!problem.key.isEmpty()) {
        // The row's key takes precedence even when it is also a required key.
        if (!line.isNull() && ItemRecord::keyOf(line) == problem.key) {
            stored.key = Stored::RowKey;
        } else {
            const auto &required = CatalogueTerms::RequiredKeys;
            const auto found = std::find(required.begin(), required.end(), problem.key);
            // When the key isn't a required one either, found is the end and the stored index
            // falls past the table. kept is then false, so Unusual replaces it below.
            kept = kept && found != required.end();
            stored.key = quint8(Stored::RequiredKey + (found - required.begin()));
        }
    }
    if (!problem.value.isEmpty()) {
        stored.rowValue = true;
        // The value is only ever rebuilt from the row, so it must equal that row's value now.
        kept = kept && !line.isNull() && ItemRecord::valueOf(line) == problem.value;
    }
    if (!kept) {
        stored.key = Stored::Unusual;
        // From here stored.row indexes m_unusual instead of the record's lines.
        stored.row = int(m_unusual.size());
        m_unusual.append(problem);
    }
    return stored;
}

// An unusual problem keeps its own severity, which may differ from its kind's; otherwise the kind
// decides.
Problem::Severity ProblemsModel::severityOf(const Stored &stored) const {
    return stored.key == Stored::Unusual ? m_unusual.value(stored.row).severity
                                         : Problem::severityOf(stored.kind);
}

// Rebuilds a problem from the record at index as it is now, so its key and value follow later
// edits of that line. An out-of-range index or row leaves the line empty, and with it the key and
// value. Unusual problems come back exactly as stored.
Problem ProblemsModel::unstore(const Stored &stored, qsizetype index) const {
    if (stored.key == Stored::Unusual)
        return m_unusual.value(stored.row);
    Fault fault;
    fault.kind = stored.kind;
    fault.row = stored.row;
    QByteArrayView line;
    if (index >= 0 && index < m_items.count() && stored.row >= 0 &&
        stored.row < m_items.record(index).count())
        line = m_items.record(index).lineView(stored.row);
    if (stored.key == Stored::RowKey)
        fault.key = ItemRecord::keyOf(line).toByteArray();
    else if (stored.key >= Stored::RequiredKey)
        fault.key = CatalogueTerms::RequiredKeys[stored.key - Stored::RequiredKey].toByteArray();
    if (stored.rowValue)
        fault.value = ItemRecord::valueOf(line).toByteArray();
    return Problem::of(fault);
}

// Checks one item from its record: errors, a capped list of duplicate-key pairs, then warnings,
// all packed by store(). It also takes the hashes and line rows of the item's Name and Id values,
// which later go into the hash chains, and its catalogue facts as note words.
ProblemsModel::Checked ProblemsModel::checked(qsizetype index) const {
    Checked out;
    Entry &entry = out.entry;
    const ItemRecord &record = m_items.record(index);
    QList<Problem> problems;
    m_checker.errorRuns(record, problems);
    // The duplicate keys of an item grow as the square of its rows: only the first are rows of
    // their own, the rest one row that counts them.
    ItemChecker::listPairs(problems, 0, kShownPairs);
    m_checker.warnings(record, problems);
    if (!problems.isEmpty()) {
        out.own.reserve(problems.size());
        for (const Problem &problem : std::as_const(problems))
            out.own.append(store(problem, record));
        entry.ownCount = int(out.own.size());
    }
    // uniqueValue() also writes the line row of the value into uniqueRow, which problemAt() and
    // uniqueValue() use later to read the value back. An empty value hashes to 0.
    for (const UniqueKey key : {UniqueKey::Name, UniqueKey::Id}) {
        entry.unique[int(key)] =
            uniqueOf(ItemChecker::uniqueValue(record, key, &entry.uniqueRow[int(key)]));
    }
    CatalogueTally::ItemFacts facts = m_checker.facts(record);
    // Words 0 to 63 set a bit in notes. A word of 64 or more goes to the entry's overflow list,
    // taken from m_freeMoreNotes when one is free; for example, word 70 on a fresh entry creates
    // or reuses one list that holds 70.
    const auto note = [&entry, this](int word) {
        if (word < 64) {
            entry.notes |= quint64(1) << word;
            return;
        }
        if (entry.moreNotes < 0) {
            if (m_freeMoreNotes.isEmpty()) {
                entry.moreNotes = int(m_moreNotes.size());
                m_moreNotes.append(QList<int>());
            } else {
                entry.moreNotes = m_freeMoreNotes.takeLast();
            }
        }
        m_moreNotes[entry.moreNotes].append(word);
    };
    // Keys and timestamp shapes share one word index; noteWord() keeps them apart.
    for (const QByteArray &key : std::as_const(facts.unknownKeys))
        note(noteWord(key, false));
    if (!facts.timestampShape.isEmpty())
        note(noteWord(facts.timestampShape, true));
    return out;
}

// The end offset is appended, so item i's own problems sit in m_pendingOwn from
// m_pendingOwnStarts[i] up to m_pendingOwnStarts[i+1], starting from {0}.
void ProblemsModel::appendPending(Checked checked) {
    m_pending.append(checked.entry);
    m_pendingOwn.append(checked.own);
    m_pendingOwnStarts.append(int(m_pendingOwn.size()));
}

// Resizes item index's slice of a flat array to the size of with, copies with in, and moves every
// later start by the difference. Example: with starts {0,3,5}, index 0 and one new problem, two
// slots are removed at 1, slot 0 is overwritten, and starts become {0,1,3}.
void ProblemsModel::replaceOwn(QList<Stored> &own, QList<int> &starts, qsizetype index,
                               const QList<Stored> &with) {
    const qsizetype from = starts[index];
    const qsizetype old = starts[index + 1] - from;
    const qsizetype now = with.size();
    if (now > old)
        own.insert(from + old, now - old, Stored());
    else if (now < old)
        own.remove(from + now, old - now);
    std::copy(with.cbegin(), with.cend(), own.begin() + from);
    if (now != old) {
        for (qsizetype i = index + 1; i < starts.size(); ++i)
            starts[i] += int(now - old);
    }
}

// Interns a note word and returns an index that lasts until restart(). The prefix 'T' or 'K' keeps
// a timestamp shape apart from an unknown key with the same text, so each gets its own index.
int ProblemsModel::noteWord(const QByteArray &word, bool shape) const {
    const QByteArray key = (shape ? 'T' : 'K') + word;
    const auto found = m_noteIndex.constFind(key);
    if (found != m_noteIndex.cend())
        return *found;
    const int index = int(m_noteWords.size());
    m_noteIndex.insert(key, index);
    m_noteWords.append(word);
    m_noteIsShape.append(shape);
    return index;
}

// Hands the overflow list back for reuse and empties it. The bit mask in notes is left as it is,
// so tallyNotes(entry, -1) must run first, while the words are still there.
void ProblemsModel::releaseNotes(Entry &entry) {
    if (entry.moreNotes < 0)
        return;
    m_moreNotes[entry.moreNotes].clear();
    m_freeMoreNotes.append(entry.moreNotes);
    entry.moreNotes = -1;
}

// Turns the entry's words back into facts and adds them to the catalogue tally, or takes them from
// it when sign is negative. Entries without words are skipped.
void ProblemsModel::tallyNotes(const Entry &entry, int sign) {
    if (entry.notes == 0 && entry.moreNotes < 0)
        return;
    CatalogueTally::ItemFacts facts;
    const auto add = [&facts, this](int word) {
        if (m_noteIsShape[word])
            facts.timestampShape = m_noteWords[word];
        else
            facts.unknownKeys.append(m_noteWords[word]);
    };
    // bits &= bits - 1 clears the lowest set bit, so 0b1010 yields word 1 and then word 3.
    for (quint64 bits = entry.notes; bits != 0; bits &= bits - 1)
        add(qCountTrailingZeroBits(bits));
    if (entry.moreNotes >= 0) {
        for (const int word : std::as_const(m_moreNotes[entry.moreNotes]))
            add(word);
    }
    if (sign > 0)
        m_tally.add(facts);
    else
        m_tally.remove(facts);
}

// Recomputes the catalogue's notes from the tally; only the note rows that differ are reported.
void ProblemsModel::updateNotes() {
    replaceFileRows(m_notes, m_tally.notes());
}

// Moves the severity counts from the part's old problems to its new ones and rebuilds
// m_fileProblems, with the reader's problems before the notes.
void ProblemsModel::takeFileRows(QList<Problem> &part, QList<Problem> problems) {
    for (const Problem &problem : std::as_const(part))
        --m_counts[severityIndex(problem.severity)];
    part = std::move(problems);
    for (const Problem &problem : std::as_const(part))
        ++m_counts[severityIndex(problem.severity)];
    m_fileProblems = m_readerProblems + m_notes;
}

void ProblemsModel::replaceFileRows(QList<Problem> &part, QList<Problem> problems) {
    // An equal list sends no signals at all.
    if (problems == part)
        return;
    // Only the part's own rows change: the rows after them move, and views keep their place.
    const int first = &part == &m_notes ? int(m_readerProblems.size()) : 0;
    const int old = int(part.size());
    const int now = int(problems.size());
    const int kept = std::min(old, now);
    // The rows kept change apart from the rows that come or go, so that each report sees the
    // others' rows as they are (a note's Item cell tells its count).
    const auto changeKept = [&] {
        if (kept > 0)
            Q_EMIT dataChanged(index(first, 0), index(first + kept - 1, ColumnCount - 1));
    };
    // Example: with 3 reader rows and the notes growing from 2 to 5, rows 3 and 4 are reported
    // changed while the model still has the old count, and then rows 5 to 7 are inserted.
    if (now > old) {
        takeFileRows(part, problems.mid(0, old));
        changeKept();
        beginInsertRows(QModelIndex(), first + old, first + now - 1);
        takeFileRows(part, std::move(problems));
        endInsertRows();
    } else if (now < old) {
        // Rows leave first, with only the kept prefix in place between begin and end; the kept
        // rows take their new content after that.
        beginRemoveRows(QModelIndex(), first + now, first + old - 1);
        takeFileRows(part, part.mid(0, now));
        endRemoveRows();
        takeFileRows(part, std::move(problems));
        changeKept();
    } else {
        takeFileRows(part, std::move(problems));
        changeKept();
    }
    Q_EMIT summaryChanged();
}

// Checks every item again; the reader's problems stay as they are.
void ProblemsModel::itemsReset() {
    restart(m_readerProblems);
}

// Drops every result and count and shows only fileProblems, inside one reset, then starts a full
// check. Up to kItemsAtOnce items are checked at once; more go through zero-delay timer slices so
// the event loop runs between them. While m_checking is true, the list's changes only touch
// m_pending.
void ProblemsModel::restart(QList<Problem> fileProblems) {
    beginResetModel();
    m_readerProblems = std::move(fileProblems);
    m_fileProblems = m_readerProblems;
    m_notes.clear();
    m_tally.clear();
    m_noteIndex.clear();
    m_noteWords.clear();
    m_noteIsShape.clear();
    m_moreNotes.clear();
    m_freeMoreNotes.clear();
    m_unusual.clear();
    m_entries.clear();
    m_starts = {0};
    for (int k = 0; k < 2; ++k) {
        m_heads[k].clear();
        m_linked[k] = 0;
    }
    std::fill(std::begin(m_counts), std::end(m_counts), 0);
    for (const Problem &problem : std::as_const(m_fileProblems))
        ++m_counts[severityIndex(problem.severity)];
    m_pending.clear();
    m_own.clear();
    m_ownStarts = {0};
    m_pendingOwn.clear();
    m_pendingOwnStarts = {0};
    // An empty list needs no check, so summary() never says "Checking..." for it.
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

// Checks items in order into m_pending until all are done or kSliceMs has passed, then queues
// itself again. The rows stay as restart() left them until finishFullCheck().
void ProblemsModel::checkSlice() {
    m_sliceQueued = false;
    // A restart or replacement may have ended the check since this slice was queued.
    if (!m_checking)
        return;
    QElapsedTimer timer;
    timer.start();
    m_pending.reserve(m_items.count());
    while (m_pending.size() < m_items.count() && timer.elapsed() < kSliceMs)
        appendPending(checked(m_pending.size()));
    if (m_pending.size() < m_items.count()) {
        m_sliceQueued = true;
        QTimer::singleShot(0, this, &ProblemsModel::checkSlice);
        return;
    }
    finishFullCheck();
}

// Checks every remaining item in one go; does nothing when no check is running.
void ProblemsModel::finishCheck() {
    if (!m_checking)
        return;
    m_pending.reserve(m_items.count());
    while (m_pending.size() < m_items.count())
        appendPending(checked(m_pending.size()));
    finishFullCheck();
}

// Swaps the pending results in inside one reset. It then builds both keys' hash chains, marks the
// duplicates, counts the problems, tallies the notes, lays out the rows and takes the note rows,
// all before the reset ends.
void ProblemsModel::finishFullCheck() {
    beginResetModel();
    m_entries = std::move(m_pending);
    m_pending = {};
    m_own = std::move(m_pendingOwn);
    m_pendingOwn = {};
    m_ownStarts = std::move(m_pendingOwnStarts);
    m_pendingOwnStarts = {0};
    for (int k = 0; k < 2; ++k) {
        // restart() emptied the buckets, so this sizes a fresh table for all the entries before
        // they are linked.
        reserveBuckets(k, m_entries.size());
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            link(i, k);
        // Only an entry whose bucket holds another entry of its hash can be a duplicate; the
        // entries of one hash are settled at once, the first time one of them comes.
        QList<bool> settled;
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const Unique hash = m_entries[i].unique[k];
            // Skips an entry with no value, and one that an earlier round already gave its flag.
            if (hash == 0 || (!settled.isEmpty() && settled[i]))
                continue;
            bool shared = false;
            for (int at = firstOf(k, hash); at >= 0 && !shared; at = m_entries[at].sameNext[k])
                shared = at != i && m_entries[at].unique[k] == hash;
            if (!shared)
                continue;
            // The settled flags are only allocated once a shared hash turns up.
            if (settled.isEmpty())
                settled.resize(m_entries.size(), false);
            for (const auto &[index, shown] : duplicatesAmong(k, hash)) {
                m_entries[index].shownDuplicate[k] = shown;
                settled[index] = true;
            }
        }
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        // Counting comes only after the duplicate flags are set, because count() adds one warning
        // per shown duplicate.
        count(m_entries[i], m_own.constData() + m_ownStarts[i], 1);
        tallyNotes(m_entries[i], 1);
    }
    // One start per entry, plus the end.
    m_starts.resize(m_entries.size() + 1);
    rebuildStarts(0);
    // The catalogue's notes come with the rows, in the same reset.
    takeFileRows(m_notes, m_tally.notes());
    m_checking = false;
    endResetModel();
    Q_EMIT summaryChanged();
}

// Adds sign times each own problem's severity, plus one warning for each shown duplicate; each
// flag counts as 0 or 1.
void ProblemsModel::count(const Entry &entry, const Stored *own, int sign) {
    for (int k = 0; k < entry.ownCount; ++k)
        m_counts[severityIndex(severityOf(own[k]))] += sign;
    m_counts[severityIndex(Problem::Severity::Warning)] +=
        sign * (entry.shownDuplicate[0] + entry.shownDuplicate[1]);
}

// Moves every start from index from on, the end value included, so rowCount() follows.
void ProblemsModel::shiftStarts(qsizetype from, int delta) {
    if (delta == 0)
        return;
    int *starts = m_starts.data();
    for (qsizetype i = from; i < m_starts.size(); ++i)
        starts[i] += delta;
}

// Rebuilds the prefix sums of the row counts from entry from on; m_starts[from] must already be
// right. Example: row counts 2, 0 and 3 give starts {0,2,2,5}.
void ProblemsModel::rebuildStarts(qsizetype from) {
    for (qsizetype i = from; i < m_entries.size(); ++i)
        m_starts[i + 1] = m_starts[i] + m_entries[i].rowCount();
}

// Swaps a new state into entry index and tells the views no more than needed; a null own keeps the
// current own problems. If the rows would stay the same, only the note fields move over, and the
// rows report a change when the record did. Otherwise the rows past the shorter count are inserted
// or removed, with counts, own problems and starts updated inside that insert or remove, and the
// rows both states share report a change.
void ProblemsModel::refresh(qsizetype index, const Entry &entry, const QList<Stored> *own,
                            bool recordChanged) {
    Entry &current = m_entries[index];
    Entry next = entry;
    const Stored *currentOwn = m_own.constData() + m_ownStarts[index];
    next.ownCount = own ? int(own->size()) : current.ownCount;
    // The four-iterator std::equal also requires the two ranges to have equal lengths.
    const bool sameOwn =
        !own || std::equal(own->cbegin(), own->cend(), currentOwn, currentOwn + current.ownCount);
    // The chains are the model's, not the entry's content.
    for (int k = 0; k < 2; ++k)
        next.sameNext[k] = current.sameNext[k];
    const bool sameRows =
        sameOwn && next.shownDuplicate[0] == current.shownDuplicate[0] &&
        next.shownDuplicate[1] == current.shownDuplicate[1] &&
        next.uniqueRow[0] == current.uniqueRow[0] && next.uniqueRow[1] == current.uniqueRow[1] &&
        next.unique[0] == current.unique[0] && next.unique[1] == current.unique[1];
    if (sameRows) {
        // What the item adds to the catalogue's notes may change all the same, and so may the
        // keys and values its rows show.
        current.notes = next.notes;
        current.moreNotes = next.moreNotes;
        // The item's first view row; all file rows come before it.
        const int start = int(m_fileProblems.size()) + m_starts[index];
        if (recordChanged && current.rowCount() > 0) {
            Q_EMIT dataChanged(this->index(start, 0),
                               this->index(start + current.rowCount() - 1, ColumnCount - 1));
        }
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
    // The old state is uncounted before it is replaced and the new one counted after, which keeps
    // m_counts exact.
    count(current, currentOwn, -1);
    current = std::move(next);
    if (own)
        replaceOwn(m_own, m_ownStarts, index, *own);
    count(current, m_own.constData() + m_ownStarts[index], 1);
    // The starts move before endInsertRows() or endRemoveRows(), so rowCount() already gives the
    // new total when the views react.
    shiftStarts(index + 1, now - old);
    if (now > old)
        endInsertRows();
    else if (now < old)
        endRemoveRows();
    if (const int kept = qMin(old, now); kept > 0)
        Q_EMIT dataChanged(this->index(start, 0), this->index(start + kept - 1, ColumnCount - 1));
}

// Reads the value back from the record as it is now. An index past the list, as during a removal,
// or a line that no longer exists gives an empty view.
QByteArrayView ProblemsModel::uniqueValue(qsizetype index, int k) const {
    const int row = m_entries[index].uniqueRow[k];
    if (index >= m_items.count() || row < 0 || row >= m_items.record(index).count())
        return {};
    return ItemRecord::valueOf(m_items.record(index).lineView(row));
}

// The bucket is the hash's low bits, which works because the table size is a power of two. Returns
// -1 when there is no table yet or the bucket is empty.
int ProblemsModel::firstOf(int k, Unique hash) const {
    const QList<int> &heads = m_heads[k];
    return heads.isEmpty() ? -1 : heads[qsizetype(hash & (heads.size() - 1))];
}

// Grows key k's table to the smallest power of two, from 64 up, that holds linked entries; 3000
// gives 4096. A table that is already big enough stays as it is. Growing empties every bucket and
// chain and sets the count to 0.
void ProblemsModel::reserveBuckets(int k, qsizetype linked) {
    if (linked <= m_heads[k].size())
        return;
    qsizetype size = 64;
    while (size < linked)
        size *= 2;
    m_heads[k].fill(-1, size);
    m_linked[k] = 0;
    // The caller links the entries again.
    for (Entry &entry : m_entries)
        entry.sameNext[k] = -1;
}

// Puts the entry at the head of its bucket's chain; the entry must not be in a chain already, and
// entries without a value are never linked. The table never holds more linked entries than
// buckets. When one more wouldn't fit, all linked entries are gathered and linked again into a
// table for twice their number; 64 linked entries in 64 buckets grow to 256 for the 65th.
void ProblemsModel::link(qsizetype index, int k) {
    Entry &entry = m_entries[index];
    if (entry.unique[k] == 0)
        return;
    if (m_linked[k] + 1 > m_heads[k].size()) {
        // Every linked entry goes into the larger table again.
        QList<qsizetype> linked;
        linked.reserve(m_linked[k]);
        for (const int head : std::as_const(m_heads[k])) {
            for (int at = head; at >= 0; at = m_entries[at].sameNext[k])
                linked.append(at);
        }
        reserveBuckets(k, 2 * (m_linked[k] + 1));
        for (const qsizetype at : std::as_const(linked))
            link(at, k);
    }
    int &head = m_heads[k][qsizetype(entry.unique[k] & (m_heads[k].size() - 1))];
    entry.sameNext[k] = head;
    head = int(index);
    ++m_linked[k];
}

// Takes the entry out of its bucket's chain, searching from the head. The bucket comes from the
// entry's current hash, so this must run before that hash changes. The link count only drops if
// the entry was found.
void ProblemsModel::unlink(qsizetype index, int k) {
    Entry &entry = m_entries[index];
    if (entry.unique[k] == 0 || m_heads[k].isEmpty())
        return;
    int &head = m_heads[k][qsizetype(entry.unique[k] & (m_heads[k].size() - 1))];
    bool found = head == index;
    if (found) {
        head = entry.sameNext[k];
    } else {
        for (int at = head; at >= 0; at = m_entries[at].sameNext[k]) {
            if (m_entries[at].sameNext[k] == index) {
                m_entries[at].sameNext[k] = entry.sameNext[k];
                found = true;
                break;
            }
        }
    }
    if (found)
        --m_linked[k];
    entry.sameNext[k] = -1;
}

// True when some entry other than except has this hash and the same value, as its record holds it
// now.
bool ProblemsModel::heldByOther(int k, Unique hash, QByteArrayView value, qsizetype except) const {
    if (hash == 0)
        return false;
    for (int at = firstOf(k, hash); at >= 0; at = m_entries[at].sameNext[k]) {
        if (at != except && m_entries[at].unique[k] == hash && uniqueValue(at, k) == value)
            return true;
    }
    return false;
}

// Splits the entries of one hash into groups of equal value and pairs each entry with whether its
// group has more than one member. Example: A and B with value x and C with value y under one hash
// give A and B true and C false.
QList<std::pair<qsizetype, bool>> ProblemsModel::duplicatesAmong(int k, Unique hash) const {
    QList<qsizetype> rest;
    for (int at = firstOf(k, hash); at >= 0; at = m_entries[at].sameNext[k]) {
        if (m_entries[at].unique[k] == hash)
            rest.append(at);
    }
    // Values of one hash are nearly always one value: each round takes the entries equal to the
    // first one left.
    QList<std::pair<qsizetype, bool>> out;
    out.reserve(rest.size());
    QList<qsizetype> same;
    QList<qsizetype> other;
    while (!rest.isEmpty()) {
        const QByteArrayView value = uniqueValue(rest.first(), k);
        same.clear();
        other.clear();
        for (const qsizetype at : std::as_const(rest))
            (uniqueValue(at, k) == value ? same : other).append(at);
        for (const qsizetype at : std::as_const(same))
            out.append({at, same.size() > 1});
        rest.swap(other);
    }
    return out;
}

// Sets the duplicate flag of every entry of this hash, except except, to what it is now. Only
// entries whose flag changes are refreshed, and their own problems are kept.
void ProblemsModel::refreshChain(int k, Unique hash, qsizetype except) {
    if (hash == 0)
        return;
    for (const auto &[index, shown] : duplicatesAmong(k, hash)) {
        if (index != except && m_entries[index].shownDuplicate[k] != shown) {
            Entry next = m_entries[index];
            next.shownDuplicate[k] = shown;
            refresh(index, next, nullptr);
        }
    }
}

// Rechecks one item and updates its rows, the counts, the note tally, and the duplicate flags of
// the other items that shared its old or new values.
void ProblemsModel::itemChanged(qsizetype index) {
    if (index < 0 || index >= m_items.count())
        return;
    if (m_checking) {
        // The slices take the item as it is now when they reach it.
        if (index < m_pending.size()) {
            // The pending entries aren't tallied yet, so releasing the old overflow list is all
            // the notes need.
            releaseNotes(m_pending[index]);
            Checked again = checked(index);
            m_pending[index] = again.entry;
            replaceOwn(m_pendingOwn, m_pendingOwnStarts, index, again.own);
        }
        return;
    }
    // Entries out of step with the list can't be patched, so everything is checked again.
    if (m_entries.size() != m_items.count()) {
        itemsReset();
        return;
    }
    Checked again = checked(index);
    Entry &next = again.entry;
    const Unique before[2] = {m_entries[index].unique[0], m_entries[index].unique[1]};
    for (int k = 0; k < 2; ++k) {
        const int row = next.uniqueRow[k];
        const ItemRecord &record = m_items.record(index);
        const QByteArrayView value = row >= 0 && row < record.count()
                                         ? ItemRecord::valueOf(record.lineView(row))
                                         : QByteArrayView();
        // The flag considers only other entries; this entry's own old link is skipped through
        // except.
        next.shownDuplicate[k] = heldByOther(k, next.unique[k], value, index);
    }
    // The old words leave the tally before releaseNotes() empties their overflow list.
    tallyNotes(m_entries[index], -1);
    releaseNotes(m_entries[index]);
    tallyNotes(next, 1);
    // Unlinking uses the old hashes, so it comes before refresh() stores the new ones; link() then
    // uses the new ones.
    for (int k = 0; k < 2; ++k)
        unlink(index, k);
    refresh(index, next, &again.own, true);
    for (int k = 0; k < 2; ++k) {
        link(index, k);
        // A duplicate warning comes to, or goes from, the other entries that held the item's
        // value before, or hold it now.
        refreshChain(k, before[k], index);
        if (next.unique[k] != before[k])
            refreshChain(k, next.unique[k], index);
    }
    Q_EMIT summaryChanged();
    // The tally changed above, and the note rows follow it.
    updateNotes();
}

// Adds an entry with no rows at index and lets itemChanged() check it, which inserts the entry's
// rows.
void ProblemsModel::itemInserted(qsizetype index) {
    if (m_checking) {
        // One among those checked already is checked now; the slices reach the others.
        if (index < m_pending.size()) {
            m_pending.insert(index, Entry{});
            // Repeating a start gives the new entry an own slice of zero length.
            m_pendingOwnStarts.insert(index, m_pendingOwnStarts[index]);
            itemChanged(index);
        }
        return;
    }
    // The list has already grown by one, so there must be one entry fewer than items.
    if (m_entries.size() != m_items.count() - 1 || index < 0 || index > m_entries.size()) {
        itemsReset();
        return;
    }
    // The entries from index on move down one, in the hash chains too.
    shiftChains(index, 1);
    m_entries.insert(index, Entry{});
    // Repeating the start gives the new entry zero rows and keeps the prefix sums right.
    m_starts.insert(index, m_starts[index]);
    m_ownStarts.insert(index, m_ownStarts[index]);
    itemChanged(index);
}

// Renumbers every chain link and bucket head at or past from by delta; inserting at 5 turns a link
// to 7 into a link to 8.
void ProblemsModel::shiftChains(qsizetype from, int delta) {
    for (Entry &entry : m_entries) {
        for (int k = 0; k < 2; ++k) {
            if (entry.sameNext[k] >= from)
                entry.sameNext[k] += delta;
        }
    }
    for (int k = 0; k < 2; ++k) {
        for (int &first : m_heads[k]) {
            if (first >= from)
                first += delta;
        }
    }
}

// Takes out an item's rows and then its entry, and rechecks the duplicate flags of the items that
// held its values.
void ProblemsModel::itemRemoved(qsizetype index) {
    if (m_checking) {
        if (index < m_pending.size()) {
            releaseNotes(m_pending[index]);
            m_pending.remove(index);
            // Shrinking the slice to nothing moves the later starts first; the start it no longer
            // needs is dropped after that.
            replaceOwn(m_pendingOwn, m_pendingOwnStarts, index, {});
            m_pendingOwnStarts.remove(index);
        }
        return;
    }
    // The list has already lost the item, so there must be one more entry than items.
    if (m_entries.size() != m_items.count() + 1 || index < 0 || index >= m_entries.size()) {
        itemsReset();
        return;
    }
    // A copy, since the hashes are still needed after the entry is gone.
    const Entry current = m_entries[index];
    tallyNotes(current, -1);
    releaseNotes(m_entries[index]);
    for (int k = 0; k < 2; ++k)
        unlink(index, k);
    const QList<Stored> none;
    // Refreshing to an empty entry removes its rows and counts while its start still exists. The
    // entry then has zero rows, so dropping its start keeps the sums right.
    refresh(index, Entry(), &none);
    m_entries.remove(index);
    m_starts.remove(index);
    m_ownStarts.remove(index);
    // The entries after it move up one.
    shiftChains(index + 1, -1);
    // With except at -1, every remaining holder of the value is rechecked, and a holder left on
    // its own loses its warning.
    for (int k = 0; k < 2; ++k)
        refreshChain(k, current.unique[k], -1);
    Q_EMIT summaryChanged();
    updateNotes();
}

// Only the Item column shows the name, so only that column is reported; nothing is reported while
// a check runs.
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
    // An append always adds the last item.
    itemInserted(m_items.count() - 1);
}

void ProblemsModel::endInsert() {
    // Takes the index held in m_inserting and resets it to -1.
    const qsizetype index = m_inserting;
    m_inserting = -1;
    itemInserted(index);
}

void ProblemsModel::beginRemove(qsizetype row) {
    // Keeps the row for endRemove(); itemRemoved() expects the list to have lost the item by then.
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
    // A record change rechecks the item; any other part only changes its name cell.
    if (part == Part::Record)
        itemChanged(row);
    else
        nameChanged(row);
}

void ProblemsModel::beginReplace() {
    // The list changes without reports until endReplace(): no view may read the old rows.
    beginResetModel();
    // endReplace() only acts when this is set.
    m_replacing = true;
}

// Closes the reset that beginReplace() opened, with no rows left, then restarts with the reader
// faults of the file now loaded, or with none if follow() was never called. restart() opens a
// second reset of its own.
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
    m_own.clear();
    m_ownStarts = {0};
    m_pendingOwn.clear();
    m_pendingOwnStarts = {0};
    m_checking = false;
    endResetModel();
    restart(m_readerFaults ? readerProblems(m_readerFaults()) : QList<Problem>());
}

// Each message becomes a fault with only its value set, and the reader rows change in place.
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

// countText(1234, Warning) gives "1,234 warnings". Only a count of exactly 1 takes the singular,
// so 0 gives "0 notes".
QString ProblemsModel::countText(int count, Problem::Severity severity) {
    static const char *const words[3][2] = {
        {"error", "errors"}, {"warning", "warnings"}, {"note", "notes"}};
    // English digit grouping whatever the desktop's language: the rest of the text is English.
    const QString number = QLocale(QLocale::English, QLocale::UnitedStates).toString(count);
    return QStringLiteral("%1 %2").arg(
        number, QLatin1String(words[severityIndex(severity)][count == 1 ? 0 : 1]));
}

QString ProblemsModel::summary() const {
    // No counts while checking, since they only fill in at finishFullCheck().
    if (m_checking)
        return tr("Checking...");
    return countText(errorCount(), Problem::Severity::Error) + QStringLiteral(", ") +
           countText(warningCount(), Problem::Severity::Warning) + QStringLiteral(", ") +
           countText(informationCount(), Problem::Severity::Information);
}

// The icons are indexed the way severityIndex() expects, and only the Severity column's decoration
// is reported changed.
void ProblemsModel::setSeverityIcons(const QIcon &error, const QIcon &warning, const QIcon &note) {
    m_icons[0] = error;
    m_icons[1] = warning;
    m_icons[2] = note;
    if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0, SeverityColumn), index(rowCount() - 1, SeverityColumn),
                           {Qt::DecorationRole});
    }
}

// Maps a view row to its item and its row within that item, or to entry -1 and its file row.
// upper_bound finds the last start not past the row, which skips items with no rows: starts
// {0,2,2,5} and item row 2 give entry 2, row 0.
ProblemsModel::Place ProblemsModel::place(int row) const {
    if (row < m_fileProblems.size())
        return {-1, row};
    const int itemRow = row - int(m_fileProblems.size());
    const auto at = std::upper_bound(m_starts.begin(), m_starts.end(), itemRow);
    const qsizetype index = (at - m_starts.begin()) - 1;
    return {index, itemRow - m_starts[index]};
}

// An item's rows hold its own problems first, then its duplicate warnings. The first warning row
// is key 0 if that one is shown, otherwise key 1.
Problem ProblemsModel::problemAt(Place at) const {
    if (at.entry < 0)
        return m_fileProblems[at.k];
    const Entry &entry = m_entries[at.entry];
    qsizetype k = at.k;
    if (k < entry.ownCount)
        return unstore(m_own[m_ownStarts[at.entry] + k], at.entry);
    k -= entry.ownCount;
    const int key = (k == 0 && entry.shownDuplicate[0]) ? 0 : 1;
    // The value is the record's own, as the list has it now.
    const int line = entry.uniqueRow[key];
    QByteArrayView value;
    if (at.entry < m_items.count() && line >= 0 && line < m_items.record(at.entry).count())
        value = ItemRecord::valueOf(m_items.record(at.entry).lineView(line));
    return ItemChecker::duplicateWarning(UniqueKey(key), value, line);
}

// An out-of-range row gives a default problem and item -1.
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

// Reads a cache that the row signals mark stale; an out-of-range row answers Error.
Problem::Severity ProblemsModel::severity(int row) const {
    if (row < 0 || row >= rowCount())
        return Problem::Severity::Error;
    if (!m_severitiesKnown)
        makeSeverities();
    return Problem::Severity(m_severities[row]);
}

// Writes one severity per row, in row order, mirroring problemAt(): the file rows, then each
// item's own problems and its warnings.
void ProblemsModel::makeSeverities() const {
    m_severities.resize(rowCount());
    char *out = m_severities.data();
    for (const Problem &problem : m_fileProblems)
        *out++ = char(problem.severity);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        const Stored *own = m_own.constData() + m_ownStarts[i];
        for (int k = 0; k < entry.ownCount; ++k)
            *out++ = char(severityOf(own[k]));
        // The duplicates after the item's own problems are warnings.
        for (int k = entry.ownCount; k < entry.rowCount(); ++k)
            *out++ = char(Problem::Severity::Warning);
    }
    Q_ASSERT(out == m_severities.constData() + m_severities.size());
    m_severitiesKnown = true;
}

// Compares rows a and b by the column's value, returning -1, 0 or 1, and out-of-range rows compare
// by row number. In the Item column, rows without an item come first and compare equal among
// themselves. Messages compare without their indentation, case folded.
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
    // The file rows plus every item's rows; the table has no children.
    return parent.isValid() ? 0 : int(m_fileProblems.size()) + m_starts.last();
}

int ProblemsModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Builds the problem afresh on each call, and the display and tooltip roles share one text. The
// custom roles give the item index (-1 for file rows), the record row and the severity index.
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
            if (item >= 0 && item < m_items.count())
                return CodePage::toUnicode(m_items.name(item));
            // A note about the whole catalogue: how many items it concerns.
            if (found.count > 0) {
                const QString number =
                    QLocale(QLocale::English, QLocale::UnitedStates).toString(found.count);
                return found.count == 1 ? tr("1 item") : tr("%1 items").arg(number);
            }
            return QString();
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
            // A line of 0 or less shows nothing.
            return found.line > 0 ? QVariant(qlonglong(found.line)) : QVariant();
        }
        return {};
    default:
        return {};
    }
}

QVariant ProblemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headers are given.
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
