#pragma once

#include "cataloguetally.h"
#include "itemchecker.h"
#include "listobserver.h"
#include "problem.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QIcon>
#include <QList>

#include <functional>
#include <utility>

class EditingWorkflow;
class ItemList;
class ItemRecord;

// Every problem of the stored items, one row each (item name, or for a note about the whole
// catalogue the number of items it concerns; severity, message, the file's line for the reader's
// messages): the reader's messages of the last Load first, then item by item its
// errors (a dry run of the validation), its warnings and its duplicate NAZEV / IDPOLOZKY. Read
// only. Follows the ItemList as one of its observers: a change re-checks only the items it
// touches, and a catalogue of many items is checked in slices between events (isChecking()).
// An item's repeated keys show their first pairs and then one row that counts the rest, so that
// an item whose pairs grow with the square of its lines costs rows in proportion to its lines.
// Messages are shown without leading spaces.
class ProblemsModel : public QAbstractTableModel, public ListObserver {
    Q_OBJECT

public:
    enum Column { ItemColumn, SeverityColumn, MessageColumn, LineColumn, ColumnCount };
    enum Role {
        ItemIndexRole = Qt::UserRole, // qsizetype as qlonglong; -1 for the reader's messages
        RecordRowRole,                // the record's line the problem is about, -1 for none
        SeverityRole,                 // Problem::Severity as int
    };

    // items should outlive the model (a window may destroy them first, but then nothing else may
    // be asked of the model). The model follows the list's changes from now on; nothing is
    // checked until the list changes or is told to (itemsReset(), follow()).
    explicit ProblemsModel(const ItemList &items, const QLocale &locale = QLocale(),
                           QObject *parent = nullptr);
    ~ProblemsModel() override;

    // Takes the reader's messages of the file the catalogue was read from (the workflow's
    // file()) whenever the list is replaced (Load, a drop, File New, their Undo) and checks the
    // catalogue at once. The workflow must outlive the model.
    void follow(EditingWorkflow &workflow);

    // Checks every item again.
    void itemsReset();
    // Checks the item at index again.
    void itemChanged(qsizetype index);
    // The reader's faults of the last Load (MessageLog::faults()).
    void setReaderFaults(const QList<Fault> &faults);
    // Messages without records, each an error without a line.
    void setReaderMessages(const QList<QByteArray> &messages);

    // A full check is under way; its rows appear when it ends.
    bool isChecking() const { return m_checking; }
    // Ends a full check under way at once.
    void finishCheck();

    int errorCount() const { return m_counts[0]; }
    int warningCount() const { return m_counts[1]; }
    int informationCount() const { return m_counts[2]; }
    int count(Problem::Severity severity) const { return m_counts[int(severity)]; }
    // "1 error", "1,176 warnings", "3 notes": English digit grouping whatever the locale.
    static QString countText(int count, Problem::Severity severity);
    // "15 errors, 1,176 warnings, 3 notes"; "Checking..." during a full check.
    QString summary() const;

    // The hash that groups NAZEV / IDPOLOZKY values before their bytes are compared. Any function
    // gives the same rows, a poor one only costs time. Set it before anything is checked.
    using ValueHash = quint64 (*)(QByteArrayView value);
    void setValueHash(ValueHash hash) { m_valueHash = hash; }

    // The icons shown beside the severity's word; none by default.
    void setSeverityIcons(const QIcon &error, const QIcon &warning, const QIcon &note);

