#include "itemrecord.h"

#include "blanks.h"
#include "codepage.h"

#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Blocks above this size are handed from the builder to the record without a copy, so that one
// huge line is never held twice.
constexpr qsizetype kMoveAbove = 1 << 20;

// The size an arena's blocks grow to (fourfold from the first), and the largest array started
// in a new block (a larger one goes where it fits, else gets an allocation of its own), so that
// a full block leaves at most a quarter of the first block and a few percent of later ones
// unused.
constexpr qsizetype kLargestBlock = qsizetype(1) << 23;
constexpr qsizetype kLargestInBlock = qsizetype(1) << 14;

// The system's large pages (where it has them, and only those parts of an area that align to
// them).
constexpr quintptr kLargePage = quintptr(1) << 21;

void storeEnd(char *at, qsizetype end, int width) {
    if (width == 2) {
        const quint16 v = quint16(end);
        std::memcpy(at, &v, 2);
    } else if (width == 4) {
        const quint32 v = quint32(end);
        std::memcpy(at, &v, 4);
    } else {
        const qint64 v = end;
        std::memcpy(at, &v, 8);
    }
}

} // namespace

void ItemRecord::writeParts(char *out, QByteArrayView text, const qsizetype *ends,
                            qsizetype count) {
    const int width = endWidth(quint64(text.size()));
    if (!text.isEmpty())
        std::memcpy(out, text.data(), size_t(text.size()));
    char *table = out + text.size();
    for (qsizetype i = 0; i < count; ++i)
        storeEnd(table + i * width, ends[i], width);
}

ItemRecord ItemRecord::fromParts(QByteArrayView text, const qsizetype *ends, qsizetype count) {
    ItemRecord record;
    if (count == 0)
        return record;
    record.m_data = QByteArray(dataSize(text.size(), count), Qt::Uninitialized);
    writeParts(record.m_data.data(), text, ends, count);
    record.m_count = count;
    return record;
}

QByteArray ItemRecord::Arena::copy(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return QByteArray();
    char *at = room(bytes.size());
    if (!at)
        return bytes.toByteArray();
    std::memcpy(at, bytes.data(), size_t(bytes.size()));
    return hold(at, bytes.size());
}

void ItemRecord::Arena::release() {
    m_block = QByteArray();
    m_begin = nullptr;
    m_used = 0;
    m_size = 0;
    m_nextSize = kFirstBlock;
}

char *ItemRecord::Arena::room(qsizetype size) {
    if (m_begin && m_size - m_used > size)
        return m_begin + m_used;
    if (size > kLargestInBlock)
        return nullptr;
    // Room for the '\0' that Qt keeps behind the block's own size, in an allocation whose size
    // stays within a power of two.
    m_size = m_nextSize - 64;
    m_block = QByteArray(m_size, Qt::Uninitialized);
    m_begin = m_block.data(); // not yet shared: no copy
    m_used = 0;
    m_nextSize = std::min(4 * m_nextSize, kLargestBlock);
    adviseLargePages(m_begin, m_size);
    return m_begin;
}

