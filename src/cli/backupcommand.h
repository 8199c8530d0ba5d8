#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

namespace SaveLock {
class Held;
}

namespace Cli {

struct Arguments;

// Holds the save locks of files (names as the bytes given; "-", and names of nothing or of no
// regular file, hold nothing) while it lives. Throws CliFailure "F is being saved by another
// program" when a lock stays held by another program.
class FileLocks {
public:
    explicit FileLocks(const QList<QByteArray> &files);
    ~FileLocks();
    FileLocks(const FileLocks &) = delete;
    FileLocks &operator=(const FileLocks &) = delete;

private:
    std::vector<std::unique_ptr<SaveLock::Held>> m_held;
};

// Looks, under file's lock, at what an interrupted save of the catalogue file (a name as the
// bytes given; "-" has none) left: a backup whose save finished or never began is removed, and a
// finished one said on stderr; a damaged file throws CliFailure naming the file and its backup,
// since reading the file as it is, or saving over it, would pass over the content the backup
// holds. With ignoreBackup nothing is looked at and the backup stays. Another program's file at a
// backup's name is named on stderr and left alone.
void settleInterruptedSave(const QByteArray &file, bool ignoreBackup);

// vandrel-cli restore FILE: puts the backup an interrupted save of FILE left back over FILE when
// the file is damaged, and removes a backup whose save finished or never began. Returns 0, or 2
// with the reason printed when there is no backup or it cannot be put back.
int restore(const Arguments &args);

} // namespace Cli
