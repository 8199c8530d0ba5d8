#include "cataloguesaver.h"

#include "apperror.h"
#include "cataloguewriter.h"
#include "fileerror.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kCheckChunk = 1 << 20;

// Whether path reaches its file through /proc (/dev/stdout, /dev/fd/N, /proc/self/fd/N): such a
// name stands for a descriptor of a process, whatever file it points at now, and is written to
// as it is, never replaced.
bool goesThroughProc(const QString &path) {
    QByteArray hop = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    for (int links = 0; links < 40; ++links) {
        const qsizetype slash = hop.lastIndexOf('/');
        const QByteArray folder = slash <= 0 ? QByteArray("/") : hop.left(slash);
        char resolved[PATH_MAX];
        if (!::realpath(folder.constData(), resolved))
            return false;
        const QByteArray canonical = QByteArray(resolved) + '/' + hop.mid(slash + 1);
        if (canonical.startsWith("/proc/"))
            return true;
        struct stat st {};
        if (::lstat(canonical.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return false;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(canonical.constData(), target, sizeof target - 1);
        if (n <= 0)
            return false;
        const QByteArray next(target, n);
        hop = next.startsWith('/') ? next : QByteArray(resolved) + '/' + next;
    }
    return false;
}

[[noreturn]] void raiseNamed(int error, const QString &path) {
    throw AppError(QStringLiteral("%1: %2").arg(FileError::text(error, path), path));
}

[[noreturn]] void raiseIncomplete(int error, const QString &path) {
    throw AppError(
        QStringLiteral("%1 while overwriting %2 in place; the file may now be incomplete")
            .arg(FileError::text(error, path), path));
}

QByteArray prepared(const ItemList &items) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteCatalogue(buffer, items);
    return buffer.buffer();
}

// Writes size bytes at offset, going on after short writes and interruptions. Returns 0 or errno.
int writeAllAt(int fd, const char *data, qint64 size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        data += n;
        size -= n;
        offset += n;
    }
    return 0;
}

// Whether the file's first expected.size() bytes are expected. Returns 0 or errno (EIO: other
// bytes).
int readBackMatches(int fd, const QByteArray &expected) {
    QByteArray chunk(qsizetype(std::min<qint64>(kCheckChunk, expected.size())), Qt::Uninitialized);
    qint64 at = 0;
    while (at < expected.size()) {
        const qint64 want = std::min<qint64>(chunk.size(), expected.size() - at);
        const ssize_t n = ::pread(fd, chunk.data(), size_t(want), off_t(at));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0 || std::memcmp(chunk.constData(), expected.constData() + at, size_t(n)) != 0)
            return EIO;
        at += n;
    }
    return 0;
}

// While it lives, a write to a pipe whose reader has gone fails with EPIPE on this thread instead
// of ending the program; a SIGPIPE raised meanwhile is taken back.
class BrokenPipeGuard {
public:
    BrokenPipeGuard() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_set, &m_old);
    }
    ~BrokenPipeGuard() {
        if (sigismember(&m_old, SIGPIPE))
            return;
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE)) {
            const timespec zero{};
            sigtimedwait(&m_set, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    BrokenPipeGuard(const BrokenPipeGuard &) = delete;
    BrokenPipeGuard &operator=(const BrokenPipeGuard &) = delete;

private:
    sigset_t m_set{};
    sigset_t m_old{};
};

} // namespace

CatalogueSaver::CatalogueSaver(QString path)
    : m_path(std::move(path)) {
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(m_path).constData(), &st) == 0;
    m_isDirectory = exists && S_ISDIR(st.st_mode);
    m_existsAsRegular = exists && S_ISREG(st.st_mode);
    if (exists) {
        m_owner = st.st_uid;
        m_group = st.st_gid;
        m_mode = st.st_mode & 07777;
    }
    if (m_isDirectory)
        m_method = Method::Replace; // refused in save()
    else if ((exists && !m_existsAsRegular) || (exists && goesThroughProc(m_path)))
        m_method = Method::Stream;
    else if (m_existsAsRegular && st.st_nlink > 1)
        m_method = Method::InPlace;
    else
        m_method = Method::Replace;
}

