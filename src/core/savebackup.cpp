#include "savebackup.h"

#include "apperror.h"
#include "fileerror.h"
#include "filehandle.h"
#include "nativepath.h"
#include "savelock.h"
#include "savesystem.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The name the backup is written under before it is complete; never taken for a backup.
QByteArray partName(const QByteArray &backup) {
    return backup + "-part";
}

[[noreturn]] void raiseRestore(int error, const QByteArray &target, const QByteArray &backup) {
    throw AppError(QStringLiteral("%1 while restoring %2 from %3; the backup is kept")
                       .arg(FileError::textForNative(error, target), QFile::decodeName(target),
                            QFile::decodeName(backup)),
                   error);
}

} // namespace

QByteArray SaveBackup::pathFor(const QByteArray &target) {
    const QByteArray file = NativePath::canonical(target);
    return NativePath::folderOf(file) + "/." + NativePath::fileName(file) + ".vandrel-backup";
}

QString SaveBackup::pathFor(const QString &target) {
    return QFile::decodeName(pathFor(QFile::encodeName(target)));
}

std::optional<QByteArray> SaveBackup::find(const QByteArray &target) {
    QByteArray backup = pathFor(target);
    struct stat st {};
    if (::lstat(backup.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return backup;
}

std::optional<QString> SaveBackup::find(const QString &target) {
    const std::optional<QByteArray> backup = find(QFile::encodeName(target));
    return backup ? std::optional<QString>(QFile::decodeName(*backup)) : std::nullopt;
}

int SaveBackup::make(const QByteArray &target, int fd, qint64 size, SaveSystem &system) {
    const QByteArray backup = pathFor(target);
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

int SaveBackup::discard(const QByteArray &target, SaveSystem &system) {
    const QByteArray backup = pathFor(target);
    if (const int error = system.remove(backup); error != 0 && error != ENOENT)
        return error;
    return system.syncFolderOf(backup);
}

void SaveBackup::restore(const QByteArray &target) {
    restore(target, SaveSystem::real());
}

void SaveBackup::restore(const QByteArray &target, SaveSystem &system) {
    const std::optional<QByteArray> found = find(target);
    if (!found)
        throw AppError(QStringLiteral("No backup of %1 to restore").arg(QFile::decodeName(target)));
    const QByteArray &backup = *found;
    const QByteArray file = NativePath::canonical(target);

    FileHandle in;
    if (const int error = system.open(backup, O_RDONLY, 0, *in.out()))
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
        if (const int renamed = system.rename(backup, file))
            raiseRestore(renamed, target, backup);
        if (const int synced = system.syncFolderOf(file))
            raiseRestore(synced, target, backup);
        return;
    }
    SaveLock::acquire(out.get(), QFile::decodeName(target), system);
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
                           .arg(QFile::decodeName(target), QFile::decodeName(backup),
                                FileError::textForNative(removed, backup)),
                       removed);
}
