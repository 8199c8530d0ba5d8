#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

// A fast 64-bit hash of a stream of bytes (the XXH64 function), fed in pieces of any size: the
// result depends only on the bytes, never on how they were split. Not for security; for telling
// whether a file still holds the bytes it held.
class ContentHash {
public:
    void add(QByteArrayView bytes);
    // The hash of every byte added so far.
    quint64 value() const;
    qint64 length() const { return m_length; }

    // The hash of the first length bytes of the file at nativePath (the system's bytes); nothing
    // when the file cannot be read or is shorter.
    static std::optional<quint64> ofFile(const QByteArray &nativePath, qint64 length);

private:
    void consumeStripe(const unsigned char *p);

    quint64 m_lanes[4];
    unsigned char m_pending[32];
    qsizetype m_pendingSize = 0;
    qint64 m_length = 0;
    bool m_started = false;
};
