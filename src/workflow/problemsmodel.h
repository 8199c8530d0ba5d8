#pragma once

#include "itemchecker.h"
#include "problem.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>

class EditingWorkflow;
class ItemList;

// Every problem of the stored items, one row each (item name, severity, message, the file's line
// for the reader's messages): the reader's messages of the last Load first, then item by item its
// errors (a dry run of the validation), its warnings and its duplicate NAZEV / IDPOLOZKY. Read
// only. Kept up to date item by item: a change re-checks only the items it touches, and a
// catalogue of many items is checked in slices between events (isChecking()).
class ProblemsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { ItemColumn, SeverityColumn, MessageColumn, LineColumn, ColumnCount };
    enum Role {
        ItemIndexRole = Qt::UserRole, // qsizetype as qlonglong; -1 for the reader's messages
        RecordRowRole,                // the record's line the problem is about, -1 for none
        SeverityRole,                 // Problem::Severity as int
    };

    // items must outlive the model. Nothing is checked until told of the items (itemsReset()).
    explicit ProblemsModel(const ItemList &items, const QLocale &locale = QLocale(),
                           QObject *parent = nullptr);

    // Follows the workflow's catalogue from now on (its list model's reports, the log for the
    // reader's messages, a stored item) and checks it at once. The workflow must outlive the model.
    void follow(EditingWorkflow &workflow);

    // What changed in the items.
    void itemsReset();
    void itemsInserted(qsizetype first, qsizetype last);
    void itemsRemoved(qsizetype first, qsizetype last);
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
    // "3 errors, 12 warnings", notes added when there are any; "Checking..." during a full check.
    QString summary() const;

    // The problem at row and the item it belongs to (-1 for the reader's messages).
    Problem problem(int row, qsizetype *item = nullptr) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // The counts or the checking state changed.
    void summaryChanged();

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
        int rowCount() const { return int(own.size()) + shownDuplicate[0] + shownDuplicate[1]; }
    };

    Entry checked(qsizetype index) const;
    // Brings the rows of entry index in line with entry (when given) and the duplicate counts.
    void refresh(qsizetype index, const Entry *entry = nullptr);
    // The other entry holding value for key, whose duplicate warning may come or go.
    void refreshOther(UniqueKey key, Unique value, qsizetype except);
    void count(const Entry &entry, int sign);
    void countUnique(const Entry &entry, int sign);
    void rebuildStarts(qsizetype from);
    // The entries from from on begin delta rows later.
    void shiftStarts(qsizetype from, int delta);
    void checkSlice();
    void finishFullCheck();

    const ItemList &m_items;
    ItemChecker m_checker;
    QList<Problem> m_fileProblems;
    QList<Entry> m_entries;
    QList<int> m_starts; // first row of each entry after the file problems; one more at the end
    QHash<Unique, int> m_uniqueCounts[2];
    int m_counts[3] = {0, 0, 0};
    bool m_checking = false;
    bool m_sliceQueued = false;
    QList<Entry> m_pending;
    EditingWorkflow *m_workflow = nullptr;
};
