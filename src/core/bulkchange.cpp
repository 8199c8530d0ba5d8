/*
 * Holds one change to catalogue items (set a key's value, rename a key, or remove it) and applies
 * it to records whose lines are key=value text. changedLines counts the lines a record would gain,
 * lose or alter. It is shared by the counting methods and by applyTo, so counting a change and
 * applying it give the same figures. The apply methods return new records with their indexes
 * instead of touching the ItemList. matching picks indexes by a regular expression for callers
 * that narrow the change.
 */
#include "bulkchange.h"

#include "codepage.h"
#include "itemlist.h"
#include "readsback.h"

#include <algorithm>

namespace {

// An empty key is refused here. Other key faults are left to ReadsBack, with what naming the key
// in the message.
QString keyProblem(const QByteArray &key, QStringView what) {
    if (key.isEmpty())
        return what.toString() + QStringLiteral(" is empty");
    return ReadsBack::keyProblem(key, what);
}

QByteArray line(QByteArrayView key, QByteArrayView value) {
    QByteArray text;
    text.reserve(key.size() + 1 + value.size());
    return text.append(key).append('=').append(value);
}

// Whether the key of line (the text before its first "=") is key, which holds no "=": then the
// line's key is key exactly when the line goes on with "=" right after key's length. A line
// without "=" has no key, not an empty one.
bool sameKey(QByteArrayView line, QByteArrayView key) {
    // Example: key OWNER matches "owner=Ann", where line[5] is '=', but not "OWNERS=x" and not a
    // bare "OWNER" line.
    const qsizetype n = key.size();
    return line.size() > n && line[n] == '=' && CodePage::equalsIgnoreCase(line.first(n), key);
}

} // namespace

BulkChange::BulkChange(Operation operation, QByteArray key, QByteArray argument)
    : m_operation(operation)
    , m_key(std::move(key))
    , m_argument(std::move(argument)) {
}

BulkChange BulkChange::setValue(QByteArray key, QByteArray value) {
    return BulkChange(Operation::SetValue, std::move(key), std::move(value));
}

BulkChange BulkChange::renameKey(QByteArray key, QByteArray newKey) {
    return BulkChange(Operation::RenameKey, std::move(key), std::move(newKey));
}

BulkChange BulkChange::removeKey(QByteArray key) {
    return BulkChange(Operation::RemoveKey, std::move(key), {});
}

QString BulkChange::problem() const {
    if (const QString wrong = keyProblem(m_key, u"the key"); !wrong.isEmpty())
        return wrong;
    if (m_operation == Operation::RenameKey)
        return keyProblem(m_argument, u"the new key");
    if (m_operation == Operation::SetValue)
        return ReadsBack::valueProblem(m_key, m_argument);
    return {};
}

// A key holding "=" matches nothing. Without the early return, key "a=b" would pass sameKey on the
// line "a=b=c", whose key is only "a".
qsizetype BulkChange::changedLines(const ItemRecord &record) const {
    // No line's key holds "=".
    if (m_key.contains('='))
        return 0;
    qsizetype lines = 0;
    bool found = false;
    for (qsizetype i = 0; i < record.count(); ++i) {
        const QByteArrayView line = record.lineView(i);
        if (!sameKey(line, m_key))
            continue;
        found = true;
        switch (m_operation) {
        case Operation::SetValue:
            // Setting the value a line already has is no change. Every matching line counts, not
            // just the first.
            lines += ItemRecord::valueOf(line) != QByteArrayView(m_argument);
            break;
        case Operation::RenameKey:
            // Lines are found ignoring case, but here the key bytes compare exactly, so renaming
            // owner to OWNER counts as a change.
            lines += ItemRecord::keyOf(line) != QByteArrayView(m_argument);
            break;
        case Operation::RemoveKey:
            ++lines;
            break;
        }
    }
    // An item without such a line gains one, which applyTo appends at its end.
    if (!found && m_operation == Operation::SetValue)
        lines = 1;
    return lines;
}

