/*
 * Gathers bytes in a heap buffer and writes them either to a QIODevice or to a raw descriptor,
 * depending on the constructor used. The inline append and reserve take the fast path while the
 * bytes fit. appendLarge and makeRoom flush or grow the buffer when they do not, and writeOut
 * turns any incomplete write into FileError::raise with an errno.
 */
#include "bufferedoutput.h"

#include "fileerror.h"

#include <QIODevice>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace {

constexpr qsizetype kFirstSize = 4096;

} // namespace

BufferedOutput::BufferedOutput(QIODevice &device, qsizetype capacity)
    : m_device(&device)
    , m_capacity(std::max<qsizetype>(capacity, 1)) {
}

BufferedOutput::BufferedOutput(int fd, qsizetype capacity)
    : m_fd(fd)
    , m_capacity(std::max<qsizetype>(capacity, 1)) {
}

BufferedOutput::~BufferedOutput() = default;

void BufferedOutput::flush() {
    if (m_used > 0) {
        // Emptied first: after a failure the rest is dropped, not written again.
        const qsizetype used = m_used;
        m_used = 0;
        writeOut(m_buffer.get(), used);
    }
}

void BufferedOutput::appendLarge(QByteArrayView bytes) {
    // Example: with a 1 MiB capacity and 1000 bytes gathered, a 2 MiB append flushes the 1000
    // bytes and then writes straight from the caller's memory.
    if (m_used + bytes.size() > m_capacity) {
        flush();
        if (bytes.size() >= m_capacity) {
            // No use copying what fills the buffer on its own.
            writeOut(bytes.data(), bytes.size());
            return;
        }
    }
    makeRoom(bytes.size());
    std::memcpy(m_buffer.get() + m_used, bytes.data(), size_t(bytes.size()));
    m_used += bytes.size();
}

void BufferedOutput::makeRoom(qsizetype n) {
    if (m_used + n > std::max(m_capacity, m_allocated))
        flush();
    if (m_used + n > m_allocated) {
        // Growth starts at kFirstSize and doubles up to the capacity, except that a reserve larger
        // than the capacity gets exactly the room it asked for.
        const qsizetype wanted = std::max({m_used + n, m_allocated * 2, kFirstSize});
        resize(std::max(std::min(wanted, m_capacity), m_used + n));
    }
}

void BufferedOutput::resize(qsizetype size) {
    std::unique_ptr<char[]> bigger(new char[size_t(size)]);
    if (m_used > 0)
        std::memcpy(bigger.get(), m_buffer.get(), size_t(m_used));
    m_buffer = std::move(bigger);
    m_allocated = size;
}

void BufferedOutput::writeOut(const char *data, qsizetype size) {
    if (m_device) {
        // errno is cleared first, so a value left over from an earlier call is not blamed for this
        // write.
        errno = 0;
        const qint64 written = m_device->write(data, size);
        if (written != size)
            FileError::raise(errno != 0 ? errno : written >= 0 ? ENOSPC : EIO);
        return;
    }
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would loop forever, so it is reported as ENOSPC. Partial writes go
        // round again with the rest.
        if (n <= 0)
            FileError::raise(n < 0 ? errno : ENOSPC);
        data += n;
        size -= n;
    }
}
