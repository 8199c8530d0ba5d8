/*
 * Matches two sequences of hashes into index pairs of a common subsequence. run() hands the whole
 * of both to matchRange, which pairs the common head and tail, then tries myers() within m_max
 * differences; when that gives up, anchorUnique() splits the range at elements unique on both
 * sides and matches each part with anchoring off, so a split never nests. Pairs collect in m_pairs
 * out of order and are sorted once at the end. Two elements match only when their hashes agree and
 * same() agrees.
 */
#include "sequencematch.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Half-open ranges: [aBegin, aEnd) of a and [bBegin, bEnd) of b.
struct Range {
    qsizetype aBegin, aEnd, bBegin, bEnd;
};

class Matcher {
public:
    Matcher(const QList<quint64> &a, const QList<quint64> &b,
            const std::function<bool(qsizetype, qsizetype)> &same, qsizetype maxDifferences)
        : m_a(a)
        , m_b(b)
        , m_same(same)
        , m_max(maxDifferences) {}

    MatchedPairs run() {
        matchRange({0, m_a.size(), 0, m_b.size()}, true);
        // Pairs arrive out of order (the head forward, the tail and walkBack backwards, anchors
        // between their parts), so they are sorted by a index, then b index.
        std::sort(m_pairs.begin(), m_pairs.end());
        return m_pairs;
    }

private:
    // The cheap hash comparison comes first; same() is called only when the hashes are equal.
    bool equal(qsizetype i, qsizetype j) const { return m_a[i] == m_b[j] && m_same(i, j); }

    void matchRange(Range r, bool mayAnchor) {
        // Common ends cost nothing to match.
        while (r.aBegin < r.aEnd && r.bBegin < r.bEnd && equal(r.aBegin, r.bBegin))
            m_pairs.append({r.aBegin++, r.bBegin++});
        while (r.aBegin < r.aEnd && r.bBegin < r.bEnd && equal(r.aEnd - 1, r.bEnd - 1))
            m_pairs.append({--r.aEnd, --r.bEnd});
        // Once one side is empty nothing more can match.
        if (r.aBegin == r.aEnd || r.bBegin == r.bEnd)
            return;
        if (myers(r))
            return;
        // The parts of an anchored split pass false, so a part that is still too different is left
        // unmatched instead of being split again.
        if (mayAnchor)
            anchorUnique(r);
    }

    // Myers' greedy walk over diagonals, keeping each step's frontier for the way back. False,
    // with nothing matched, when the range holds more than m_max differences.
    bool myers(const Range &r) {
        const qsizetype n = r.aEnd - r.aBegin;
        const qsizetype m = r.bEnd - r.bBegin;
        // No path needs more than n + m steps, so the limit never goes past that.
        const qsizetype limit = std::min(m_max, n + m);
        std::vector<std::vector<qsizetype>> trace; // trace[d][k + d]: furthest x on diagonal k
        std::vector<qsizetype> previous;
        for (qsizetype d = 0; d <= limit; ++d) {
            // Step d reaches diagonals -d..d in steps of 2, each stored at k + d, so the previous
            // step's diagonal k ± 1 sits at k ± 1 + d - 1; for d = 1, k = 1 the k - 1 lookup reads
            // index 0, step 0's only slot.
            std::vector<qsizetype> current(size_t(2 * d + 1));
            for (qsizetype k = -d; k <= d; k += 2) {
                qsizetype x;
                if (d == 0)
                    x = 0;
                else if (k == -d || (k != d && previous[size_t(k - 1 + d - 1)] <
                                                   previous[size_t(k + 1 + d - 1)]))
                    x = previous[size_t(k + 1 + d - 1)];
                else
                    x = previous[size_t(k - 1 + d - 1)] + 1;
                qsizetype y = x - k;
                // Follows the diagonal while elements match; walkBack recovers these matches as
                // pairs.
                while (x < n && y < m && equal(r.aBegin + x, r.bBegin + y)) {
                    ++x;
                    ++y;
                }
                current[size_t(k + d)] = x;
                // The end of both was reached: the frontier of every step up to d is kept for
                // walkBack.
                if (x >= n && y >= m) {
                    trace.push_back(std::move(current));
                    walkBack(r, trace, n, m);
                    return true;
                }
            }
            trace.push_back(current);
            previous = std::move(current);
        }
        // Over the limit, and no pair was appended.
        return false;
    }

