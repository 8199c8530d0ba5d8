#pragma once

#include "problem.h"
#include "timestampreader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QLocale>

class ItemList;
class ItemRecord;

// The problems of one stored item, without touching anything else: its errors are a dry run of
// ValidateGrid over the record (the same texts, "  Check OK" left out), its warnings the format
// checks of its values. Duplicate names and ids need the whole catalogue: see duplicateWarning().
class ItemChecker {
public:
    // Timestamps are read back in locale.
    explicit ItemChecker(const QLocale &locale = QLocale());

    // Appends the validation's messages for record, each with the row it concerns where there is
    // one.
    void errors(const ItemRecord &record, QList<Problem> &out) const;
    // Appends the warnings and information about record's own values, in row order.
    void warnings(const ItemRecord &record, QList<Problem> &out) const;

    // The keys whose values must differ from item to item, and the value of one in record (the
    // first line with the key, any case) with its row; an empty value counts as none. The view
    // lasts as long as the record is not changed.
    enum class UniqueKey { Name, Id };
    static QByteArrayView uniqueValue(const ItemRecord &record, UniqueKey key, int *row = nullptr);
    static Problem duplicateWarning(UniqueKey key, QByteArrayView value, int row);

    // Every problem of a catalogue: the reader's messages first (file-level, with their line
    // numbers), then item by item its errors (when withErrors) and its warnings, duplicates last.
    // itemOf receives the item index of each problem, -1 for the reader's.
    QList<Problem> checkCatalogue(const ItemList &items, const QList<QByteArray> &readerMessages,
                                  bool withErrors, QList<qsizetype> &itemOf) const;

    // A reader's message as a problem, with the line number its text names.
    static Problem readerProblem(const QByteArray &message);

private:
    TimestampReader m_timestamps;
};
