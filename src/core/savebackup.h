#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class SaveSystem;

// The copy of a file's old content that an in-place save keeps beside the file while it
// overwrites it. The backup sits in the folder of the file itself (symbolic links followed), under
// a hidden name made from the file's ("/d/name.deu" -> "/d/.name.deu.vandrel-backup"), mode 0600.
// It exists under that name only once it is complete and on disk, and it is removed once the new
// content is on disk and read back; so a backup found later means that a save of the file was
// interrupted, and the backup holds the content from before that save. A file reached under
// another hard-linked name has its backup beside the name that was saved.
// Names are the system's bytes, as given (relative ones against the current folder); the QString
// forms are for names that are text all the way, folders included.
class SaveBackup {
public:
    // Where the backup of target goes; nothing is looked at but the links on the way.
    static QByteArray pathFor(const QByteArray &target);
    static QString pathFor(const QString &target);
    // The backup an interrupted save of target left, if any.
    static std::optional<QByteArray> find(const QByteArray &target);
    static std::optional<QString> find(const QString &target);
    // Puts the backup's content back over target in place (every hard link keeps the file; the
    // file keeps its owner and mode), on disk, then removes the backup. Holds target's save lock
    // meanwhile. Interrupted, it leaves the backup where it is, so it can simply run again. A
    // target that is gone gets the backup itself. Throws AppError naming the file when there is
    // no backup or a step fails.
    static void restore(const QByteArray &target);
    static void restore(const QByteArray &target, SaveSystem &system);

    // For the saver, which holds target's lock: copies size bytes of the open file fd to the
    // backup beside target, synced, its folder synced. Returns 0, or the errno of the step that
    // failed with no backup left behind (EACCES or EPERM: the folder takes no new file).
    static int make(const QByteArray &target, int fd, qint64 size, SaveSystem &system);
    // Removes target's backup and syncs its folder. Returns 0 or the errno.
    static int discard(const QByteArray &target, SaveSystem &system);
};
