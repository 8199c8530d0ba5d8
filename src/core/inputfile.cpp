/*
 * Opens catalogue input and reads it in chunks. open() opens without blocking so the open itself
 * cannot wait, checks through fstat() that it got a regular file, then restores blocking reads and
 * records the size. standardInput() borrows descriptor 0 without owning it and knows its size only
 * for a regular file. read() retries interrupted and would-block reads and throws AppError on any
 * other error.
 */
#include "inputfile.h"

#include "fileerror.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::InputFile(int fd, bool owned, qint64 size, QByteArray path)
    : m_fd(fd)
    , m_owned(owned)
    , m_size(size)
    , m_path(std::move(path)) {
}

InputFile::InputFile(InputFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_owned(std::exchange(other.m_owned, false))
    , m_size(other.m_size)
    , m_path(std::move(other.m_path)) {
}

InputFile::~InputFile() {
    if (m_owned)
        ::close(m_fd);
}

InputFile InputFile::open(const QByteArray &nativePath) {
    // O_NONBLOCK: opening a named pipe without a writer, or a device, must not wait.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        FileError::raiseForNative(errno, nativePath);
    // Built before the checks so that its destructor closes the descriptor when a check throws.
    InputFile file(fd, true, -1, nativePath);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        FileError::raiseForNative(errno, nativePath);
    if (S_ISDIR(st.st_mode))
        FileError::raiseForNative(EISDIR, nativePath);
    if (!S_ISREG(st.st_mode))
        FileError::raiseForNative(FileError::NotRegularFile, nativePath);
    const int flags = ::fcntl(fd, F_GETFL);
    // If F_GETFL fails the descriptor stays non-blocking; read() then waits in poll() on EAGAIN.
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.m_size = qint64(st.st_size);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return file;
}

InputFile InputFile::standardInput() {
    qint64 size = -1;
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        // E.g. a 100-byte file positioned at 40 leaves 60; a position past the end leaves the size
        // at -1.
        if (at >= 0 && at <= st.st_size)
            size = qint64(st.st_size - at);
    }
    return InputFile(STDIN_FILENO, false, size, QByteArray());
}

qsizetype InputFile::read(char *dst, qsizetype max) {
    for (;;) {
        const ssize_t got = ::read(m_fd, dst, size_t(max));
        if (got >= 0)
            return qsizetype(got);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Standard input may come non-blocking; wait for it.
            pollfd p{m_fd, POLLIN, 0};
            ::poll(&p, 1, -1);
            continue;
        }
        FileError::raiseForNative(errno, m_path);
    }
}
