#include "cataloguetally.h"

#include <algorithm>

namespace {

template <typename Count>
void change(QHash<QByteArray, Count> &counts, const QByteArray &key, int sign) {
    if (key.isEmpty() && sign > 0)
        return;
    auto it = counts.find(key);
    if (sign > 0) {
        if (it == counts.end())
            counts.insert(key, 1);
        else
            ++*it;
    } else if (it != counts.end() && --*it <= 0) {
        counts.erase(it);
    }
}

void appendNotes(QList<Problem> &out, const QHash<QByteArray, qint64> &counts, Fault::Kind kind) {
    QList<QByteArray> keys = counts.keys();
    std::sort(keys.begin(), keys.end());
    for (const QByteArray &key : std::as_const(keys)) {
        Fault fault;
        fault.kind = kind;
        if (kind == Fault::Kind::UnknownKey)
            fault.key = key;
        else
            fault.value = key;
        fault.count = counts.value(key);
        out.append(Problem::of(fault));
    }
}

} // namespace

void CatalogueTally::add(const ItemFacts &facts) {
    for (int k = 0; k < 2; ++k)
        change(m_unique[k], facts.unique[k], 1);
    for (const QByteArray &key : facts.unknownKeys)
        change(m_unknownKeys, key, 1);
    change(m_timestampShapes, facts.timestampShape, 1);
}

void CatalogueTally::remove(const ItemFacts &facts) {
    for (int k = 0; k < 2; ++k) {
        if (!facts.unique[k].isEmpty())
            change(m_unique[k], facts.unique[k], -1);
    }
    for (const QByteArray &key : facts.unknownKeys)
        change(m_unknownKeys, key, -1);
    if (!facts.timestampShape.isEmpty())
        change(m_timestampShapes, facts.timestampShape, -1);
}

void CatalogueTally::clear() {
    m_unique[0].clear();
    m_unique[1].clear();
    m_unknownKeys.clear();
    m_timestampShapes.clear();
}

int CatalogueTally::count(UniqueKey key, QByteArrayView value) const {
    if (value.isEmpty())
        return 0;
    return m_unique[int(key)].value(QByteArray::fromRawData(value.data(), value.size()));
}

QList<Problem> CatalogueTally::notes() const {
    QList<Problem> out;
    appendNotes(out, m_unknownKeys, Fault::Kind::UnknownKey);
    appendNotes(out, m_timestampShapes, Fault::Kind::TimestampFormat);
    return out;
}
