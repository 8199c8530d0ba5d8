#pragma once

#include "cataloguetally.h"
#include "problem.h"
#include "timestampreader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QLocale>

class ItemList;
class ItemRecord;

// The problems of one stored item, without touching anything else: its errors are a dry run of
// ValidateGrid over the record (its fault records, "Check OK" left out), its warnings the format
// checks of its values. What needs the whole catalogue (duplicate names and ids, unknown keys,
// TIMESTAMP forms) is counted by a CatalogueTally from each item's facts().
class ItemChecker {
public:
    // Timestamps are read back in locale.
    explicit ItemChecker(const QLocale &locale = QLocale());

    // Appends the validation's faults for record as problems, each with the row it concerns
    // where there is one.
    void errors(const ItemRecord &record, QList<Problem> &out) const;
    // The same with a row's duplicate key, one fault for every later row with its key, as one
    // problem whose count says how many (repeats()): an item of n rows gives n problems at most,
    // although n rows of one key are n(n-1)/2 faults.
    void errorRuns(const ItemRecord &record, QList<Problem> &out) const;
    // How many alike problems problem stands for: the count of a duplicate key, 1 otherwise.
    static qint64 repeats(const Problem &problem) {
        return problem.kind == Problem::Kind::DuplicateKey && problem.count > 0 ? problem.count : 1;
    }
    // Lists the problems from from on one by one, each duplicate key as many times as it stands
    // for, up to shownPairs duplicate keys in all; the pairs beyond them become one problem
    // after the last listed one (morePairs()). Without a limit (-1) every pair is listed.
    static void listPairs(QList<Problem> &problems, qsizetype from, qint64 shownPairs);
    // The problem that stands for count duplicate keys not listed: an error of the whole item,
    // "Duplicitni parametr: 1,234 more pairs not listed", its count the pairs.
    static Problem morePairs(qint64 count);
    // Appends the warnings about record's own values, in row order. Unknown keys and TIMESTAMP
    // values in another locale's form are left to the catalogue's notes (CatalogueTally).
    void warnings(const ItemRecord &record, QList<Problem> &out) const;
    // record's share of a CatalogueTally.
    CatalogueTally::ItemFacts facts(const ItemRecord &record) const;

    // The keys whose values must differ from item to item, and the value of one in record (the
    // first line with the key, any case) with its row; an empty value counts as none. The view
    // lasts as long as the record is not changed.
    using UniqueKey = CatalogueTally::UniqueKey;
    static QByteArrayView uniqueValue(const ItemRecord &record, UniqueKey key, int *row = nullptr);
    static Problem duplicateWarning(UniqueKey key, QByteArrayView value, int row);

    // Every problem of a catalogue: the reader's faults first (with their file lines), then the
    // notes about the whole catalogue, then item by item its errors (when withErrors), its
    // warnings and its duplicate NAZEV / IDPOLOZKY (exact counts). itemOf receives the item
    // index of each problem, -1 for the reader's and the catalogue's. Every duplicate-key pair
    // is listed, so this holds as many problems as check prints: for tests and small catalogues.
    QList<Problem> checkCatalogue(const ItemList &items, const QList<Fault> &readerFaults,
                                  bool withErrors, QList<qsizetype> &itemOf) const;
    // The same a piece at a time, for a catalogue too large to hold all its problems: the tally
    // of every item's facts (its notes(), and what itemProblems() needs), then the problems of
    // one item as checkCatalogue() lists them, appended to out, with the duplicate keys as
    // errorRuns() gives them (listPairs() lists them one by one).
    CatalogueTally tallyOf(const ItemList &items) const;
    void itemProblems(const ItemRecord &record, const CatalogueTally &tally, bool withErrors,
                      QList<Problem> &out) const;

    // A reader's fault as a problem.
    static Problem readerProblem(const Fault &fault) { return Problem::of(fault); }

private:
    TimestampReader m_timestamps;
};
