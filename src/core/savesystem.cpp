/*
 * Wraps each system call a save makes so that it returns 0 or an errno, and each virtual call
 * saves errno first and puts it back before returning. Calls the system may interrupt are repeated
 * on EINTR, either inline or through retried(). writeFully is the loop shared by write() and
 * copy(); copy() calls it directly, so a subclass that overrides write() does not see the copy's
 * writes. Answers meaning "cannot be done here" are folded into one result: success for sync on
 * such folders, EOPNOTSUPP for reserve.
 */
#include "savesystem.h"

#include "contenthash.h"
#include "nativepath.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Each round of copy() reads and writes at most 1 << 20 bytes, that is 1 MiB.
constexpr qint64 kCopyChunk = 1 << 20;

// Runs call until it is not interrupted; returns 0 or the errno.
template <typename Call> int retried(Call call) {
    for (;;) {
        if (call() == 0)
            return 0;
        // Relies on call returning nonzero only with errno set, as the wrapped system calls do;
        // any error other than EINTR ends the loop at once.
        if (errno != EINTR)
            return errno;
    }
}

} // namespace

SaveSystem::~SaveSystem() = default;

SaveSystem &SaveSystem::real() {
    // Built on the first call and shared by every caller for the rest of the program.
    static SaveSystem system;
    return system;
}

int SaveSystem::open(const QByteArray &path, int flags, mode_t mode, int &fd) {
    const int saved = errno;
    // O_CLOEXEC and O_NOCTTY are added to every caller's flags, so no descriptor passes into a
    // started program and opening a terminal never makes it the controlling one.
    do
        fd = ::open(path.constData(), flags | O_CLOEXEC | O_NOCTTY, mode);
    while (fd < 0 && errno == EINTR);
    const int error = fd < 0 ? errno : 0;
    errno = saved;
    return error;
}

qint64 SaveSystem::writeSome(int fd, const char *data, qint64 size, qint64 offset) {
    // One call asks for at most 2^30 bytes, and writeFully loops over the rest, so a 3 GiB buffer
    // takes at least three calls.
    const size_t chunk = size_t(std::min<qint64>(size, qint64(1) << 30));
    return offset < 0 ? ::write(fd, data, chunk) : ::pwrite(fd, data, chunk, off_t(offset));
}

int SaveSystem::write(int fd, const char *data, qint64 size, qint64 offset) {
    const int saved = errno;
    const int error = writeFully(fd, data, size, offset);
    errno = saved;
    return error;
}

int SaveSystem::writeFully(int fd, const char *data, qint64 size, qint64 offset) {
    int error = 0;
    while (size > 0) {
        const qint64 n = writeSome(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        // A write that takes zero bytes would otherwise loop forever; it is reported as ENOSPC.
        if (n == 0) {
            error = ENOSPC;
            break;
        }
        data += n;
        size -= n;
        // Only pwrite needs the offset moved on; plain write moves the descriptor's position
        // itself.
        if (offset >= 0)
            offset += n;
    }
    return error;
}

int SaveSystem::sync(int fd) {
    const int saved = errno;
    int error = retried([fd] { return ::fsync(fd); });
    // Some file systems cannot sync a folder; there is nothing more to do for it.
    if (error == EINVAL || error == EROFS)
        error = 0;
    errno = saved;
    return error;
}

int SaveSystem::truncate(int fd, qint64 size) {
    const int saved = errno;
    const int error = retried([fd, size] { return ::ftruncate(fd, off_t(size)); });
    errno = saved;
    return error;
}

int SaveSystem::rename(const QByteArray &from, const QByteArray &to) {
    const int saved = errno;
    const int error = ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
    errno = saved;
    return error;
}

int SaveSystem::renameNew(const QByteArray &from, const QByteArray &to) {
    const int saved = errno;
    int error =
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0
            ? 0
            : errno;
    // Only the answers meaning renameat2 or its flag is unsupported fall back; EEXIST and every
    // other failure are returned as they are.
    if (error == EINVAL || error == ENOSYS) {
        // A file system without it: a hard link never replaces either.
        error = ::link(from.constData(), to.constData()) == 0 ? 0 : errno;
        if (error == 0)
            (void)::unlink(from.constData());
    }
    errno = saved;
    return error;
}

int SaveSystem::remove(const QByteArray &path) {
    const int saved = errno;
    const int error = ::unlink(path.constData()) == 0 ? 0 : errno;
    errno = saved;
    return error;
}

int SaveSystem::reserve(int fd, qint64 size) {
    const int saved = errno;
    // A size of zero or less reserves nothing and makes no call.
    int error = size <= 0 ? 0 : retried([fd, size] {
        return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size));
    });
    // Both answers mean this file system cannot preallocate, so callers test a single code.
    if (error == ENOSYS || error == EINVAL)
        error = EOPNOTSUPP;
    errno = saved;
    return error;
}

int SaveSystem::freeRoom(int fd, qint64 &bytes) {
    const int saved = errno;
    struct statvfs st {};
    const int error = retried([fd, &st] { return ::fstatvfs(fd, &st); });
    // Blocks free to unprivileged users times the fragment size: 1000 blocks of 4096 bytes give
    // 4096000. Set to 0 when the call fails.
    bytes = error == 0 ? qint64(st.f_bavail) * qint64(st.f_frsize) : 0;
    errno = saved;
    return error;
}

int SaveSystem::lock(int fd) {
    const int saved = errno;
    // LOCK_NB makes a held lock return EWOULDBLOCK at once; any waiting, up to lockWait(), is the
    // caller's.
    const int error = retried([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); });
    errno = saved;
    return error;
}

int SaveSystem::copy(int from, qint64 fromAt, int to, qint64 toAt, qint64 size, ContentHash *hash) {
    // The buffer is the smaller of 1 MiB and size, but at least one byte, so a copy of 3 bytes
    // allocates 3 and a size of 0 still gets a buffer while the loop reads nothing.
    QByteArray chunk(qsizetype(std::min(kCopyChunk, std::max<qint64>(size, 1))), Qt::Uninitialized);
    const int saved = errno;
    int error = 0;
    qint64 at = 0;
    while (at < size) {
        // pread and positioned writes leave both descriptors' file positions where they were.
        const ssize_t n = ::pread(from, chunk.data(),
                                  size_t(std::min<qint64>(chunk.size(), size - at)), fromAt + at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (n == 0) {
            error = EIO; // the file shrank under us
            break;
        }
        // The hash takes each chunk before it is written, so after a failed write it also covers
        // that chunk.
        if (hash)
            hash->add(QByteArrayView(chunk.constData(), n));
        if ((error = writeFully(to, chunk.constData(), n, toAt + at)) != 0)
            break;
        at += n;
    }
    errno = saved;
    return error;
}

std::chrono::milliseconds SaveSystem::lockWait() const {
    return std::chrono::milliseconds(3000);
}

int SaveSystem::syncFolderOf(const QByteArray &file) {
    int fd = -1;
    // The folder is opened read-only with O_DIRECTORY; if that open fails, its error is returned
    // and nothing is synced.
    if (const int error = open(NativePath::folderOf(file), O_RDONLY | O_DIRECTORY, 0, fd))
        return error;
    const int error = sync(fd);
    ::close(fd);
    return error;
}
