#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class ItemRecord;
class MessageLog;
struct Fault;

// Checks rows KEY=value (grid rows or a record's lines) before they may be stored as an item:
// the required keys NAZEV and TYP (case-insensitive lookup), no key twice (exact comparison, ICON
// excepted), no empty value and a well-formed OBLAST. Every fault is appended to log, in row order
// (each row's duplicates with later rows, then its value); "  Check OK" is appended only on
// success. Returns whether the rows pass; no rows never pass. The faults are appended as records
// (MessageLog::faults()), worded by Fault::logLine().
bool ValidateGrid(const QList<QByteArray> &rows, MessageLog &log);
bool ValidateGrid(const ItemRecord &rows, MessageLog &log);
// The same dry: the fault records appended to faults, in the same order, and nothing else.
bool ValidateGrid(const ItemRecord &rows, QList<Fault> &faults);
// The same with the duplicate key faults of one row, which are alike (one for every later row
// with its key), as one record whose count says how many it stands for: as many records as the
// item has rows at most, however many pairs of rows share a key.
bool ValidateGridRuns(const ItemRecord &rows, QList<Fault> &faults);

// Takes the lines of a validation one at a time, as they are found.
class ValidationLines {
public:
    // text is the line as the log would hold it; it is valid during the call only.
    virtual void line(QByteArrayView text) = 0;

protected:
    ~ValidationLines() = default;
};
// The same lines as the log gets, handed to out as they are found ("  Check OK" last on
// success), and no record kept: for a caller that only passes them on.
bool ValidateGrid(const ItemRecord &rows, ValidationLines &out);

// True when value holds only ".", "/" and the digits (an empty value passes); otherwise appends
// "  Spatny format oblasti: " + value to log (a BadArea fault without a row) and returns false.
bool CheckArea(QByteArrayView value, MessageLog &log);