CatalogueSaver::Result CatalogueSaver::save(const ItemList &items, bool inPlaceAllowed) {
    if (m_isDirectory)
        FileError::raise(EISDIR, m_path);
    switch (m_method) {
    case Method::Stream:
        stream(items);
        return Result::Saved;
    case Method::InPlace:
        overwriteInPlace(items);
        return Result::Saved;
    case Method::Replace:
        break;
    }

    if (!replace(items)) {
        if (!inPlaceAllowed)
            return Result::NeedsInPlace;
        overwriteInPlace(items);
    }
    return Result::Saved;
}

bool CatalogueSaver::existingFileIsWritable() const {
    if (!m_existsAsRegular)
        return false;
    // Opening without O_TRUNC changes nothing.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool CatalogueSaver::replace(const ItemList &items) {
    QSaveFile file(m_path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int error = errno != 0 ? errno : EIO;
        // A folder that takes no new file may still hold a file that can be written.
        if ((error == EACCES || error == EPERM) && existingFileIsWritable())
            return false;
        FileError::raise(error, m_path);
    }
    if (m_existsAsRegular) {
        // The new file takes the old one's owner, group and permissions where the system lets it;
        // fchown may drop set-id bits, so the mode comes after.
        const int fd = file.handle();
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && (st.st_uid != m_owner || st.st_gid != m_group))
                (void)::fchown(fd, m_owner, m_group);
            (void)::fchmod(fd, m_mode);
        }
    }
    try {
        WriteCatalogue(static_cast<QIODevice &>(file), items);
    } catch (const AppError &) {
        file.cancelWriting();
        throw;
    }
    errno = 0;
    if (!file.commit())
        FileError::raise(errno != 0 ? errno : EIO, m_path);
    return true;
}

void CatalogueSaver::overwriteInPlace(const ItemList &items) {
    const QByteArray out = prepared(items);
    const QByteArray native = QFile::encodeName(m_path);
    // Read and write, so that what was written can be read back; a file the user may write but
    // not read is written without that check.
    bool readable = true;
    int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == EACCES) {
        readable = false;
        fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0)
        FileError::raise(errno, m_path);
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{fd};

    // Reserve the room first: a full disk is reported while not one byte has changed.
    if (!out.isEmpty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(out.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
        FileError::raise(errno, m_path);

    if (const int error = writeAllAt(fd, out.constData(), out.size(), 0))
        raiseIncomplete(error, m_path);
    if (::ftruncate(fd, off_t(out.size())) != 0)
        raiseIncomplete(errno, m_path);
    if (::fdatasync(fd) != 0 && errno != EINVAL)
        raiseIncomplete(errno, m_path);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        raiseIncomplete(errno, m_path);
    if (st.st_size != out.size())
        raiseIncomplete(EIO, m_path);
    if (const int error = readable ? readBackMatches(fd, out) : 0)
        raiseIncomplete(error, m_path);
    closer.fd = -1;
    if (::close(fd) != 0)
        raiseIncomplete(errno, m_path);
}

void CatalogueSaver::stream(const ItemList &items) {
    // O_NONBLOCK: opening a pipe that nobody reads from fails with ENXIO instead of waiting.
    const int fd =
        ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENXIO)
            throw AppError(QStringLiteral("No program reads from %1").arg(m_path));
        raiseNamed(errno, m_path);
    }
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{fd};
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);

    BrokenPipeGuard guard;
    QFile device;
    if (!device.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFile::DontCloseHandle))
        raiseNamed(EIO, m_path);
    try {
        WriteCatalogue(device, items);
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("%1: %2").arg(e.text(), m_path));
    }
    // A regular file reached through /dev or /proc ends where the catalogue ends.
    if (regular && ::ftruncate(fd, off_t(device.pos())) != 0)
        raiseNamed(errno, m_path);
    device.close();
    closer.fd = -1;
    if (::close(fd) != 0)
        raiseNamed(errno, m_path);
}
