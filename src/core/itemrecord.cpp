#include "itemrecord.h"

#include "codepage.h"

ItemRecord ItemRecord::fromLines(const QList<QByteArray> &lines) {
    ItemRecord record;
    qsizetype total = 0;
    for (const QByteArray &line : lines)
        total += line.size();
    record.m_text.reserve(total);
    record.m_ends.reserve(lines.size());
    for (const QByteArray &line : lines)
        record.append(line);
    return record;
}

QByteArrayView ItemRecord::lineView(qsizetype index) const {
    Q_ASSERT(index >= 0 && index < m_ends.size());
    const qsizetype begin = index == 0 ? 0 : m_ends[index - 1];
    return QByteArrayView(m_text.constData() + begin, m_ends[index] - begin);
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
    m_text.append(line);
    m_ends.append(m_text.size());
}

void ItemRecord::clear() {
    m_text.clear();
    m_ends.clear();
}

QList<QByteArray> ItemRecord::lines() const {
    QList<QByteArray> out;
    out.reserve(count());
    for (qsizetype i = 0; i < count(); ++i)
        out.append(line(i));
    return out;
}

void ItemRecord::squeeze() {
    m_text.squeeze();
    m_ends.squeeze();
}

void ItemRecord::Builder::appendKeyValue(QByteArrayView key, QByteArrayView value) {
    m_open = true;
    m_text.append(key);
    m_text.append('=');
    m_text.append(value);
    m_ends.append(m_text.size());
}

ItemRecord ItemRecord::Builder::take() {
    ItemRecord record;
    // Deep copies at their exact size; the builder keeps its capacity for the next record.
    record.m_text = QByteArray(m_text.constData(), m_text.size());
    record.m_ends = QList<qsizetype>(m_ends.cbegin(), m_ends.cend());
    discard();
    return record;
}

void ItemRecord::Builder::discard() {
    m_text.resize(0);
    m_ends.resize(0);
    m_open = false;
}
