#include "savelock.h"

#include "apperror.h"
#include "fileerror.h"
#include "savesystem.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>

namespace SaveLock {

void acquire(int fd, const QString &path, SaveSystem &system) {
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

} // namespace SaveLock