    // The problem at row and the item it belongs to (-1 for the reader's messages).
    Problem problem(int row, qsizetype *item = nullptr) const;
    Problem::Severity severity(int row) const;
    // Orders rows a and b by what column shows (for the message, without leading spaces; for the
    // item, its name ignoring case): negative, 0 or positive.
    int compare(int a, int b, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // The counts or the checking state changed.
    void summaryChanged();

protected:
    // The list's reports.
    void endAppend() override;
    void beginInsert(qsizetype row) override { m_inserting = row; }
    void endInsert() override;
    void beginRemove(qsizetype row) override;
    void endRemove() override;
    void endClear() override;
    void changed(qsizetype row, Part part) override;
    void beginReplace() override;
    void endReplace() override;
    void sequenceDestroyed() override { m_listAlive = false; }

private:
    using UniqueKey = ItemChecker::UniqueKey;
    // A NAZEV or IDPOLOZKY value by a 32-bit hash of its bytes; 0 for none. The entries are
    // chained by hash buckets (Entry::sameNext, m_heads), and the values themselves are compared
    // in the list's records, so that the counts are exact without a copy of any value.
    using Unique = quint32;
    static quint64 defaultHash(QByteArrayView value);
    Unique uniqueOf(QByteArrayView value) const;
    // A problem of an item as the model keeps it: its kind and row, its key and value taken from
    // the record when it is shown, so that no text of the catalogue is held twice.
    struct Stored {
        enum KeyFrom : quint8 { NoKey, RowKey, Unusual, RequiredKey };
        Problem::Kind kind = Problem::Kind::Unspecified;
        quint8 key = NoKey;    // a KeyFrom; RequiredKey + i for CatalogueTerms::RequiredKeys[i]
        bool rowValue = false; // the value is the row's
        int row = -1;          // the record's row; for Unusual, the index in m_unusual
        friend bool operator==(const Stored &, const Stored &) = default;
    };
    Stored store(const Problem &problem, const ItemRecord &record) const;
    Problem unstore(const Stored &stored, qsizetype index) const;
    Problem::Severity severityOf(const Stored &stored) const;
    // An item's share of the rows: its own problems are m_own[m_ownStarts[i]...], ownCount of
    // them, followed by its duplicate warnings.
    struct Entry {
        Unique unique[2] = {0, 0};
        int uniqueRow[2] = {-1, -1};
        // The next entry in the bucket of its hash, -1 at the end of the chain.
        int sameNext[2] = {-1, -1};
        bool shownDuplicate[2] = {false, false};
        // What the item adds to the catalogue's notes, as indexes into m_noteWords: a bit for each
        // of the first 64 words, the others in m_moreNotes[moreNotes] (-1 for none).
        quint64 notes = 0;
        int moreNotes = -1;
        int ownCount = 0;
        int rowCount() const { return ownCount + shownDuplicate[0] + shownDuplicate[1]; }
    };
    // An entry just checked, with its own problems.
    struct Checked {
        Entry entry;
        QList<Stored> own;
    };
    // Where a row comes from: a reader's message (entry -1, k its index) or problem k of entry.
    struct Place {
        qsizetype entry = -1;
        qsizetype k = 0;
    };

    Place place(int row) const;
    Problem problemAt(Place at) const;
    Checked checked(qsizetype index) const;
    void appendPending(Checked checked);
    // Puts with in place of the problems of entry index in own, starts following.
    static void replaceOwn(QList<Stored> &own, QList<int> &starts, qsizetype index,
                           const QList<Stored> &with);
    // Starts a check of every item with fileProblems as the reader's; one model reset.
    void restart(QList<Problem> fileProblems);
    // Brings the rows of entry index in line with entry (its duplicate warnings as it says).
    // recordChanged: the record was changed, so that rows that stay may read differently.
    // own: the entry's own problems, or null for those it has.
    void refresh(qsizetype index, const Entry &entry, const QList<Stored> *own,
                 bool recordChanged = false);
    // The value of entry index for key k, as its record holds it now.
    QByteArrayView uniqueValue(qsizetype index, int k) const;
    // Puts entry index into, or takes it out of, the chain of its hash for key k.
    void link(qsizetype index, int k);
    void unlink(qsizetype index, int k);
    // The first entry of the bucket of hash for key k, -1 for none.
    int firstOf(int k, Unique hash) const;
    // Makes room in the buckets of key k for linked entries, relinking every entry linked now.
    void reserveBuckets(int k, qsizetype linked);
    // Whether an entry of hash other than except holds the bytes value.
    bool heldByOther(int k, Unique hash, QByteArrayView value, qsizetype except) const;
    // Each entry of hash, with whether another entry holds its very value.
    QList<std::pair<qsizetype, bool>> duplicatesAmong(int k, Unique hash) const;
    // Brings the duplicate warnings of the chain of hash in line, except entry except's.
    void refreshChain(int k, Unique hash, qsizetype except);
    void count(const Entry &entry, const Stored *own, int sign);
    void rebuildStarts(qsizetype from);
    // The entries from from on begin delta rows later.
    void shiftStarts(qsizetype from, int delta);
    void itemInserted(qsizetype index);
    // The entries from from on, as the hash chains name them, are delta further down.
    void shiftChains(qsizetype from, int delta);
    void itemRemoved(qsizetype index);
    void nameChanged(qsizetype index);
    void checkSlice();
    void finishFullCheck();
    // Makes m_severities from the rows as they stand.
    void makeSeverities() const;
    static QList<Problem> readerProblems(const QList<Fault> &faults);
    // The index of an unknown key (shape false) or a TIMESTAMP form in m_noteWords.
    int noteWord(const QByteArray &word, bool shape) const;
    // Gives back entry's slot in m_moreNotes.
    void releaseNotes(Entry &entry);
    // Adds (sign 1) or takes away (-1) what entry adds to the catalogue's notes.
    void tallyNotes(const Entry &entry, int sign);
    // Shows the catalogue's notes as they are now, when they changed.
    void updateNotes();
    // Puts problems in place of part (the reader's problems or the notes), counts included, and
    // reports the rows that came, went or changed.
    void replaceFileRows(QList<Problem> &part, QList<Problem> problems);
    // The same without a report, inside a reset.
    void takeFileRows(QList<Problem> &part, QList<Problem> problems);

    const ItemList &m_items;
    ItemChecker m_checker;
    QList<Problem> m_fileProblems;
    QList<Entry> m_entries;
    QList<int> m_starts; // first row of each entry after the file problems; one more at the end
    // The first entry of each bucket (hash & (size - 1)), -1 for none; a power of two or empty.
    QList<int> m_heads[2];
    qsizetype m_linked[2] = {0, 0};
    int m_counts[3] = {0, 0, 0};
    bool m_checking = false;
    bool m_sliceQueued = false;
    bool m_replacing = false;
    bool m_listAlive = true;
    qsizetype m_removing = -1;
    qsizetype m_inserting = -1;
    QList<Entry> m_pending;
    QList<Stored> m_own, m_pendingOwn;
    QList<int> m_ownStarts{0}, m_pendingOwnStarts{0}; // one more than the entries
    std::function<QList<Fault>()> m_readerFaults;
    // The file-level rows are the reader's problems, then the catalogue's notes.
    QList<Problem> m_readerProblems;
    QList<Problem> m_notes;
    CatalogueTally m_tally;
    // Unknown keys and TIMESTAMP forms, each kept once however many items hold it.
    mutable QHash<QByteArray, int> m_noteIndex; // by 'K' or 'T' and the word
    mutable QList<QByteArray> m_noteWords;
    mutable QList<bool> m_noteIsShape;
    mutable QList<QList<int>> m_moreNotes;
    mutable QList<int> m_freeMoreNotes;
    QIcon m_icons[3];
    ValueHash m_valueHash = &defaultHash;
    // Problems that the record cannot give back (none that the checker makes today); kept until
    // the next full check.
    mutable QList<Problem> m_unusual;
    // The severity of every row, a byte each, made when first asked for after the rows changed:
    // a sort by severity reads a byte per comparison instead of looking the row's item up.
    mutable QByteArray m_severities;
    mutable bool m_severitiesKnown = false;
};
