#include "itemrecord.h"

#include "blanks.h"
#include "codepage.h"

#include <cstring>
#include <vector>

namespace {

// Blocks above this size are handed from the builder to the record without a copy, so that one
// huge line is never held twice.
constexpr qsizetype kMoveAbove = 1 << 20;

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

ItemRecord ItemRecord::fromParts(QByteArrayView text, const qsizetype *ends, qsizetype count) {
    ItemRecord record;
    if (count == 0)
        return record;
    const int width = endWidth(quint64(text.size()));
    record.m_data = QByteArray(text.size() + count * width, Qt::Uninitialized);
    char *data = record.m_data.data();
    if (!text.isEmpty())
        std::memcpy(data, text.data(), size_t(text.size()));
    char *table = data + text.size();
    for (qsizetype i = 0; i < count; ++i)
        storeEnd(table + i * width, ends[i], width);
    record.m_count = count;
    return record;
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
    if (m_data.capacity() < newSize)
        m_data.reserve(std::max(newSize, 2 * m_data.capacity()));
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

void ItemRecord::Builder::discard() {
    m_text.resize(0);
    m_ends.resize(0);
    m_lineStart = 0;
    m_open = false;
}
