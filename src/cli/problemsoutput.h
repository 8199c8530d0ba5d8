#pragma once

#include "cataloguetally.h"
#include "itemchecker.h"
#include "problem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class ItemList;

namespace Cli {

// What the check command prints beyond the validation's lines: the warnings (--warnings) and
// every problem as JSON (--json). Counts what needs the whole catalogue once, when made, and
// checks each item when asked for it, so that no more than one item's problems are held however
// large the catalogue. items must outlive it.
class ProblemsOutput {
public:
    // readerFaults: the reader's faults of the file (MessageLog::faults()), listed first in the
    // JSON output.
    ProblemsOutput(const ItemList &items, const QList<Fault> &readerFaults);

    // The lines to print after item's validation lines: "  Warning: " or "  Note: " followed by
    // the message (code page bytes), in the checker's order.
    QList<QByteArray> warningLines(qsizetype item) const;

    // The notes about the whole catalogue ("Note: Key OWNER is not a known key (3 items)"), to
    // print before the items.
    QList<QByteArray> catalogueLines() const;

    // Every problem (the reader's first, then the notes about the whole catalogue, then item by
    // item its errors, warnings and notes) as one JSON object a line, in UTF-8, without the line
    // end, each handed to line as it is made (the view is valid during the call only): {"file",
    // "item" (index or null), "name", "kind" (kindName()), "key" (the key concerned or null),
    // "line" (the file's line or null), "row" (the item's line or null), "severity" ("error",
    // "warning", "information"), "message" (without the log's indentation)}. Returns whether
    // one of them is an error: the reader reported something or an item fails validation.
    bool writeJson(const QString &file, const std::function<void(QByteArrayView)> &line) const;

    // The JSON name of a kind of problem: "no-colon", "missing-key", "unknown-key", ...
    static const char *kindName(Problem::Kind kind);

private:
    const ItemList &m_items;
    ItemChecker m_checker;
    QList<Problem> m_readerProblems;
    CatalogueTally m_tally;
};

} // namespace Cli
