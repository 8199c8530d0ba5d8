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

class EditingWorkflow;
class ItemList;

// Every problem of the stored items, one row each (item name, severity, message, the file's line
// for the reader's messages): the reader's messages of the last Load first, then item by item its
// errors (a dry run of the validation), its warnings and its duplicate NAZEV / IDPOLOZKY. Read
// only. Follows the ItemList as one of its observers: a change re-checks only the items it
// touches, and a catalogue of many items is checked in slices between events (isChecking()).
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

    // Takes the reader's messages from the workflow's log whenever the list is replaced (a
    // Load) and checks the catalogue at once. The workflow must outlive the model.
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
    // A NAZEV or IDPOLOZKY value by a 64-bit hash of its bytes; 0 for none. Two different values
    // with one hash: about one chance in 30 million for a catalogue of a million items.
    using Unique = quint64;
    static Unique uniqueOf(QByteArrayView value);
    struct Entry {
        QList<Problem> own;
        Unique unique[2] = {0, 0};
        int uniqueRow[2] = {-1, -1};
        bool shownDuplicate[2] = {false, false};
        // What the item adds to the catalogue's notes, as indexes into m_noteWords.
        QList<int> unknownKeys;
        int timestampShape = -1;
        int rowCount() const { return int(own.size()) + shownDuplicate[0] + shownDuplicate[1]; }
    };
    // Where a row comes from: a reader's message (entry -1, k its index) or problem k of entry.
    struct Place {
        qsizetype entry = -1;
        qsizetype k = 0;
    };

    Place place(int row) const;
    Problem problemAt(Place at) const;
    Entry checked(qsizetype index) const;
    // Starts a check of every item with fileProblems as the reader's; one model reset.
    void restart(QList<Problem> fileProblems);
    // Brings the rows of entry index in line with entry (when given) and the duplicate counts.
    void refresh(qsizetype index, const Entry *entry = nullptr);
    // The other entry holding value for key, whose duplicate warning may come or go.
    void refreshOther(UniqueKey key, Unique value, qsizetype except);
    void count(const Entry &entry, int sign);
    void countUnique(const Entry &entry, int sign);
    void rebuildStarts(qsizetype from);
    // The entries from from on begin delta rows later.
    void shiftStarts(qsizetype from, int delta);
    void itemInserted(qsizetype index);
    void itemRemoved(qsizetype index);
    void nameChanged(qsizetype index);
    void checkSlice();
    void finishFullCheck();
    static QList<Problem> readerProblems(const QList<Fault> &faults);
    int noteWord(QByteArray word) const;
    // Adds (sign 1) or takes away (-1) what entry adds to the catalogue's notes.
    void tallyNotes(const Entry &entry, int sign);
    // Shows the catalogue's notes as they are now, when they changed.
    void updateNotes();
    // Puts problems in place of part (the reader's problems or the notes), counts included.
    void replaceFileRows(QList<Problem> &part, QList<Problem> problems);

    const ItemList &m_items;
    ItemChecker m_checker;
    QList<Problem> m_fileProblems;
    QList<Entry> m_entries;
    QList<int> m_starts; // first row of each entry after the file problems; one more at the end
    QHash<Unique, int> m_uniqueCounts[2];
    int m_counts[3] = {0, 0, 0};
    bool m_checking = false;
    bool m_sliceQueued = false;
    bool m_replacing = false;
    bool m_listAlive = true;
    qsizetype m_removing = -1;
    qsizetype m_inserting = -1;
    QList<Entry> m_pending;
    std::function<QList<Fault>()> m_readerFaults;
    // The file-level rows are the reader's problems, then the catalogue's notes.
    QList<Problem> m_readerProblems;
    QList<Problem> m_notes;
    CatalogueTally m_tally;
    // Unknown keys and TIMESTAMP forms, each kept once however many items hold it.
    mutable QHash<QByteArray, int> m_noteIndex;
    mutable QList<QByteArray> m_noteWords;
    QIcon m_icons[3];
};
