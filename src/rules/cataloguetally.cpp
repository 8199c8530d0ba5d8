/*
 * Keeps catalogue-wide counts as hash maps from bytes to item counts. add() and remove() of each
 * item's facts keep them current, so a change to one item costs only that item's work. Unknown
 * keys are grouped by their case-folded bytes, with a count per spelling, so notes() can name a
 * group by one spelling.
 */
#include "cataloguetally.h"

#include "codepage.h"

#include <algorithm>

namespace {

// Adds one to key's count, or takes one away and drops the entry at zero, so a map holds only
// values some item still has. An empty key is never added, and taking away a key that is not there
// does nothing.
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

// Maps each byte through the code page's case folding at the same length, so "Owner" and "OWNER"
// give one map key.
QByteArray folded(const QByteArray &key) {
    QByteArray out(key.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < key.size(); ++i)
        out[i] = char(CodePage::foldCase(static_cast<unsigned char>(key[i])));
    return out;
}

struct Note {
    QByteArray word;
    qint64 count = 0;
};

// Sorting by the word's bytes gives a fixed order whatever the hash order. An unknown key's word
// goes in the fault's key, a timestamp form in its value.
void appendNotes(QList<Problem> &out, QList<Note> notes, Fault::Kind kind) {
    std::sort(notes.begin(), notes.end(),
              [](const Note &a, const Note &b) { return a.word < b.word; });
    for (Note &note : notes) {
        Fault fault;
        fault.kind = kind;
        if (kind == Fault::Kind::UnknownKey)
            fault.key = std::move(note.word);
        else
            fault.value = std::move(note.word);
        fault.count = note.count;
        out.append(Problem::of(fault));
    }
}

} // namespace

void CatalogueTally::add(const ItemFacts &facts) {
    for (int k = 0; k < 2; ++k)
        change(m_unique[k], facts.unique[k], 1);
    for (const QByteArray &key : facts.unknownKeys)
        changeKey(key, 1);
    change(m_timestampShapes, facts.timestampShape, 1);
}

// Mirrors add(), skipping the empty values and shape that add() never counted.
void CatalogueTally::remove(const ItemFacts &facts) {
    for (int k = 0; k < 2; ++k) {
        if (!facts.unique[k].isEmpty())
            change(m_unique[k], facts.unique[k], -1);
    }
    for (const QByteArray &key : facts.unknownKeys)
        changeKey(key, -1);
    if (!facts.timestampShape.isEmpty())
        change(m_timestampShapes, facts.timestampShape, -1);
}

// Each add raises the group's item count, even for a spelling already held, because each item
// lists a key once. A removal whose spelling the group does not hold changes nothing.
void CatalogueTally::changeKey(const QByteArray &key, int sign) {
    if (key.isEmpty())
        return;
    const QByteArray word = folded(key);
    auto it = m_unknownKeys.find(word);
    if (sign > 0) {
        if (it == m_unknownKeys.end())
            it = m_unknownKeys.insert(word, KeyCount());
        ++it->items;
        change(it->spellings, key, 1);
    } else if (it != m_unknownKeys.end() && it->spellings.contains(key)) {
        change(it->spellings, key, -1);
        if (--it->items <= 0)
            m_unknownKeys.erase(it);
    }
}

void CatalogueTally::clear() {
    m_unique[0].clear();
    m_unique[1].clear();
    m_unknownKeys.clear();
    m_timestampShapes.clear();
}

// fromRawData wraps the view's bytes for the lookup without a copy; a value no item holds gives 0.
int CatalogueTally::count(UniqueKey key, QByteArrayView value) const {
    if (value.isEmpty())
        return 0;
    return m_unique[int(key)].value(QByteArray::fromRawData(value.data(), value.size()));
}

QList<Problem> CatalogueTally::notes() const {
    QList<Problem> out;
    QList<Note> keys;
    keys.reserve(m_unknownKeys.size());
    for (const KeyCount &count : m_unknownKeys) {
        const QByteArray *first = nullptr;
        // Takes the smallest spelling in byte order: "OWNER" and "Owner" give "OWNER", since 'W'
        // (0x57) is below 'w' (0x77). The count reported is the items of every spelling together.
        for (auto it = count.spellings.cbegin(); it != count.spellings.cend(); ++it) {
            if (!first || it.key() < *first)
                first = &it.key();
        }
        if (first)
            keys.append({*first, count.items});
    }
    appendNotes(out, std::move(keys), Fault::Kind::UnknownKey);
    QList<Note> shapes;
    shapes.reserve(m_timestampShapes.size());
    for (auto it = m_timestampShapes.cbegin(); it != m_timestampShapes.cend(); ++it)
        shapes.append({it.key(), it.value()});
    appendNotes(out, std::move(shapes), Fault::Kind::TimestampFormat);
    return out;
}
