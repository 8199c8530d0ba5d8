#include "savelock.h"

#include "apperror.h"
#include "fileerror.h"
#include "filehandle.h"
#include "savesystem.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The files this process holds through SaveLock::Held: the descriptor that holds each lock, and
// how many Held share it.
using FileId = std::pair<dev_t, ino_t>;
struct HeldFile {
    int fd;
    int count;
};

QMutex &heldMutex() {
    static QMutex mutex;
    return mutex;
}

std::map<FileId, HeldFile> &heldFiles() {
    static std::map<FileId, HeldFile> files;
    return files;
}

bool heldHere(const FileId &id) {
    const QMutexLocker locker(&heldMutex());
    return heldFiles().count(id) != 0;
}

// Counts one more Held of id when the process holds it already.
bool shareHeld(const FileId &id) {
    const QMutexLocker locker(&heldMutex());
    const auto it = heldFiles().find(id);
    if (it == heldFiles().end())
        return false;
    ++it->second.count;
    return true;
}

void addHeld(const FileId &id, int fd) {
    const QMutexLocker locker(&heldMutex());
    heldFiles()[id] = HeldFile{fd, 1};
}

// The descriptor to close when this was the last Held of id, else -1.
int dropHeld(const FileId &id) {
    const QMutexLocker locker(&heldMutex());
    const auto it = heldFiles().find(id);
    if (it == heldFiles().end() || --it->second.count > 0)
        return -1;
    const int fd = it->second.fd;
    heldFiles().erase(it);
    return fd;
}

} // namespace

namespace SaveLock {

void acquire(int fd, const QString &path, SaveSystem &system) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && heldHere({st.st_dev, st.st_ino}))
        return;
    const QDeadlineTimer deadline(system.lockWait());
    for (;;) {
        const int error = system.lock(fd);
        if (error == 0)
            return;
        if (error != EWOULDBLOCK)
            throw AppError(QStringLiteral("%1: %2").arg(FileError::text(error, path), path), error);
        if (deadline.hasExpired())
            throw AppError(QStringLiteral("%1 is being saved by another program").arg(path));
        QThread::msleep(20);
    }
}

Held::Held(const QByteArray &nativePath, const QString &shown, SaveSystem &system) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        // A pipe or a device is never opened here: opening a pipe would meet its writer.
        struct stat named {};
        if (::stat(nativePath.constData(), &named) != 0 || !S_ISREG(named.st_mode))
            return;
        FileHandle fd;
        // O_NONBLOCK: a pipe at the name is looked at, never waited for.
        int error = system.open(nativePath, O_RDONLY | O_NONBLOCK, 0, *fd.out());
        if (error == EACCES)
            error = system.open(nativePath, O_WRONLY | O_NONBLOCK, 0, *fd.out());
        if (error != 0)
            return; // nothing there to hold, or nothing this process may open: its use will tell
        struct stat held {};
        if (::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode))
            return;
        const FileId id{held.st_dev, held.st_ino};
        if (!shareHeld(id)) {
            acquire(fd.get(), shown, system);
            struct stat now {};
            if (::stat(nativePath.constData(), &now) == 0 &&
                (now.st_dev != held.st_dev || now.st_ino != held.st_ino))
                continue; // replaced while this waited: the new file is the one to hold
            addHeld(id, fd.release());
        }
        m_device = held.st_dev;
        m_inode = held.st_ino;
        m_holds = true;
        return;
    }
}

Held::~Held() {
    if (!m_holds)
        return;
    if (const int fd = dropHeld({m_device, m_inode}); fd >= 0)
        ::close(fd);
}

} // namespace SaveLock
