#pragma once

#include "savesystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class ItemList;
struct stat;

// Saves a catalogue at a path so that what is at the path stays what it is, and so that a kill at
// any moment costs no data:
// - a regular file, or a new one, is replaced through a temporary file beside it and a rename,
//   once every byte is on disk; owner, group and permissions are kept where the system allows,
//   and a symbolic link stays a link to the replaced file. A failure leaves the old file as it
//   was, byte for byte.
// - a regular file with several hard links is overwritten in place, so that every name keeps
//   seeing the same file. Its room on disk is reserved first (or, where the file system cannot
//   reserve, the free room is checked), then its old content is copied to a SaveBackup beside it;
//   only then is the file overwritten, synced and read back, and the backup removed. A failure
//   puts the old content back from the backup where it can, and otherwise leaves the backup.
// - /dev/stdout, /dev/fd/N and /proc/self/fd/N are written through the descriptor this process
//   already holds, at its position: nothing is reopened or truncated. A closed descriptor is an
//   error. Other pipes, devices and names that lead through /proc are opened and written as a
//   stream; a pipe that nobody reads from is an error, never a wait.
// - a symbolic-link loop, or a chain of links longer than the system follows, is an error; the
//   link is left alone.
// Every save of a file holds its advisory lock (SaveLock) for the whole run: a second program
// saving the same file waits briefly, then fails with "F is being saved by another program".
// A backup that an earlier, interrupted save left (the user chose to keep it) is moved aside as a
// catalogue file of its own before anything is written, and notes() says where; leftovers of
// killed saves are removed. A file the user may not write (root: one without any write bit) is
// refused with "File access denied"; one whose owner or group this user cannot give a new file
// is overwritten in place. Side files are this user's alone (0600) until complete. Failures throw
// AppError with a text that says what happened. All system calls go through the SaveSystem given.
class CatalogueSaver {
public:
    enum class Method { Replace, InPlace, Stream };
    enum class Result {
        Saved,
        // Nothing was touched: the file can only be overwritten in place without a backup,
        // because its folder takes no new file (neither a temporary file nor a backup; or the
        // old content cannot be read to back it up). noBackupText() says so; save(items, true)
        // then overwrites it in place all the same.
        NeedsInPlace,
    };

    // Looks at what is at nativePath (the system's bytes, as given; relative to the current
    // folder) now; nothing is opened yet. Messages name it as QFile::decodeName() shows it.
    explicit CatalogueSaver(QByteArray nativePath, SaveSystem &system = SaveSystem::real());
    // The same for a name that is text; its bytes are the text's in the system's encoding.
    explicit CatalogueSaver(const QString &path, SaveSystem &system = SaveSystem::real());

    // The name as messages show it, and as given.
    const QString &path() const { return m_path; }
    const QByteArray &nativePath() const { return m_given; }
    Method method() const { return m_method; }

    // Writes items. See Result::NeedsInPlace for what inPlaceAllowed permits. Once an in-place
    // write without a backup has begun, a failure says that the file may now be incomplete.
    Result save(const ItemList &items, bool inPlaceAllowed = false);

    // What the user should know about a save that succeeded: a kept backup moved aside, leftovers
    // of killed saves that could not be removed. One line each.
    const QStringList &notes() const { return m_notes; }

    // "No backup of F could be made beside it": why a save came back with NeedsInPlace.
    static QString noBackupText(const QString &path);

private:
    // False, with nothing touched, when no temporary file can be made beside a writable file.
    bool replace(const ItemList &items);
    Result overwriteInPlace(const ItemList &items, bool withoutBackupAllowed, bool tryBackup);
    void writeInPlace(int fd, const ItemList &items, qint64 size, bool readable,
                      const QByteArray &backup);
    void streamHeld(const ItemList &items);
    void streamOpened(const ItemList &items);
    void checkRoom(int fd, qint64 oldSize, qint64 newSize, bool withBackup);
    // Under the file's lock, before anything is written: clears away leftovers of killed saves
    // and moves a kept backup aside, noting both.
    void prepare();
    bool existingFileIsWritable() const;
    bool mayWriteExisting() const;
    static bool canGiveOwner(const struct stat &st);
    static unsigned newFileMode();
    [[noreturn]] void raise(int error) const;

    QByteArray m_given;
    QString m_path;
    SaveSystem &m_system;
    // The file the links lead to: what is replaced, locked and backed up.
    QByteArray m_native;
    int m_linkError = 0;
    std::optional<int> m_held;
    Method m_method = Method::Replace;
    bool m_isDirectory = false;
    bool m_existsAsRegular = false;
    unsigned m_owner = 0;
    unsigned m_group = 0;
    unsigned m_mode = 0;
    QStringList m_notes;
};
