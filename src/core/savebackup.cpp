#include "savebackup.h"

#include "apperror.h"
#include "fileerror.h"
#include "filehandle.h"
#include "savelock.h"
#include "savesystem.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The name the backup is written under before it is complete; never taken for a backup.
QByteArray partName(const QByteArray &backup) {
    return backup + "-part";
}

[[noreturn]] void raiseRestore(int error, const QString &target, const QString &backup) {
    throw AppError(QStringLiteral("%1 while restoring %2 from %3; the backup is kept")
                       .arg(FileError::text(error, target), target, backup),
                   error);
}

} // namespace

QString SaveBackup::pathFor(const QString &target) {
    const QFileInfo info(target);
    const QString canonical = info.canonicalFilePath();
    const QFileInfo file(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
    return file.absolutePath() + QStringLiteral("/.") + file.fileName() +
           QStringLiteral(".vandrel-backup");
}

std::optional<QString> SaveBackup::find(const QString &target) {
    const QString backup = pathFor(target);
    struct stat st {};
    if (::lstat(QFile::encodeName(backup).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return backup;
}

int SaveBackup::make(const QString &target, int fd, qint64 size, SaveSystem &system) {
    const QByteArray backup = QFile::encodeName(pathFor(target));
    const QByteArray part = partName(backup);
    // A part left by a save killed while it made its backup is no backup; the caller's lock says
    // that nobody is making it now.
    (void)system.remove(part);

    FileHandle out;
    if (const int error =
            system.open(part, O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 0600, *out.out()))
        return error;
    int error = system.copy(fd, out.get(), size);
    if (error == 0)
        error = system.sync(out.get());
    out.reset();
    if (error == 0)
        error = system.rename(part, backup);
    if (error != 0) {
        (void)system.remove(part);
        return error;
    }
    // A backup that may not survive a crash is no backup.
    if (const int synced = system.syncFolderOf(backup)) {
        (void)system.remove(backup);
        return synced;
    }
    return 0;
}

int SaveBackup::discard(const QString &target, SaveSystem &system) {
    const QByteArray backup = QFile::encodeName(pathFor(target));
    if (const int error = system.remove(backup); error != 0 && error != ENOENT)
        return error;
    return system.syncFolderOf(backup);
}

void SaveBackup::restore(const QString &target) {
    restore(target, SaveSystem::real());
}

void SaveBackup::restore(const QString &target, SaveSystem &system) {
    const std::optional<QString> found = find(target);
    if (!found)
        throw AppError(QStringLiteral("No backup of %1 to restore").arg(target));
    const QString &backup = *found;
    const QByteArray nativeBackup = QFile::encodeName(backup);
    const QFileInfo info(target);
    const QString canonical = info.canonicalFilePath();
    const QByteArray file = QFile::encodeName(canonical.isEmpty() ? target : canonical);

    FileHandle in;
    if (const int error = system.open(nativeBackup, O_RDONLY, 0, *in.out()))
        raiseRestore(error, target, backup);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        raiseRestore(errno, target, backup);

    FileHandle out;
    if (const int error = system.open(file, O_RDWR, 0, *out.out())) {
        if (error != ENOENT)
            raiseRestore(error, target, backup);
        // The file is gone: the backup becomes it.
        in.reset();
        if (const int renamed = system.rename(nativeBackup, file))
            raiseRestore(renamed, target, backup);
        if (const int synced = system.syncFolderOf(file))
            raiseRestore(synced, target, backup);
        return;
    }
    SaveLock::acquire(out.get(), target, system);
    if (const int error = system.reserve(out.get(), st.st_size); error != 0 && error != EOPNOTSUPP)
        raiseRestore(error, target, backup);
    int error = system.copy(in.get(), out.get(), st.st_size);
    if (error == 0)
        error = system.truncate(out.get(), st.st_size);
    if (error == 0)
        error = system.sync(out.get());
    if (error != 0)
        raiseRestore(error, target, backup);
    in.reset();
    if (const int removed = discard(target, system))
        throw AppError(QStringLiteral("%1 was restored, but its backup %2 could not be removed: %3")
                           .arg(target, backup, FileError::text(removed, backup)),
                       removed);
}
