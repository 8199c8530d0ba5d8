#pragma once

#include "problem.h"

#include <QByteArray>
#include <QList>
#include <QString>

class ItemList;

namespace Cli {

// What the check command prints beyond the validation's lines: the warnings (--warnings) and
// every problem as JSON (--json). Checks the items once, when made; items must outlive it.
class ProblemsOutput {
public:
    // readerFaults: the reader's faults of the file (MessageLog::faults()), listed first in the
    // JSON output.
    ProblemsOutput(const ItemList &items, const QList<Fault> &readerFaults);

    // Whether an error was found: the reader reported something or an item fails validation.
    bool hasErrors() const { return m_errors > 0; }

    // The lines to print after item's validation lines: "  Warning: " or "  Note: " followed by
    // the message (code page bytes), in the checker's order. Ask for items in ascending order.
    QList<QByteArray> warningLines(qsizetype item);

    // The notes about the whole catalogue ("Note: Key OWNER is not a known key (3 items)"), to
    // print before the items.
    QList<QByteArray> catalogueLines() const;

    // Every problem (the reader's first, then the notes about the whole catalogue, then item by
    // item its errors, warnings and notes) as one JSON object a line, in UTF-8, without the line
    // end: {"file", "item" (index or null), "name", "kind" (kindName()), "key" (the key
    // concerned or null), "line" (the file's line or null), "row" (the item's line or null),
    // "severity" ("error", "warning", "information"), "message" (without the log's indentation)}.
    QList<QByteArray> jsonLines(const QString &file) const;

    // The JSON name of a kind of problem: "no-colon", "missing-key", "unknown-key", ...
    static const char *kindName(Problem::Kind kind);

private:
    const ItemList &m_items;
    QList<Problem> m_problems;
    QList<qsizetype> m_itemOf;
    qsizetype m_next = 0; // the first problem warningLines() has not passed
    int m_errors = 0;
};

} // namespace Cli
