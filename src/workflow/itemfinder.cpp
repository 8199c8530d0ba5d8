/*
 * Searches an ItemList entry by entry, either for a case-folded byte text or for a
 * case-insensitive regular expression. setQuery() prepares the folded needle and the bytes that
 * fold to its first byte. searchUntil() walks the entries from m_checked in blocks, testing each
 * with check() over keys, values and name as the scope allows. Matches stay sorted by item, so the
 * change handlers and next()/previous() use binary search. The handlers keep m_checked and
 * m_matches in step with the list.
 */
#include "itemfinder.h"

#include "catalogueterms.h"
#include "codepage.h"
#include "itemlist.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <array>

namespace {

const std::array<unsigned char, 256> &foldTable() {
    // Built once on first use from CodePage::foldCase(), so each later fold is one table lookup.
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[size_t(b)] = CodePage::foldCase(static_cast<unsigned char>(b));
        return t;
    }();
    return table;
}

// Whether text holds needle (already folded), comparing folded bytes. firsts are the bytes that
// fold to needle's first one (one or two): where there are two, the scan looks for either 16
// bytes at a time.
bool holdsFolded(QByteArrayView text, QByteArrayView needle, const unsigned char *firsts,
                 int firstCount) {
    const qsizetype n = needle.size();
    if (n == 0 || text.size() < n)
        return false;
    const auto &fold = foldTable();
    const auto *t = reinterpret_cast<const unsigned char *>(text.data());
    const auto *w = reinterpret_cast<const unsigned char *>(needle.data());
    const unsigned char first = w[0];
    const qsizetype lastStart = text.size() - n;
    // Starts at j = 1 because the caller already matched the first byte; the needle is folded
    // already, so only text bytes are folded here.
    auto matchesAt = [&](qsizetype i) {
        qsizetype j = 1;
        while (j < n && fold[t[i + j]] == w[j])
            ++j;
        return j == n;
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    // When more than two bytes fold to the first one, the vector scan is skipped and the byte loop
    // below does all the work.
    if (firstCount <= 2) {
        const __m128i a = _mm_set1_epi8(char(firsts[0]));
        const __m128i b = _mm_set1_epi8(char(firsts[firstCount - 1]));
        // Stops before a chunk would read past the text or once i passes lastStart; the byte loop
        // below carries on from i.
        for (; i + 16 <= text.size() && i <= lastStart; i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
            // Bit k is set when byte i + k equals either candidate, so hits at bytes 2 and 9 give
            // mask 0x204.
            unsigned mask = unsigned(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(chunk, a), _mm_cmpeq_epi8(chunk, b))));
            while (mask) {
                const qsizetype at = i + __builtin_ctz(mask);
                // Candidates come in rising order, so the first one beyond lastStart ends the
                // search.
                if (at > lastStart)
                    return false;
                if (matchesAt(at))
                    return true;
                mask &= mask - 1;
            }
        }
    }
#else
    Q_UNUSED(firsts);
    Q_UNUSED(firstCount);
#endif
    // Covers the tail the 16-byte chunks left, or the whole text without SSE2.
    for (; i <= lastStart; ++i) {
        if (fold[t[i]] == first && matchesAt(i))
            return true;
    }
    return false;
}

} // namespace

ItemFinder::ItemFinder(const ItemList &items)
    : m_items(items) {
}

bool ItemFinder::setQuery(const QString &text, Scope scope, bool regularExpression) {
    m_scope = scope;
    m_regular = regularExpression;
    // Cleared before any early return, so a rejected query leaves no stale matches, and m_empty
    // makes isComplete() true.
    reset();
    m_empty = true;
    m_folded.clear();
    m_expression = QRegularExpression();
    if (text.isEmpty())
        return true;
    if (regularExpression) {
        m_expression = QRegularExpression(text, QRegularExpression::CaseInsensitiveOption);
        if (!m_expression.isValid())
            return false;
    } else {
        const std::optional<QByteArray> bytes = CodePage::fromUnicode(text);
        if (!bytes)
            return false;
        m_folded = *bytes;
        // Folding the needle once here lets holdsFolded() fold only the text side.
        for (char &c : m_folded)
            c = char(foldTable()[static_cast<unsigned char>(c)]);
        m_firstCount = 0;
        // Collects each byte that folds to the needle's first one. Only two are stored, but
        // m_firstCount counts them all, so a third one turns off the vector scan.
        for (int b = 0; b < 256; ++b) {
            if (foldTable()[size_t(b)] == static_cast<unsigned char>(m_folded[0])) {
                if (m_firstCount < 2)
                    m_firsts[m_firstCount] = static_cast<unsigned char>(b);
                ++m_firstCount;
            }
        }
    }
    m_empty = false;
    return true;
}

bool ItemFinder::holds(QByteArrayView text) const {
    if (!m_regular)
        return holdsFolded(text, m_folded, m_firsts, m_firstCount);
    return m_expression.match(CodePage::toUnicode(text)).hasMatch();
}

