#include "cataloguesaver.h"

#include "apperror.h"
#include "cataloguewriter.h"
#include "contenthash.h"
#include "descriptordevice.h"
#include "fileerror.h"
#include "filehandle.h"
#include "nativepath.h"
#include "savebackup.h"
#include "savelock.h"
#include "savetarget.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 kCheckChunk = 1 << 20;
constexpr qint64 kBlock = 4096;

[[noreturn]] void raiseNamed(int error, const QByteArray &native) {
    throw AppError(QStringLiteral("%1: %2").arg(FileError::textForNative(error, native),
                                                QFile::decodeName(native)),
                   error);
}

qint64 roundedUp(qint64 bytes) {
    return (bytes + kBlock - 1) / kBlock * kBlock;
}

// Whether the file's bytes from at on are expected. Returns 0 or errno (EIO: other bytes, or the
// file ends first). chunk is the reading buffer, kept between calls.
int readBackMatches(int fd, qint64 at, QByteArrayView expected, QByteArray &chunk) {
    if (chunk.size() < std::min<qint64>(kCheckChunk, expected.size()))
        chunk.resize(qsizetype(std::min<qint64>(kCheckChunk, expected.size())));
    qint64 done = 0;
    while (done < expected.size()) {
        const qint64 want = std::min<qint64>(chunk.size(), expected.size() - done);
        const ssize_t n = ::pread(fd, chunk.data(), size_t(want), off_t(at + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0 || std::memcmp(chunk.constData(), expected.data() + done, size_t(n)) != 0)
            return EIO;
        done += n;
    }
    return 0;
}

// The catalogue's text taken as the writer makes it, a large piece at a time, so that no copy of
// the whole text is ever held: counted, written from the start of a file, or compared with what
// the file holds from its start. The first failure is kept (errno), and the pieces after it only
// counted.
class TextPass : public QIODevice {
public:
    enum class Kind { Count, Write, Compare };

    TextPass(Kind kind, int fd, SaveSystem &system, ContentHash *hash = nullptr)
        : m_kind(kind)
        , m_fd(fd)
        , m_system(system)
        , m_hash(hash) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // The bytes passed, and the first failure or 0.
    qint64 passed() const { return m_at; }
    int error() const { return m_error; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override {
        if (m_error == 0 && m_kind == Kind::Write)
            m_error = m_system.write(m_fd, data, size, m_at);
        else if (m_error == 0 && m_kind == Kind::Compare)
            m_error = readBackMatches(m_fd, m_at, QByteArrayView(data, size), m_chunk);
        if (m_hash)
            m_hash->add(QByteArrayView(data, size));
        m_at += size;
        return size;
    }

private:
    Kind m_kind;
    int m_fd;
    SaveSystem &m_system;
    ContentHash *m_hash;
    qint64 m_at = 0;
    int m_error = 0;
    QByteArray m_chunk;
};

// Passes the catalogue's text through a TextPass of kind; returns its failure or 0.
int passText(TextPass::Kind kind, const ItemList &items, int fd, SaveSystem &system,
             qint64 *size = nullptr, ContentHash *hash = nullptr) {
    TextPass pass(kind, fd, system, hash);
    WriteCatalogue(pass, items);
    if (size)
        *size = pass.passed();
    return pass.error();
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

bool sameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

CatalogueSaver::CatalogueSaver(const QString &path, SaveSystem &system)
    : CatalogueSaver(QFile::encodeName(path), system) {
}

CatalogueSaver::CatalogueSaver(QByteArray nativePath, SaveSystem &system)
    : m_given(std::move(nativePath))
    , m_path(QFile::decodeName(m_given))
    , m_system(system) {
    m_held = SaveTarget::heldDescriptor(m_given);
    if (m_held) {
        m_method = Method::Stream;
        return;
    }
    m_native = SaveTarget::followLinks(m_given, m_linkError);
    struct stat st {};
    const bool exists = m_linkError == 0 && ::stat(m_native.constData(), &st) == 0;
    m_isDirectory = exists && S_ISDIR(st.st_mode);
    m_existsAsRegular = exists && S_ISREG(st.st_mode);
    if (exists) {
        m_owner = st.st_uid;
        m_group = st.st_gid;
        m_mode = st.st_mode & 07777;
    }
    if (m_isDirectory || m_linkError != 0)
        m_method = Method::Replace; // refused in save()
    else if ((exists && !m_existsAsRegular) || (exists && SaveTarget::goesThroughProc(m_given)))
        m_method = Method::Stream;
    else if (m_existsAsRegular && (st.st_nlink > 1 || !canGiveOwner(st)))
        // Every name keeps the file; a file this user cannot give its owner and group again
        // keeps them by being overwritten where it is.
        m_method = Method::InPlace;
    else
        m_method = Method::Replace;
}

bool CatalogueSaver::canGiveOwner(const struct stat &st) {
    const uid_t me = ::geteuid();
    if (me == 0)
        return true;
    if (st.st_uid != me)
        return false;
    if (st.st_gid == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return std::find(groups.begin(), groups.begin() + std::max(got, 0), st.st_gid) !=
           groups.begin() + std::max(got, 0);
}

unsigned CatalogueSaver::newFileMode() {
    // The mask is read where the system shows it, since umask(2) cannot read it without setting
    // it for every thread.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return 0666 & ~mask;
            }
        }
    }
    return 0644;
}

bool CatalogueSaver::mayWriteExisting() const {
    if (!m_existsAsRegular)
        return true;
    // The administrator may write anything; a file without any write bit is still not changed.
    if (::geteuid() == 0)
        return (m_mode & 0222) != 0;
    return ::faccessat(AT_FDCWD, m_native.constData(), W_OK, AT_EACCESS) == 0;
}

QString CatalogueSaver::noBackupText(const QString &path) {
    return QStringLiteral("No backup of %1 could be made beside it").arg(path);
}

void CatalogueSaver::raise(int error) const {
    FileError::raiseForNative(error, m_given);
}

CatalogueSaver::Result CatalogueSaver::save(const ItemList &items, bool inPlaceAllowed) {
    if (m_linkError != 0)
        throw AppError(QStringLiteral("%1 leads through a loop of symbolic links or through more "
                                      "links than the system follows")
                           .arg(m_path),
                       m_linkError);
    if (m_isDirectory)
        raise(EISDIR);
    // A file the user may not write is not replaced either, although its folder would allow it.
    if (m_method != Method::Stream && !mayWriteExisting())
        raise(EACCES);
    switch (m_method) {
    case Method::Stream:
        if (m_held)
            streamHeld(items);
        else
            streamOpened(items);
        return Result::Saved;
    case Method::InPlace:
        return overwriteInPlace(items, inPlaceAllowed, true);
    case Method::Replace:
        break;
    }

    if (!replace(items)) {
        if (!inPlaceAllowed)
            return Result::NeedsInPlace;
        // A folder that takes no temporary file takes no backup either.
        return overwriteInPlace(items, true, false);
    }
    return Result::Saved;
}

bool CatalogueSaver::existingFileIsWritable() const {
    if (!m_existsAsRegular)
        return false;
    // Opening without O_TRUNC changes nothing.
    FileHandle fd;
    return m_system.open(m_native, O_WRONLY, 0, *fd.out()) == 0;
}

void CatalogueSaver::prepare() {
    // What killed saves of this user left beside the file goes; a live save's files stay.
    for (const QByteArray &left :
         SaveBackup::removeLeftovers(NativePath::folderOf(m_native), m_system))
        m_notes.append(QStringLiteral("%1 was left by an interrupted save and could not be removed")
                           .arg(QFile::decodeName(left)));
    // A backup the user chose to keep is never overwritten nor lost with this save.
    if (const std::optional<QByteArray> kept = SaveBackup::keepAside(m_native, m_system))
        m_notes.append(QStringLiteral("The previous content kept by an interrupted save of %1 is "
                                      "now in %2")
                           .arg(m_path, QFile::decodeName(*kept)));
}

bool CatalogueSaver::replace(const ItemList &items) {
    // The lock is taken on the file now at the name; a file that was replaced while this save
    // waited for it is locked afresh.
    FileHandle locked;
    for (int attempt = 0; m_existsAsRegular; ++attempt) {
        int error = m_system.open(m_native, O_RDONLY, 0, *locked.out());
        if (error == EACCES)
            error = m_system.open(m_native, O_WRONLY, 0, *locked.out());
        if (error == ENOENT || (error == EACCES && attempt == 0))
            break; // gone meanwhile, or neither readable nor writable: the rename will tell
        if (error != 0)
            raise(error);
        SaveLock::acquire(locked.get(), m_path, m_system);
        struct stat held {};
        struct stat now {};
        if (::fstat(locked.get(), &held) != 0 || ::stat(m_native.constData(), &now) != 0 ||
            sameFile(held, now) || attempt >= 8)
            break;
    }

    if (m_existsAsRegular)
        prepare();
    QByteArray temporary;
    FileHandle fd;
    if (const int error = SaveBackup::createSideFile(NativePath::folderOf(m_native), temporary,
                                                     *fd.out(), m_system)) {
        // A folder that takes no new file may still hold a file that can be written.
        if ((error == EACCES || error == EPERM) && existingFileIsWritable())
            return false;
        raise(error);
    }
    const auto fail = [&](int failure) {
        fd.reset();
        (void)m_system.remove(temporary);
        raise(failure);
    };
    try {
        DescriptorDevice device(fd.get(), m_system);
        WriteCatalogue(device, items);
    } catch (const AppError &e) {
        fd.reset();
        (void)m_system.remove(temporary);
        throw;
    }
    if (const int synced = m_system.sync(fd.get()))
        fail(synced);
    // Only the complete file gets the old one's owner, group and permissions (the new one's
    // when there was none): until then it is this user's alone. fchown may drop set-id bits, so
    // the mode comes after.
    if (m_existsAsRegular) {
        struct stat st {};
        if (::fstat(fd.get(), &st) == 0 && (st.st_uid != m_owner || st.st_gid != m_group))
            (void)::fchown(fd.get(), m_owner, m_group);
    }
    // Where the file system keeps no modes this fails, and the file stays this user's alone.
    (void)::fchmod(fd.get(), m_existsAsRegular ? m_mode : newFileMode());
    fd.reset();
    if (const int renamed = m_system.rename(temporary, m_native)) {
        (void)m_system.remove(temporary);
        raise(renamed);
    }
    if (const int synced = m_system.syncFolderOf(m_native))
        raiseNamed(synced, m_given);
    return true;
}

void CatalogueSaver::checkRoom(int fd, qint64 oldSize, qint64 newSize, bool withBackup) {
    const int reserved = m_system.reserve(fd, newSize);
    qint64 needed = 0;
    if (reserved == 0) {
        needed = withBackup ? roundedUp(oldSize) : 0;
    } else if (reserved == EOPNOTSUPP) {
        // No reservation here: the file system's free room must hold the growth and the backup,
        // with a margin for the blocks that map them.
        needed = std::max<qint64>(0, roundedUp(newSize) - roundedUp(oldSize)) +
                 (withBackup ? roundedUp(oldSize) : 0);
        needed += needed / 64 + 16 * kBlock;
    } else {
        raise(reserved);
    }
    if (needed == 0)
        return;
    qint64 free = 0;
    if (const int error = m_system.freeRoom(fd, free))
        raise(error);
    if (free < needed)
        raise(ENOSPC);
}

CatalogueSaver::Result CatalogueSaver::overwriteInPlace(const ItemList &items,
                                                        bool withoutBackupAllowed, bool tryBackup) {
    // The text is made three times (counted, written, compared) rather than held whole.
    qint64 size = 0;
    ContentHash newHash;
    passText(TextPass::Kind::Count, items, -1, m_system, &size, &newHash);
    // Read and write, so that the old content can be backed up and what was written read back; a
    // file the user may write but not read gets neither.
    bool readable = true;
    FileHandle fd;
    int error = m_system.open(m_native, O_RDWR, 0, *fd.out());
    if (error == EACCES) {
        readable = false;
        error = m_system.open(m_native, O_WRONLY, 0, *fd.out());
    }
    if (error != 0)
        raise(error);
    SaveLock::acquire(fd.get(), m_path, m_system);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        raise(errno);
    const qint64 oldSize = st.st_size;

    tryBackup = tryBackup && readable;
    if (!tryBackup && !withoutBackupAllowed)
        return Result::NeedsInPlace;
    // Room first: a full disk is reported while not one byte has changed.
    checkRoom(fd.get(), oldSize, size, tryBackup);

    prepare();
    bool backedUp = false;
    QByteArray backup;
    if (tryBackup) {
        SaveBackup::Journal journal;
        journal.oldSize = oldSize;
        journal.newSize = size;
        journal.newHash = newHash.value();
        error = SaveBackup::make(m_native, fd.get(), journal, backup, m_system);
        if (error == EACCES || error == EPERM) {
            if (!withoutBackupAllowed)
                return Result::NeedsInPlace;
        } else if (error != 0) {
            throw AppError(QStringLiteral("%1: %2; the file was not changed")
                               .arg(noBackupText(m_path), FileError::textForNative(error, m_given)),
                           error);
        } else {
            backedUp = true;
        }
    }
    writeInPlace(fd.get(), items, size, readable, backedUp ? backup : QByteArray());
    if (backedUp) {
        if (const int removed = SaveBackup::discard(backup, m_system)) {
            throw AppError(
                QStringLiteral("%1 was saved, but the backup %2 could not be removed: %3")
                    .arg(m_path, QFile::decodeName(backup),
                         FileError::textForNative(removed, backup)),
                removed);
        }
    }
    return Result::Saved;
}

void CatalogueSaver::writeInPlace(int fd, const ItemList &items, qint64 size, bool readable,
                                  const QByteArray &backup) {
    const bool backedUp = !backup.isEmpty();
    qint64 written = 0;
    int error = passText(TextPass::Kind::Write, items, fd, m_system, &written);
    if (error == 0 && written != size)
        error = EIO;
    if (error == 0)
        error = m_system.truncate(fd, size);
    if (error == 0)
        error = m_system.sync(fd);
    struct stat st {};
    if (error == 0 && ::fstat(fd, &st) != 0)
        error = errno;
    if (error == 0 && st.st_size != size)
        error = EIO;
    if (error == 0 && readable)
        error = passText(TextPass::Kind::Compare, items, fd, m_system);
    if (error == 0)
        return;

    const QString what = QStringLiteral("%1 while overwriting %2 in place")
                             .arg(FileError::textForNative(error, m_given), m_path);
    if (!backedUp)
        throw AppError(what + QStringLiteral("; the file may now be incomplete"), error);
    // Put the old content back; if that fails too, the backup keeps it.
    const int restored = SaveBackup::copyBack(backup, fd, m_system);
    if (restored == 0 && SaveBackup::discard(backup, m_system) == 0)
        throw AppError(what + QStringLiteral("; the file was left as it was"), error);
    throw AppError(
        what +
            QStringLiteral("; its previous content is kept in %1").arg(QFile::decodeName(backup)),
        error);
}

void CatalogueSaver::streamHeld(const ItemList &items) {
    const int fd = *m_held;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
        throw AppError(QStringLiteral("Descriptor %1 is not open for writing").arg(fd), EBADF);
    BrokenPipeGuard guard;
    DescriptorDevice device(fd, m_system);
    WriteCatalogue(device, items);
    // A regular file given open for writing (3<>file) ends where the catalogue ends, so that no
    // older, longer content stays behind it; one opened for appending keeps all it had.
    struct stat st {};
    if ((flags & O_APPEND) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (const int error = end < 0 ? errno : m_system.truncate(fd, end))
            throw AppError(QStringLiteral("%1: %2").arg(FileError::text(error), m_path), error);
    }
}

void CatalogueSaver::streamOpened(const ItemList &items) {
    // O_NONBLOCK: opening a pipe that nobody reads from fails with ENXIO instead of waiting.
    FileHandle fd;
    if (const int error = m_system.open(m_native, O_WRONLY | O_NONBLOCK, 0, *fd.out())) {
        if (error == ENXIO)
            throw AppError(QStringLiteral("No program reads from %1").arg(m_path));
        raiseNamed(error, m_given);
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    struct stat st {};
    const bool regular = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);

    BrokenPipeGuard guard;
    DescriptorDevice device(fd.get(), m_system);
    try {
        WriteCatalogue(device, items);
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("%1: %2").arg(e.text(), m_path), e.systemError());
    }
    // A regular file reached through another process's descriptor ends where the catalogue ends.
    if (regular) {
        const off_t end = ::lseek(fd.get(), 0, SEEK_CUR);
        if (const int error = end < 0 ? errno : m_system.truncate(fd.get(), end))
            raiseNamed(error, m_given);
    }
    if (::close(fd.release()) != 0)
        raiseNamed(errno, m_given);
}
