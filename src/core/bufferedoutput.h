#pragma once

#include <QByteArrayView>

#include <cstring>
#include <memory>

class QIODevice;

// Bytes gathered in one buffer and written to a device or a file descriptor in large pieces.
// The buffer starts small and grows up to its capacity, so that short outputs take little memory.
// A write that does not take every byte throws AppError with the file error text (FileError) and
// the errno; a short write without an errno counts as a full disk (ENOSPC), a device's failure
// without one as EIO. Nothing is written on destruction: flush() at the end; after a throw the
// rest of what was gathered is lost.
class BufferedOutput {
public:
    static constexpr qsizetype DefaultCapacity = qsizetype(1) << 20;

    // The device stays the caller's and must outlive this.
    explicit BufferedOutput(QIODevice &device, qsizetype capacity = DefaultCapacity);
    // The descriptor stays open; interrupted writes are taken up again.
    explicit BufferedOutput(int fd, qsizetype capacity = DefaultCapacity);
    ~BufferedOutput();
    BufferedOutput(const BufferedOutput &) = delete;
    BufferedOutput &operator=(const BufferedOutput &) = delete;

    void append(QByteArrayView bytes) {
        if (bytes.size() <= m_allocated - m_used) {
            if (!bytes.isEmpty())
                std::memcpy(m_buffer.get() + m_used, bytes.data(), size_t(bytes.size()));
            m_used += bytes.size();
        } else {
            appendLarge(bytes);
        }
    }
    void append(char c) {
        if (m_used == m_allocated)
            makeRoom(1);
        m_buffer[m_used++] = c;
    }

    // A place for at most n bytes written directly (by an escaping routine, say); commit() then
    // says where they end. n may exceed the capacity: the buffer then grows to hold it.
    char *reserve(qsizetype n) {
        if (n > m_allocated - m_used)
            makeRoom(n);
        return m_buffer.get() + m_used;
    }
    // end is the reserved place plus the bytes written there.
    void commit(const char *end) { m_used = end - m_buffer.get(); }

    // Writes out what was gathered.
    void flush();

    // Bytes gathered and not yet written.
    qsizetype pending() const { return m_used; }

private:
    void appendLarge(QByteArrayView bytes);
    // Afterwards at least n bytes are free in the buffer.
    void makeRoom(qsizetype n);
    void resize(qsizetype size);
    void writeOut(const char *data, qsizetype size);

    QIODevice *m_device = nullptr;
    int m_fd = -1;
    qsizetype m_capacity;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_allocated = 0;
    qsizetype m_used = 0;
};
