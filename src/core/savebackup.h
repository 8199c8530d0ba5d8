#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class SaveSystem;

// The copy of a file's old content that an in-place save keeps beside the file while it
// overwrites it, with a journal of the save in its header: the size and content hash of what the
// file held and of what the save was about to write. A backup exists under its name only once it
// is complete and on disk, and it is removed once the new content is on disk and read back. A
// backup found later therefore means that a save was interrupted, and the journal tells how far
// it came: the file holds the complete new content (the save finished), the old content (it had
// not begun), or neither (the file is damaged, and only then is the old content put back).
//
// The backup sits in the folder of the file itself (symbolic links followed), under a hidden name
// made from the file's ("/d/name.deu" -> "/d/.name.deu.vandrel-backup"; a long name is shortened
// and told apart by a hash). A file at that name that is no regular file, belongs to neither the
// catalogue's owner nor this user, or lacks the journal is another program's: it is never read
// beyond its first bytes, taken, followed or removed, and the backup goes to the next free name
// ("...-backup-1", ...). Side files are created mode 0600 with fresh names and O_EXCL.
//
// Names are the system's bytes, as given (relative ones against the current folder).
class SaveBackup {
public:
    struct Journal {
        qint64 oldSize = 0;
        quint64 oldHash = 0;
        qint64 newSize = 0;
        quint64 newHash = 0;
    };

    enum class State {
        None,      // no backup
        Foreign,   // only another program's file at a backup's name
        Complete,  // the file holds the new content: the save finished
        Untouched, // the file holds the old content: the save had not begun to write
        Damaged,   // the file holds neither, or is gone
    };

    struct Found {
        State state = State::None;
        QByteArray backup;  // ours, unless None or Foreign
        QByteArray foreign; // the first file of another program at a backup's name, if any
    };

    // The first name the backup of target takes; nothing is looked at but the links on the way.
    static QByteArray pathFor(const QByteArray &target);
    static QString pathFor(const QString &target);
    // The header a backup of the given journal starts with (for tests that plant a backup).
    static QByteArray headerFor(const Journal &journal);

    // What an interrupted save of target left. Reads the backup's header and, when there is one of
    // ours, hashes the file. Changes nothing.
    static Found inspect(const QByteArray &target);
    // Under target's save lock: inspect(), and remove a backup whose save finished or never
    // began. Throws AppError "F is being saved by another program" when the lock stays held.
    static Found settle(const QByteArray &target, SaveSystem &system);

    // Under target's save lock: puts a damaged file's old content back from the backup in place
    // (every hard link keeps the file; the file keeps its owner and mode), on disk, then removes
    // the backup; a backup whose save finished or never began is removed and the file left as it
    // is. Returns a line that says which. Interrupted, it leaves the backup, so it can simply run
    // again. A target that is gone gets the old content. Throws AppError naming the file when
    // there is no backup of ours or a step fails.
    static QString restore(const QByteArray &target);
    static QString restore(const QByteArray &target, SaveSystem &system);

    // For a save, which holds target's lock, before it writes anything: when a backup of ours
    // is there (one the user chose to keep), copies its old content to a catalogue file of its own
    // beside target and removes the backup, so that the save's own backup never overwrites it.
    // Returns the kept file's name, or nothing when there was no backup. Throws AppError when it
    // cannot be kept.
    static std::optional<QByteArray> keepAside(const QByteArray &target, SaveSystem &system);

    // For the saver, which holds target's lock: copies size bytes of the open file fd to a new
    // backup beside target with the journal (whose old hash is taken while copying), synced, its
    // folder synced. Returns 0, or the errno of the step that failed with no backup left behind
    // (EACCES or EPERM: the folder takes no new file); backup receives its name.
    static int make(const QByteArray &target, int fd, const Journal &journal, QByteArray &backup,
                    SaveSystem &system);
    // Removes the backup made by make() and syncs its folder. Returns 0 or the errno.
    static int discard(const QByteArray &backup, SaveSystem &system);
    // Copies the old content of backup back over the open file fd, truncated to it and synced.
    // Returns 0 or the errno.
    static int copyBack(const QByteArray &backup, int fd, SaveSystem &system);

    // A fresh, short name for a side file in folder ("folder/.vandrel-XXXXXXXXXX.tmp"), created
    // with O_EXCL and mode 0600 and opened for writing into fd. Returns 0 or the errno.
    static int createSideFile(const QByteArray &folder, QByteArray &name, int &fd,
                              SaveSystem &system);
    // Removes what killed saves of this user left in folder: side files that nobody holds open
    // under a lock any more. Returns the names that could not be removed.
    static QList<QByteArray> removeLeftovers(const QByteArray &folder, SaveSystem &system);
};