std::optional<int> ItemFinder::check(qsizetype item) {
    ++m_statistics.entriesChecked;
    const bool names = m_scope == Scope::Names || m_scope == Scope::All;
    const bool keys = m_scope == Scope::Keys || m_scope == Scope::All;
    const bool values = m_scope == Scope::Values || m_scope == Scope::All;
    const ItemRecord &record = m_items.record(item);
    // Record lines are tried before the name, and the first matching line gives the row.
    for (int line = 0; line < record.count(); ++line) {
        const QByteArrayView text = record.lineView(line);
        if ((keys && holds(ItemRecord::keyOf(text))) ||
            (values && holds(ItemRecord::valueOf(text))))
            return line;
    }
    if (names && holds(m_items.name(item)))
        return int(record.indexOfKey(CatalogueTerms::NameKey));
    return std::nullopt;
}

bool ItemFinder::isComplete() const {
    return m_empty || m_checked >= m_items.count();
}

bool ItemFinder::searchUntil(QDeadlineTimer deadline) {
    if (isComplete())
        return true;
    if (m_checked == 0)
        ++m_statistics.searchesStarted;
    // The clock is read once every few entries: most entries take far less time to check.
    constexpr qsizetype kBetweenClockReads = 16;
    const qsizetype count = m_items.count();
    while (m_checked < count) {
        // With count 40 and m_checked 32, stop = min(40, 48) = 40, so the last block holds 8
        // entries.
        const qsizetype stop = std::min(count, m_checked + kBetweenClockReads);
        for (; m_checked < stop; ++m_checked) {
            if (const std::optional<int> row = check(m_checked))
                m_matches.append({m_checked, *row});
        }
        // The clock is not read after the last block, so a call that reaches the end completes
        // even past its deadline.
        if (m_checked < count && deadline.hasExpired())
            return false;
    }
    ++m_statistics.searchesCompleted;
    return true;
}

const QList<ItemFinder::Match> &ItemFinder::matches() {
    searchUntil(QDeadlineTimer::Forever);
    return m_matches;
}

QList<ItemFinder::Match>::iterator ItemFinder::lowerBound(qsizetype item) {
    return std::lower_bound(m_matches.begin(), m_matches.end(), item,
                            [](const Match &m, qsizetype i) { return m.item < i; });
}

void ItemFinder::entriesChanged(qsizetype first, qsizetype last) {
    if (m_empty)
        return;
    // Entries not yet checked are checked when the search gets there.
    last = std::min({last, m_checked - 1, m_items.count() - 1});
    for (qsizetype item = std::max<qsizetype>(first, 0); item <= last; ++item) {
        const std::optional<int> row = check(item);
        auto at = lowerBound(item);
        // Each re-checked entry updates, adds or drops its match at its sorted place, keeping
        // m_matches ordered by item.
        const bool listed = at != m_matches.end() && at->item == item;
        if (row && listed)
            at->row = *row;
        else if (row)
            m_matches.insert(at, {item, *row});
        else if (listed)
            m_matches.erase(at);
    }
}

void ItemFinder::entriesInserted(qsizetype first, qsizetype count) {
    // Entries inserted beyond the searched part need nothing now: the scan reaches them later.
    if (m_empty || count <= 0 || first > m_checked)
        return;
    // Inside the part already searched (or right at its end): shift the later matches and check
    // the new entries now.
    const auto at = lowerBound(first);
    // Matches on items at or after first move up by count, so inserting 2 at 5 turns a match on
    // item 5 into one on item 7.
    for (auto m = at; m != m_matches.end(); ++m)
        m->item += count;
    qsizetype index = at - m_matches.begin();
    for (qsizetype item = first; item < first + count; ++item) {
        if (const std::optional<int> row = check(item))
            m_matches.insert(index++, {item, *row});
    }
    // The new entries were just checked, so the searched part grows by count.
    m_checked += count;
}

void ItemFinder::entriesRemoved(qsizetype first, qsizetype count) {
    if (m_empty || count <= 0 || first >= m_checked)
        return;
    const auto from = lowerBound(first);
    const auto to = lowerBound(first + count);
    // Matches after the removed range move down by count; those inside it are erased.
    for (auto m = to; m != m_matches.end(); ++m)
        m->item -= count;
    m_matches.erase(from, to);
    // Only removed entries that had been checked leave the searched part: removing 10 at 8 with
    // m_checked 12 takes min(10, 4) = 4, leaving 8.
    m_checked -= std::min(count, m_checked - first);
}

void ItemFinder::reset() {
    m_checked = 0;
    m_matches.clear();
}

std::optional<qsizetype> ItemFinder::next(qsizetype from) {
    const QList<Match> &all = matches();
    if (all.isEmpty())
        return std::nullopt;
    const auto at = std::upper_bound(all.begin(), all.end(), from,
                                     [](qsizetype item, const Match &m) { return item < m.item; });
    // Past the last match it wraps to position 0; from -1 gives the first match, since every item
    // is above -1.
    return at == all.end() ? 0 : at - all.begin();
}

std::optional<qsizetype> ItemFinder::previous(qsizetype from) {
    const QList<Match> &all = matches();
    if (all.isEmpty())
        return std::nullopt;
    const auto at = std::lower_bound(all.begin(), all.end(), from,
                                     [](const Match &m, qsizetype item) { return m.item < item; });
    // With no match before from, it wraps to the last match.
    return at == all.begin() ? all.size() - 1 : (at - all.begin()) - 1;
}

qsizetype ItemFinder::positionOf(qsizetype item) {
    const QList<Match> &all = matches();
    const auto at = std::lower_bound(all.begin(), all.end(), item,
                                     [](const Match &m, qsizetype i) { return m.item < i; });
    return at != all.end() && at->item == item ? at - all.begin() : -1;
}
