/*
 * Computes a 64-bit hash in pieces. add() sets the four lanes on its first call, folds each
 * complete 32-byte stripe into them through consumeStripe(), and keeps up to 31 leftover bytes in
 * m_pending between calls, so how the input is split never changes the result. value() only reads
 * this state: it merges the lanes when at least 32 bytes came in, adds the total length, folds the
 * pending tail in 8-, 4- and 1-byte steps, then mixes the bits. ofFile() feeds a file's first
 * bytes through a buffer of at most 262144 bytes and turns any failure into nothing.
 */
#include "contenthash.h"

#include "apperror.h"
#include "inputfile.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr quint64 kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr quint64 kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr quint64 kPrime3 = 0x165667B19E3779F9ULL;
constexpr quint64 kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr quint64 kPrime5 = 0x27D4EB2F165667C5ULL;

constexpr quint64 rotl(quint64 x, int r) {
    // Callers pass r from 1 to 31; an r of 0 would shift by 64, which the language leaves
    // undefined.
    return (x << r) | (x >> (64 - r));
}

quint64 load64(const unsigned char *p) {
    quint64 v;
    std::memcpy(&v, p, sizeof v);
    // memcpy avoids unaligned reads, and little-endian order gives the same hash on any machine.
    return qFromLittleEndian(v);
}

quint32 load32(const unsigned char *p) {
    quint32 v;
    std::memcpy(&v, p, sizeof v);
    return qFromLittleEndian(v);
}

constexpr quint64 round(quint64 acc, quint64 input) {
    return rotl(acc + input * kPrime2, 31) * kPrime1;
}

constexpr quint64 mergeRound(quint64 acc, quint64 lane) {
    return (acc ^ round(0, lane)) * kPrime1 + kPrime4;
}

} // namespace

void ContentHash::consumeStripe(const unsigned char *p) {
    m_lanes[0] = round(m_lanes[0], load64(p));
    m_lanes[1] = round(m_lanes[1], load64(p + 8));
    m_lanes[2] = round(m_lanes[2], load64(p + 16));
    m_lanes[3] = round(m_lanes[3], load64(p + 24));
}

void ContentHash::add(QByteArrayView bytes) {
    if (!m_started) {
        // m_lanes has no initialiser, so the lanes are set here on the first add().
        m_lanes[0] = kPrime1 + kPrime2;
        m_lanes[1] = kPrime2;
        m_lanes[2] = 0;
        m_lanes[3] = 0 - kPrime1;
        m_started = true;
    }
    if (bytes.isEmpty())
        return; // nothing to take, and an empty view's data may be null
    auto p = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype n = bytes.size();
    m_length += n;
    if (m_pendingSize > 0) {
        // E.g. 20 bytes pending and 30 added: take is 12, the stripe completes and is consumed,
        // and the remaining 18 bytes become the new pending bytes.
        const qsizetype take = std::min<qsizetype>(n, 32 - m_pendingSize);
        std::memcpy(m_pending + m_pendingSize, p, size_t(take));
        m_pendingSize += take;
        p += take;
        n -= take;
        // Here n is 0, so nothing is left to consume.
        if (m_pendingSize < 32)
            return;
        consumeStripe(m_pending);
        m_pendingSize = 0;
    }
    for (; n >= 32; p += 32, n -= 32)
        consumeStripe(p);
    // Fewer than 32 bytes remain, which fits m_pending.
    std::memcpy(m_pending, p, size_t(n));
    m_pendingSize = n;
}

quint64 ContentHash::value() const {
    quint64 h;
    // Stripes were consumed only once 32 bytes came in; below that the lanes are ignored, so a
    // hash with nothing added never reads them.
    if (m_length >= 32) {
        h = rotl(m_lanes[0], 1) + rotl(m_lanes[1], 7) + rotl(m_lanes[2], 12) + rotl(m_lanes[3], 18);
        for (const quint64 lane : m_lanes)
            h = mergeRound(h, lane);
    } else {
        h = kPrime5;
    }
    h += quint64(m_length);
    const unsigned char *p = m_pending;
    qsizetype n = m_pendingSize;
    for (; n >= 8; p += 8, n -= 8)
        h = rotl(h ^ round(0, load64(p)), 27) * kPrime1 + kPrime4;
    if (n >= 4) {
        h = rotl(h ^ (quint64(load32(p)) * kPrime1), 23) * kPrime2 + kPrime3;
        p += 4;
        n -= 4;
    }
    for (; n > 0; ++p, --n)
        h = rotl(h ^ (quint64(*p) * kPrime5), 11) * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

std::optional<quint64> ContentHash::ofFile(const QByteArray &nativePath, qint64 length) {
    try {
        // Only a regular file: a pipe or a device is refused before anything is read.
        InputFile file = InputFile::open(nativePath);
        ContentHash hash;
        // A length of 0 gives an empty buffer and skips the loop, returning the hash of no bytes.
        QByteArray buffer(qsizetype(std::min<qint64>(length, 1 << 18)), Qt::Uninitialized);
        while (hash.length() < length) {
            const qint64 want = std::min<qint64>(buffer.size(), length - hash.length());
            const qsizetype got = file.read(buffer.data(), qsizetype(want));
            // A 0 means the file ended before length bytes, so a shorter file gives nothing.
            if (got <= 0)
                return std::nullopt;
            hash.add(QByteArrayView(buffer.constData(), got));
        }
        return hash.value();
    } catch (const AppError &) {
        return std::nullopt;
    }
}
