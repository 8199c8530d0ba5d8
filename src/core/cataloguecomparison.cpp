/*
 * Compares two catalogues item by item. Items are first matched by their whole records with
 * matchSequences, using recordHash as the key and record equality as the test. Each run of
 * unmatched items between two matches is then matched again by display name. Name-matched items,
 * and a lone older and newer item left between name matches, become Changed entries whose lines
 * are compared by lineChanges in the same way; every other unmatched item is Removed or Added. The
 * counts grow as entries are appended, and summary() and toText() only read them.
 */
#include "cataloguecomparison.h"

#include "itemlist.h"
#include "sequencematch.h"

#include <QHash>

namespace {

// A key for matching: the line count and then each line are fed into one chained hash, so records
// with the same lines in the same order hash alike.
quint64 recordHash(const ItemRecord &record) {
    size_t h = qHash(record.count());
    for (qsizetype l = 0; l < record.count(); ++l)
        h = qHash(record.lineView(l), h);
    return h;
}

using LineChange = CatalogueComparison::LineChange;

QList<LineChange> lineChanges(const ItemRecord &older, const ItemRecord &newer) {
    QList<quint64> a;
    QList<quint64> b;
    for (qsizetype l = 0; l < older.count(); ++l)
        a.append(qHash(older.lineView(l)));
    for (qsizetype l = 0; l < newer.count(); ++l)
        b.append(qHash(newer.lineView(l)));
    MatchedPairs pairs = matchSequences(
        a, b, [&](qsizetype i, qsizetype j) { return older.lineView(i) == newer.lineView(j); });
    // A sentinel pair one past both ends, so that the loop below also emits the lines after the
    // last match; it is never reported itself.
    pairs.append({older.count(), newer.count()});

    QList<LineChange> out;
    qsizetype i = 0;
    qsizetype j = 0;
    for (const auto &[mi, mj] : std::as_const(pairs)) {
        // Lines between two matched ones, old against new in order.
        while (i < mi || j < mj) {
            LineChange change;
            if (i < mi) {
                change.hasOld = true;
                change.oldLine = older.line(i++);
            }
            if (j < mj) {
                change.hasNew = true;
                change.newLine = newer.line(j++);
            }
            out.append(change);
        }
        // Skip the matched line itself, which is equal on both sides.
        i = mi + 1;
        j = mj + 1;
    }
    return out;
}

} // namespace

CatalogueComparison::CatalogueComparison(const ItemList &older, const ItemList &newer) {
    QList<quint64> a;
    QList<quint64> b;
    a.reserve(older.count());
    b.reserve(newer.count());
    for (qsizetype i = 0; i < older.count(); ++i)
        a.append(recordHash(older.record(i)));
    for (qsizetype j = 0; j < newer.count(); ++j)
        b.append(recordHash(newer.record(j)));
    MatchedPairs matched = matchSequences(
        a, b, [&](qsizetype i, qsizetype j) { return older.record(i) == newer.record(j); });
    // Sentinel, as in lineChanges: it closes the run after the last matched item.
    matched.append({older.count(), newer.count()});

    auto addRemoved = [&](qsizetype i) {
        m_entries.append({Kind::Removed, i, -1, older.name(i), {}});
        ++m_removed;
    };
    auto addAdded = [&](qsizetype j) {
        m_entries.append({Kind::Added, -1, j, newer.name(j), {}});
        ++m_added;
    };
    auto addChanged = [&](qsizetype i, qsizetype j) {
        m_entries.append(
            {Kind::Changed, i, j, newer.name(j), lineChanges(older.record(i), newer.record(j))});
        ++m_changed;
    };

    qsizetype i = 0;
    qsizetype j = 0;
    for (const auto &[mi, mj] : std::as_const(matched)) {
        if (i < mi && j < mj) {
            // A run of unmatched items on both sides: pair them by display name.
            QList<quint64> an;
            QList<quint64> bn;
            for (qsizetype x = i; x < mi; ++x)
                an.append(qHash(older.name(x)));
            for (qsizetype y = j; y < mj; ++y)
                bn.append(qHash(newer.name(y)));
            // Here x and y count from the start of the run, that is from i and j.
            MatchedPairs named = matchSequences(an, bn, [&](qsizetype x, qsizetype y) {
                return older.name(i + x) == newer.name(j + y);
            });
            named.append({mi - i, mj - j});
            qsizetype x = 0;
            qsizetype y = 0;
            for (const auto &[nx, ny] : std::as_const(named)) {
                // Exactly one older and one newer item stand before this name match, or before the
                // end of the run, so they are taken as one renamed item. With a run of old [A] and
                // new [B] and no name match, named holds only the sentinel (1, 1), so A and B
                // become one changed entry.
                if (nx - x == 1 && ny - y == 1) {
                    addChanged(i + x, j + y);
                } else {
                    for (; x < nx; ++x)
                        addRemoved(i + x);
                    for (; y < ny; ++y)
                        addAdded(j + y);
                }
                // Every pair but the sentinel is a name match and so a changed item.
                if (nx < mi - i)
                    addChanged(i + nx, j + ny);
                x = nx + 1;
                y = ny + 1;
            }
        } else {
            for (; i < mi; ++i)
                addRemoved(i);
            for (; j < mj; ++j)
                addAdded(j);
        }
        // The record-matched item is equal and gets no entry.
        i = mi + 1;
        j = mj + 1;
    }
}

QByteArray CatalogueComparison::summary() const {
    return QByteArray::number(m_added) + " added, " + QByteArray::number(m_removed) + " removed, " +
           QByteArray::number(m_changed) + " changed";
}

QList<QByteArray> CatalogueComparison::toText() const {
    QList<QByteArray> out{summary()};
    for (const Entry &entry : m_entries) {
        const char *mark = entry.kind == Kind::Added     ? "+ "
                           : entry.kind == Kind::Removed ? "- "
                                                         : "~ ";
        const qsizetype index = entry.kind == Kind::Removed ? entry.oldIndex : entry.newIndex;
        // The number counts from 1 in the catalogue that holds the item.
        out.append(mark + entry.name + " (item " + QByteArray::number(index + 1) + ")");
        for (const LineChange &line : entry.lines) {
            if (line.hasOld)
                out.append("    - " + line.oldLine);
            if (line.hasNew)
                out.append("    + " + line.newLine);
        }
    }
    return out;
}
