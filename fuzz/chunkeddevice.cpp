/*
 * Hands out the held bytes in pseudo-random chunks of 0 to 31 bytes per readData and advances a
 * read position, so a reader must refill many times; writes are refused.
 */
#include "chunkeddevice.h"

#include <algorithm>
#include <cstring>

ChunkedDevice::ChunkedDevice(QByteArray data, quint64 seed)
    : m_data(std::move(data))
    , m_state(seed | 1) {
}

quint64 ChunkedDevice::next() {
    // xorshift64: enough to vary the chunk sizes, the same for the same seed.
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return m_state;
}

qint64 ChunkedDevice::bytesAvailable() const {
    return (m_data.size() - m_pos) + QIODevice::bytesAvailable();
}

bool ChunkedDevice::waitForReadyRead(int) {
    return m_pos < m_data.size();
}

qint64 ChunkedDevice::readData(char *data, qint64 maxSize) {
    const qint64 chunk = qint64(next() % 32);
    const qint64 n = std::min({chunk, maxSize, qint64(m_data.size() - m_pos)});
    if (n > 0)
        std::memcpy(data, m_data.constData() + m_pos, size_t(n));
    m_pos += qsizetype(n);
    return n;
}

qint64 ChunkedDevice::writeData(const char *, qint64) {
    return -1;
}