void ItemRecord::Arena::adviseLargePages(const void *data, qsizetype size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Where a page is first touched it costs a fault: a large page takes one for 512 small ones.
    const quintptr begin = (quintptr(data) + kLargePage - 1) & ~(kLargePage - 1);
    const quintptr end = (quintptr(data) + quintptr(size)) & ~(kLargePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

QByteArray ItemRecord::Arena::hold(char *at, qsizetype size) {
    at[size] = '\0';
    m_used = at - m_begin + size + 1;
    // One more holder of the block, whose data starts at at.
    QByteArray::DataPointer &block = m_block.data_ptr();
    block.d_ptr()->ref();
    return QByteArray(QByteArray::DataPointer(block.d_ptr(), at, size));
}

ItemRecord ItemRecord::fromLines(const QList<QByteArray> &lines) {
    QByteArray text;
    qsizetype total = 0;
    for (const QByteArray &line : lines)
        total += line.size();
    text.reserve(total);
    std::vector<qsizetype> ends;
    ends.reserve(size_t(lines.size()));
    for (const QByteArray &line : lines) {
        text.append(line);
        ends.push_back(text.size());
    }
    return fromParts(text, ends.data(), qsizetype(ends.size()));
}

qsizetype ItemRecord::endAt(qsizetype index) const {
    const int w = width();
    const char *at = m_data.constData() + m_data.size() - w * (m_count - index);
    if (w == 2) {
        quint16 v;
        std::memcpy(&v, at, 2);
        return qsizetype(v);
    }
    if (w == 4) {
        quint32 v;
        std::memcpy(&v, at, 4);
        return qsizetype(v);
    }
    qint64 v;
    std::memcpy(&v, at, 8);
    return qsizetype(v);
}

QByteArrayView ItemRecord::lineView(qsizetype index) const {
    Q_ASSERT(index >= 0 && index < m_count);
    const qsizetype begin = index == 0 ? 0 : endAt(index - 1);
    return QByteArrayView(m_data.constData() + begin, endAt(index) - begin);
}

QByteArrayView ItemRecord::keyOf(QByteArrayView line) {
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QByteArrayView() : line.first(eq);
}

QByteArrayView ItemRecord::valueOf(QByteArrayView line) {
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QByteArrayView() : line.sliced(eq + 1);
}

qsizetype ItemRecord::indexOfKey(QByteArrayView key) const {
    for (qsizetype i = 0; i < count(); ++i) {
        if (CodePage::equalsIgnoreCase(keyOf(lineView(i)), key))
            return i;
    }
    return -1;
}

QByteArray ItemRecord::valueOfKey(QByteArrayView key) const {
    const qsizetype index = indexOfKey(key);
    return index < 0 ? QByteArray() : value(index);
}

void ItemRecord::append(QByteArrayView line) {
    const int oldWidth = width();
    const qsizetype oldText = textSize();
    const qsizetype newText = oldText + line.size();
    const int newWidth = endWidth(quint64(newText));
    if (newWidth != oldWidth) {
        // The ends need more bytes: rebuild the table.
        std::vector<qsizetype> ends;
        ends.reserve(size_t(m_count + 1));
        for (qsizetype i = 0; i < m_count; ++i)
            ends.push_back(endAt(i));
        ends.push_back(newText);
        QByteArray text;
        text.reserve(newText);
        text.append(m_data.constData(), oldText).append(line);
        *this = fromParts(text, ends.data(), qsizetype(ends.size()));
        return;
    }
    const qsizetype newSize = m_data.size() + line.size() + newWidth;
    // Data in a shared block counts the block's capacity as its own: grow from its size.
    if (m_data.capacity() - m_data.data_ptr().freeSpaceAtBegin() < newSize)
        m_data.reserve(std::max(newSize, 2 * m_data.size()));
    m_data.resize(newSize);
    char *data = m_data.data();
    // The table moves up by the line's length; the line goes where it was.
    std::memmove(data + newText, data + oldText, size_t(newWidth * m_count));
    if (!line.isEmpty())
        std::memcpy(data + oldText, line.data(), size_t(line.size()));
    storeEnd(data + newText + newWidth * m_count, newText, newWidth);
    ++m_count;
}

void ItemRecord::clear() {
    m_data.clear();
    m_count = 0;
}

QList<QByteArray> ItemRecord::lines() const {
    QList<QByteArray> out;
    out.reserve(count());
    for (qsizetype i = 0; i < count(); ++i)
        out.append(line(i));
    return out;
}

void ItemRecord::Builder::appendKeyValue(QByteArrayView key, QByteArrayView value) {
    m_open = true;
    // One resize and two copies: the reader calls this for nearly every line.
    const qsizetype old = m_text.size();
    const qsizetype size = old + key.size() + 1 + value.size();
    if (m_text.capacity() < size)
        m_text.reserve(std::max(size, 2 * m_text.capacity()));
    m_text.resize(size);
    char *out = m_text.data() + old;
    if (!key.isEmpty())
        std::memcpy(out, key.data(), size_t(key.size()));
    out[key.size()] = '=';
    if (!value.isEmpty())
        std::memcpy(out + key.size() + 1, value.data(), size_t(value.size()));
    m_ends.append(size);
}

void ItemRecord::Builder::beginLine() {
    m_text.resize(m_ends.isEmpty() ? 0 : m_ends.last());
    m_lineStart = m_text.size();
}

qsizetype ItemRecord::Builder::endLineAtColon() {
    const QByteArrayView line = pendingLine();
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return -1;
    const QByteArrayView key = trimBlanks(line.first(colon));
    const QByteArrayView value = trimBlanks(line.sliced(colon + 1));
    // Key and value move down in place: each lands at or before where it was read.
    char *out = m_text.data() + m_lineStart;
    std::memmove(out, key.data(), size_t(key.size()));
    out[key.size()] = '=';
    std::memmove(out + key.size() + 1, value.data(), size_t(value.size()));
    m_text.resize(m_lineStart + key.size() + 1 + value.size());
    m_ends.append(m_text.size());
    m_open = true;
    return key.size();
}

QByteArrayView ItemRecord::Builder::pendingLine() const {
    return QByteArrayView(m_text).sliced(m_lineStart);
}

QByteArrayView ItemRecord::Builder::line(qsizetype index) const {
    const qsizetype begin = index > 0 ? m_ends[index - 1] : 0;
    return QByteArrayView(m_text).sliced(begin, m_ends[index] - begin);
}

QByteArrayView ItemRecord::Builder::lastLine() const {
    const qsizetype begin = m_ends.size() > 1 ? m_ends[m_ends.size() - 2] : 0;
    return QByteArrayView(m_text).sliced(begin, m_ends.last() - begin);
}

ItemRecord ItemRecord::Builder::take() {
    const qsizetype textSize = m_ends.isEmpty() ? 0 : m_ends.last();
    ItemRecord record;
    if (textSize > kMoveAbove) {
        // The builder's own buffer becomes the record: the table is written behind the text and
        // the spare capacity given back.
        const int width = endWidth(quint64(textSize));
        m_text.resize(textSize + m_ends.size() * width);
        char *table = m_text.data() + textSize;
        for (qsizetype i = 0; i < m_ends.size(); ++i)
            storeEnd(table + i * width, m_ends[i], width);
        m_text.squeeze();
        record.m_data = std::move(m_text);
        record.m_count = m_ends.size();
        m_text = QByteArray();
    } else {
        record = fromParts(QByteArrayView(m_text.constData(), textSize), m_ends.constData(),
                           m_ends.size());
    }
    discard();
    return record;
}

ItemRecord ItemRecord::Builder::take(Arena &arena) {
    const qsizetype textSize = m_ends.isEmpty() ? 0 : m_ends.last();
    const qsizetype size = dataSize(textSize, m_ends.size());
    char *at = m_ends.isEmpty() ? nullptr : arena.room(size);
    if (!at)
        return take();
    writeParts(at, QByteArrayView(m_text.constData(), textSize), m_ends.constData(), m_ends.size());
    ItemRecord record;
    record.m_data = arena.hold(at, size);
    record.m_count = m_ends.size();
    discard();
    return record;
}

void ItemRecord::Builder::discard() {
    m_text.resize(0);
    m_ends.resize(0);
    m_lineStart = 0;
    m_open = false;
}
