#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>
#include <utility>

// Pairs of indexes (i into a, j into b), rising in both, of a longest common subsequence of a and
// b: elements match when their hashes are equal and same(i, j) agrees. Cost grows with the number
// of differences, not the product of the lengths (Myers); past maxDifferences a run is split at
// elements found once on each side and the rest of it left unmatched, so that very different
// sequences still cost little and the result stays a common subsequence.
using MatchedPairs = QList<std::pair<qsizetype, qsizetype>>;
MatchedPairs matchSequences(const QList<quint64> &a, const QList<quint64> &b,
                            const std::function<bool(qsizetype, qsizetype)> &same,
                            qsizetype maxDifferences = 1024);