    void walkBack(const Range &r, const std::vector<std::vector<qsizetype>> &trace, qsizetype x,
                  qsizetype y) {
        // From the end point, each step makes the choice myers made to find the diagonal it came
        // from, and pairs the diagonal run between that earlier point and the current one, going
        // backwards.
        for (qsizetype d = qsizetype(trace.size()) - 1; d > 0; --d) {
            const std::vector<qsizetype> &before = trace[size_t(d - 1)];
            const qsizetype k = x - y;
            const bool down = k == -d || (k != d && before[size_t(k - 1 + d - 1)] <
                                                        before[size_t(k + 1 + d - 1)]);
            const qsizetype prevK = down ? k + 1 : k - 1;
            const qsizetype prevX = before[size_t(prevK + d - 1)];
            const qsizetype prevY = prevX - prevK;
            while (x > prevX && y > prevY) {
                --x;
                --y;
                m_pairs.append({r.aBegin + x, r.bBegin + y});
            }
            x = prevX;
            y = prevY;
        }
        // What remains is the run matched at step 0 from the start of the range.
        while (x > 0 && y > 0) {
            --x;
            --y;
            m_pairs.append({r.aBegin + x, r.bBegin + y});
        }
    }

    // Splits a range with many differences at the elements that occur once on each side and keep
    // their order (a longest increasing run of them), then matches each part between them.
    void anchorUnique(const Range &r) {
        struct Seen {
            int inA = 0;
            int inB = 0;
            qsizetype atA = -1;
            qsizetype atB = -1;
        };
        QHash<quint64, Seen> seen;
        // Only elements counted once are used, so for them the stored position is their only one.
        for (qsizetype i = r.aBegin; i < r.aEnd; ++i) {
            Seen &s = seen[m_a[i]];
            ++s.inA;
            s.atA = i;
        }
        // Elements of b that never occur in a are not counted.
        for (qsizetype j = r.bBegin; j < r.bEnd; ++j) {
            auto it = seen.find(m_b[j]);
            if (it != seen.end()) {
                ++it->inB;
                it->atB = j;
            }
        }
        std::vector<std::pair<qsizetype, qsizetype>> candidates;
        for (const Seen &s : std::as_const(seen)) {
            // equal() also asks same(), so a unique pair whose hashes merely agree is no anchor.
            if (s.inA == 1 && s.inB == 1 && equal(s.atA, s.atB))
                candidates.emplace_back(s.atA, s.atB);
        }
        // Sorted by a index, so a longest run of rising b indexes keeps the anchors in order on
        // both sides.
        std::sort(candidates.begin(), candidates.end());

        // Longest run rising in b (patience sorting).
        std::vector<qsizetype> tails; // index into candidates ending a run of each length
        std::vector<qsizetype> before(candidates.size(), -1);
        for (qsizetype c = 0; c < qsizetype(candidates.size()); ++c) {
            const qsizetype j = candidates[size_t(c)].second;
            // tails[len - 1] is the candidate ending a run of that length with the smallest b;
            // lower_bound finds the first tail whose b is not less than j, so an equal b never
            // extends a run.
            auto pos =
                std::lower_bound(tails.begin(), tails.end(), j, [&](qsizetype t, qsizetype value) {
                    return candidates[size_t(t)].second < value;
                });
            if (pos != tails.begin())
                before[size_t(c)] = *(pos - 1);
            if (pos == tails.end())
                tails.push_back(c);
            else
                *pos = c;
        }
        std::vector<std::pair<qsizetype, qsizetype>> anchors;
        // Follows the links back from the end of the longest run; the reverse below restores
        // rising order.
        for (qsizetype c = tails.empty() ? -1 : tails.back(); c >= 0; c = before[size_t(c)])
            anchors.push_back(candidates[size_t(c)]);
        std::reverse(anchors.begin(), anchors.end());

        qsizetype ai = r.aBegin;
        qsizetype bj = r.bBegin;
        for (const auto &[i, j] : anchors) {
            // Matches the gap before each anchor, then pairs the anchor itself.
            matchRange({ai, i, bj, j}, false);
            m_pairs.append({i, j});
            ai = i + 1;
            bj = j + 1;
        }
        // With no anchors the whole range stays unmatched.
        if (!anchors.empty())
            matchRange({ai, r.aEnd, bj, r.bEnd}, false);
    }

    const QList<quint64> &m_a;
    const QList<quint64> &m_b;
    const std::function<bool(qsizetype, qsizetype)> &m_same;
    qsizetype m_max;
    MatchedPairs m_pairs;
};

} // namespace

MatchedPairs matchSequences(const QList<quint64> &a, const QList<quint64> &b,
                            const std::function<bool(qsizetype, qsizetype)> &same,
                            qsizetype maxDifferences) {
    return Matcher(a, b, same, maxDifferences).run();
}
