#pragma once

#include <QString>

class SaveSystem;

// The advisory lock that every save of a file holds for its whole run, so that two programs
// never write one file at the same time.
namespace SaveLock {

// Takes the lock on the open file fd, waiting up to system.lockWait() for another holder. Throws
// AppError "F is being saved by another program" when the wait runs out, or with the system's
// error naming path. The lock goes with the descriptor's last close.
void acquire(int fd, const QString &path, SaveSystem &system);

} // namespace SaveLock