std::optional<ItemRecord> BulkChange::applyTo(const ItemRecord &record, qsizetype &lines) const {
    lines = changedLines(record);
    // Unchanged records are not rebuilt, so the caller gets nothing and leaves the item as it is.
    if (lines == 0)
        return std::nullopt;
    // Lines left as they are point into record's text; only the changed ones are made anew.
    QList<QByteArray> out;
    out.reserve(record.count() + 1);
    bool found = false;
    for (qsizetype i = 0; i < record.count(); ++i) {
        const QByteArrayView line = record.lineView(i);
        if (!sameKey(line, m_key)) {
            // fromRawData copies nothing, so record must stay alive until fromLines has been
            // called.
            out.append(QByteArray::fromRawData(line.data(), line.size()));
            continue;
        }
        found = true;
        switch (m_operation) {
        case Operation::SetValue:
            // The line keeps its own spelling of the key; only the value is replaced.
            out.append(::line(ItemRecord::keyOf(line), m_argument));
            break;
        case Operation::RenameKey:
            out.append(::line(m_argument, ItemRecord::valueOf(line)));
            break;
        case Operation::RemoveKey:
            break;
        }
    }
    if (!found && m_operation == Operation::SetValue)
        out.append(::line(m_key, m_argument));
    return ItemRecord::fromLines(out);
}

template <typename Each>
void BulkChange::forSelected(const ItemList &items, const QList<qsizetype> &indexes,
                             Each each) const {
    // Sorted and deduplicated, so an index given twice is changed and counted once and changes
    // come in ascending order. Indexes outside the list are skipped.
    QList<qsizetype> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (const qsizetype index : sorted) {
        if (index >= 0 && index < items.count())
            each(index);
    }
}

BulkChange::Outcome BulkChange::apply(const ItemList &items,
                                      const QList<qsizetype> &indexes) const {
    Outcome outcome;
    forSelected(items, indexes, [&](qsizetype index) {
        qsizetype lines = 0;
        if (std::optional<ItemRecord> record = applyTo(items.record(index), lines)) {
            outcome.changes.append({index, std::move(*record)});
            outcome.counts.lines += lines;
        }
    });
    outcome.counts.items = outcome.changes.size();
    return outcome;
}

BulkChange::Outcome BulkChange::applyToAll(const ItemList &items) const {
    Outcome outcome;
    for (qsizetype index = 0; index < items.count(); ++index) {
        qsizetype lines = 0;
        if (std::optional<ItemRecord> record = applyTo(items.record(index), lines)) {
            outcome.changes.append({index, std::move(*record)});
            outcome.counts.lines += lines;
        }
    }
    outcome.counts.items = outcome.changes.size();
    return outcome;
}

BulkChange::Counts BulkChange::count(const ItemList &items, const QList<qsizetype> &indexes) const {
    Counts counts;
    forSelected(items, indexes, [&](qsizetype index) {
        const qsizetype lines = changedLines(items.record(index));
        // Gives the same figures apply would, without building any record.
        counts.items += lines > 0;
        counts.lines += lines;
    });
    return counts;
}

BulkChange::Counts BulkChange::countAll(const ItemList &items) const {
    Counts counts;
    for (qsizetype index = 0; index < items.count(); ++index) {
        const qsizetype lines = changedLines(items.record(index));
        counts.items += lines > 0;
        counts.lines += lines;
    }
    return counts;
}

QList<qsizetype> BulkChange::matching(const ItemList &items, const QRegularExpression &expression,
                                      Where where) {
    const bool names = where == Where::Names || where == Where::All;
    const bool keys = where == Where::Keys || where == Where::All;
    const bool values = where == Where::Values || where == Where::All;
    auto matches = [&](QByteArrayView text) {
        // Records hold code page bytes, so each text is turned into Unicode before it is matched.
        return expression.match(CodePage::toUnicode(text)).hasMatch();
    };
    QList<qsizetype> found;
    for (qsizetype index = 0; index < items.count(); ++index) {
        const ItemRecord &record = items.record(index);
        // The name is tested first, and lines are searched only while nothing has matched. An item
        // is listed once however many places match.
        bool hit = names && matches(items.name(index));
        for (qsizetype line = 0; !hit && line < record.count(); ++line) {
            const QByteArrayView text = record.lineView(line);
            hit = (keys && matches(ItemRecord::keyOf(text))) ||
                  (values && matches(ItemRecord::valueOf(text)));
        }
        if (hit)
            found.append(index);
    }
    return found;
}
