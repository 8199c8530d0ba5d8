#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

class SaveSystem;

// The advisory lock that every save of a file holds for its whole run, so that two programs
// never write one file at the same time, and that whatever decides about a file from its content
// (a recovery, a read that a write of the same file follows) holds until it is done.
namespace SaveLock {

// Takes the lock on the open file fd, waiting up to system.lockWait() for another holder. Throws
// AppError "F is being saved by another program" when the wait runs out, or with the system's
// error naming path. The lock goes with the descriptor's last close. A file that this process
// already holds through a Held is taken at once.
void acquire(int fd, const QString &path, SaveSystem &system);

// Holds the lock of the regular file a name leads to while it lives, taken as acquire() takes it;
// when the file at the name is replaced while the lock is awaited, the new one is locked. A name
// that leads to nothing, or to no regular file, holds nothing. Several Held of one file in this
// process share its lock.
class Held {
public:
    Held(const QByteArray &nativePath, const QString &shown, SaveSystem &system);
    ~Held();
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;

    bool holds() const { return m_holds; }

private:
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_holds = false;
};

} // namespace SaveLock
