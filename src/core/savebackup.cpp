/*
 * Keeps, finds and puts back the backups that in-place saves leave beside a file. make() copies
 * the file's old bytes into a fresh side file behind a fixed-size header, writes the journal
 * header, syncs, and only then renames it to the first free backup name; discard() removes it once
 * the save is done. inspect() walks the backup names, classifies each by type, owner and header,
 * and compares the file's size and hash with the journal to tell Complete, Untouched or Damaged.
 * settle(), restore() and keepAside() act on that result; random side-file names plus an flock let
 * removeLeftovers() tell stale side files from live ones.
 */
#include "savebackup.h"

#include "apperror.h"
#include "contenthash.h"
#include "fileerror.h"
#include "filehandle.h"
#include "nativepath.h"
#include "savelock.h"
#include "savesystem.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// First line of every header; parseHeader() rejects a file that does not start with it, so a
// header is 17 + 42 + 42 + 1 = 102 bytes.
constexpr char kMagic[] = "vandrel-backup 1\n";
// "old " + 20 digits + ' ' + 16 hex digits + '\n', the same for "new", then an empty line.
constexpr qsizetype kHeaderSize = sizeof(kMagic) - 1 + 2 * 42 + 1;
// Names tried per file: the base name, then "-1" to "-7".
constexpr int kNames = 8;
// Longest single name component the names are built to fit.
constexpr qsizetype kNameMax = 255;
constexpr char kSideSuffix[] = ".tmp";
constexpr char kSidePrefix[] = ".vandrel-";

// The file's own name, shortened so that every name made from it fits the system's limit: a long
// name keeps its start and gets a hash of the whole.
QByteArray shortName(const QByteArray &name, qsizetype room) {
    // A long name becomes exactly room bytes: room - 17 leading bytes, '~', and 16 zero-padded hex
    // digits of the whole name's hash; with room 237, 220 + 1 + 16 = 237.
    if (name.size() <= room)
        return name;
    ContentHash hash;
    hash.add(name);
    return name.left(room - 17) + '~' +
           QByteArray::number(hash.value(), 16).rightJustified(16, '0');
}

// The names a backup of file may take, in order.
QByteArray backupName(const QByteArray &file, int n) {
    // Room 237 leaves space for the leading '.', ".vandrel-backup" (15 bytes) and "-N" (2 bytes)
    // within 255.
    const QByteArray base =
        '.' + shortName(NativePath::fileName(file), kNameMax - 1 - 15 - 2) + ".vandrel-backup";
    return NativePath::folderOf(file) + '/' + (n == 0 ? base : base + '-' + QByteArray::number(n));
}

// Same sizing for kept copies: '.', ".vandrel-kept" (13 bytes) and up to "-99" (3 bytes), matching
// keepAside()'s 100 tries.
QByteArray keptName(const QByteArray &file, int n) {
    return NativePath::folderOf(file) + "/." +
           shortName(NativePath::fileName(file), kNameMax - 1 - 13 - 3) + ".vandrel-kept" +
           (n == 0 ? QByteArray() : '-' + QByteArray::number(n));
}

// Accepts only the exact layout headerFor() writes; any other byte makes the file another
// program's.
bool parseHeader(const QByteArray &header, SaveBackup::Journal &journal) {
    if (header.size() != kHeaderSize || !header.startsWith(kMagic) || !header.endsWith("\n\n"))
        return false;
    const auto field = [&](qsizetype at, const char *word, qint64 &size, quint64 &hash) {
        const QByteArray line = header.mid(at, 42);
        // A field line is 42 bytes: word at 0..3, 20 decimal digits at 4..23, a space at 24, 16
        // lowercase hex digits at 25..40, LF at 41.
        if (!line.startsWith(word) || line.at(24) != ' ' || line.at(41) != '\n')
            return false;
        for (qsizetype i = 4; i < 41; ++i) {
            const char c = line.at(i);
            if (i != 24 && !((c >= '0' && c <= '9') || (i > 24 && c >= 'a' && c <= 'f')))
                return false;
        }
        bool sizeOk = false;
        bool hashOk = false;
        // Twenty digits can exceed qint64, which makes toLongLong fail and the header invalid; 16
        // hex digits always fit quint64.
        size = line.mid(4, 20).toLongLong(&sizeOk);
        hash = line.mid(25, 16).toULongLong(&hashOk, 16);
        return sizeOk && hashOk && size >= 0;
    };
    // The "old" line starts at byte 17, the "new" line at 59.
    const qsizetype first = sizeof(kMagic) - 1;
    return field(first, "old ", journal.oldSize, journal.oldHash) &&
           field(first + 42, "new ", journal.newSize, journal.newHash);
}

struct FileFacts {
    bool exists = false;
    struct stat st {};
};

FileFacts factsOf(const QByteArray &file) {
    FileFacts facts;
    facts.exists = ::stat(file.constData(), &facts.st) == 0;
    return facts;
}

enum class Kind { Missing, Ours, Foreign };

// Whether the file at name is a backup of ours for a file owned by owner; its journal when it is.
// Only the header is ever read, and only from a regular file of the right owner.
Kind classify(const QByteArray &name, uid_t owner, SaveBackup::Journal &journal) {
    struct stat st {};
    // lstat, not stat: a symbolic link at a backup name is no regular file and so counts as
    // Foreign, never followed.
    if (::lstat(name.constData(), &st) != 0)
        return Kind::Missing;
    // The owner is the catalogue file's owner, or this user when that file is gone.
    if (!S_ISREG(st.st_mode) || (st.st_uid != owner && st.st_uid != ::geteuid()))
        return Kind::Foreign;
    // O_NOFOLLOW and O_NONBLOCK keep a name swapped for a link or a pipe since the lstat from
    // being followed or waited on.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Kind::Foreign;
    FileHandle in(fd);
    struct stat held {};
    // The opened file must be the very one lstat saw; a replacement between the two calls is
    // treated as Foreign.
    if (::fstat(fd, &held) != 0 || held.st_dev != st.st_dev || held.st_ino != st.st_ino ||
        !S_ISREG(held.st_mode))
        return Kind::Foreign;
    QByteArray header(kHeaderSize, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < kHeaderSize) {
        // Reads by offset until 102 bytes are in, retrying on EINTR; a file shorter than the
        // header ends with 0 and is Foreign.
        const ssize_t n = ::pread(fd, header.data() + got, size_t(kHeaderSize - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Kind::Foreign;
        got += n;
    }
    // Backup size must be header plus old content: an oldSize of 1000 needs exactly 1102 bytes, so
    // a truncated copy is never taken as ours.
    if (!parseHeader(header, journal) || held.st_size != kHeaderSize + journal.oldSize)
        return Kind::Foreign;
    return Kind::Ours;
}

// The content hash of the whole file, or nothing when it cannot be read.
std::optional<quint64> hashOf(const QByteArray &file, qint64 size) {
    return ContentHash::ofFile(file, size);
}

// New content is checked first, so when old and new have the same size and hash the save counts as
// Complete; a hash that cannot be read matches neither and gives Damaged.
SaveBackup::State stateOf(const QByteArray &file, const SaveBackup::Journal &journal) {
    const FileFacts facts = factsOf(file);
    if (!facts.exists || !S_ISREG(facts.st.st_mode))
        return SaveBackup::State::Damaged;
    const qint64 size = facts.st.st_size;
    // The hash is computed only when the size already matches, which spares reading a large file
    // that cannot match.
    if (size == journal.newSize && hashOf(file, size) == journal.newHash)
        return SaveBackup::State::Complete;
    if (size == journal.oldSize && hashOf(file, size) == journal.oldHash)
        return SaveBackup::State::Untouched;
    return SaveBackup::State::Damaged;
}

QString shown(const QByteArray &name) {
    return QFile::decodeName(name);
}

[[noreturn]] void raiseRestore(int error, const QByteArray &target, const QByteArray &backup) {
    throw AppError(QStringLiteral("%1 while restoring %2 from %3; the backup is kept")
                       .arg(FileError::textForNative(error, target), shown(target), shown(backup)),
                   error);
}

// 64 random bits shifted to 52 give up to 11 base-36 digits; padding and then keeping the last 10
// make the part always 10 characters, the length removeLeftovers() checks for.
QByteArray randomPart() {
    QByteArray part = QByteArray::number(QRandomGenerator::global()->generate64() >> 12, 36);
    return part.rightJustified(10, '0').right(10);
}

} // namespace

// The name comes from the canonical path, so a link to the file and the file itself share one
// backup.
QByteArray SaveBackup::pathFor(const QByteArray &target) {
    return backupName(NativePath::canonical(target), 0);
}

QString SaveBackup::pathFor(const QString &target) {
    return QFile::decodeName(pathFor(QFile::encodeName(target)));
}

// With sizes that fit 20 digits the text is exactly kHeaderSize bytes; the extra byte holds
// snprintf's terminator, and n excludes it.
QByteArray SaveBackup::headerFor(const Journal &journal) {
    char text[kHeaderSize + 1];
    const int n = std::snprintf(
        text, sizeof text, "%sold %020lld %016llx\nnew %020lld %016llx\n\n", kMagic,
        static_cast<long long>(journal.oldSize), static_cast<unsigned long long>(journal.oldHash),
        static_cast<long long>(journal.newSize), static_cast<unsigned long long>(journal.newHash));
    return QByteArray(text, n);
}

SaveBackup::Found SaveBackup::inspect(const QByteArray &target) {
    const QByteArray file = NativePath::canonical(target);
    const FileFacts facts = factsOf(file);
    // A missing file is judged by this user, so backups left by its own earlier save still count
    // as ours.
    const uid_t owner = facts.exists ? facts.st.st_uid : ::geteuid();
    Found found;
    // A missing name does not end the walk: make() may have used "-3" while the base name is free
    // now.
    for (int n = 0; n < kNames; ++n) {
        const QByteArray name = backupName(file, n);
        Journal journal;
        switch (classify(name, owner, journal)) {
        case Kind::Missing:
            continue;
        case Kind::Foreign:
            // Only the first foreign name is reported; a later backup of ours still wins over it.
            if (found.foreign.isEmpty())
                found.foreign = name;
            continue;
        case Kind::Ours:
            found.backup = name;
            found.state = stateOf(file, journal);
            return found;
        }
    }
    // Foreign is reported only when no backup of ours was found.
    if (!found.foreign.isEmpty())
        found.state = State::Foreign;
    return found;
}

SaveBackup::Found SaveBackup::settle(const QByteArray &target, SaveSystem &system) {
    const SaveLock::Held lock(target, shown(target), system);
    Found found = inspect(target);
    // A Damaged file is left with its backup; only restore() puts the old content back.
    if (found.state == State::Complete || found.state == State::Untouched) {
        if (const int error = discard(found.backup, system))
            throw AppError(
                QStringLiteral("The backup %1 could not be removed: %2")
                    .arg(shown(found.backup), FileError::textForNative(error, found.backup)),
                error);
    }
    return found;
}

QString SaveBackup::restore(const QByteArray &target) {
    return restore(target, SaveSystem::real());
}

QString SaveBackup::restore(const QByteArray &target, SaveSystem &system) {
    const SaveLock::Held lock(target, shown(target), system);
    const Found found = inspect(target);
    switch (found.state) {
    case State::None:
        throw AppError(QStringLiteral("No backup of %1 to restore").arg(shown(target)));
    case State::Foreign:
        throw AppError(QStringLiteral("No backup of %1 to restore; %2 is a file of another "
                                      "program and is left alone")
                           .arg(shown(target), shown(found.foreign)));
    case State::Complete:
    case State::Untouched:
        if (const int error = discard(found.backup, system))
            raiseRestore(error, target, found.backup);
        return found.state == State::Complete
                   ? QStringLiteral("The last save of %1 was complete; its backup was removed")
                         .arg(shown(target))
                   : QStringLiteral(
                         "The last save of %1 had not changed it; its backup was removed")
                         .arg(shown(target));
    case State::Damaged:
        break;
    }
    // Damaged file: the old content is written into the existing file, so hard links, owner and
    // mode stay; O_CREAT makes a target that is gone again.
    const QByteArray file = NativePath::canonical(target);
    FileHandle out;
    if (const int error = system.open(file, O_RDWR | O_CREAT, 0666, *out.out()))
        raiseRestore(error, target, found.backup);
    // When the target existed, Held already locked it and acquire returns at once; when it was
    // gone, this locks the newly created file.
    SaveLock::acquire(out.get(), shown(target), system);
    if (const int error = copyBack(found.backup, out.get(), system))
        raiseRestore(error, target, found.backup);
    // Closed only after copyBack() has synced, so the backup is removed only once the old content
    // is on disk; a failure before this leaves the backup for another run.
    out.reset();
    if (const int removed = discard(found.backup, system))
        throw AppError(QStringLiteral("%1 was restored, but its backup %2 could not be removed: %3")
                           .arg(shown(target), shown(found.backup),
                                FileError::textForNative(removed, found.backup)),
                       removed);
    return QStringLiteral("%1 was restored from its backup").arg(shown(target));
}

// The content follows the header: a backup of 1102 bytes gives 1000 bytes copied from offset 102
// to offset 0, then the file is cut to 1000 so a longer new content leaves no tail.
int SaveBackup::copyBack(const QByteArray &backup, int fd, SaveSystem &system) {
    FileHandle in;
    if (const int error = system.open(backup, O_RDONLY | O_NOFOLLOW, 0, *in.out()))
        return error;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return errno;
    const qint64 size = st.st_size - kHeaderSize;
    if (size < 0)
        return EIO;
    // A file system that cannot reserve space is not an error; the copy then finds out.
    if (const int error = system.reserve(fd, size); error != 0 && error != EOPNOTSUPP)
        return error;
    int error = system.copy(in.get(), kHeaderSize, fd, 0, size);
    if (error == 0)
        error = system.truncate(fd, size);
    if (error == 0)
        error = system.sync(fd);
    return error;
}

std::optional<QByteArray> SaveBackup::keepAside(const QByteArray &target, SaveSystem &system) {
    const Found found = inspect(target);
    if (found.backup.isEmpty())
        return std::nullopt;
    const QByteArray file = NativePath::canonical(target);
    QByteArray part;
    FileHandle out;
    // Closes and removes any partial side file before throwing, so a failed keep leaves only the
    // backup.
    const auto fail = [&](int error) {
        out.reset();
        if (!part.isEmpty())
            (void)system.remove(part);
        throw AppError(QStringLiteral("%1: %2; the backup %3 of an interrupted save was kept, and "
                                      "nothing was saved")
                           .arg(FileError::textForNative(error, found.backup), shown(target),
                                shown(found.backup)),
                       error);
    };
    if (const int error = createSideFile(NativePath::folderOf(file), part, *out.out(), system))
        fail(error);
    if (const int error = copyBack(found.backup, out.get(), system))
        fail(error);
    out.reset();
    for (int n = 0; n < 100; ++n) {
        const QByteArray kept = keptName(file, n);
        // renameNew fails with EEXIST on a taken name, so an earlier kept copy is never
        // overwritten.
        const int error = system.renameNew(part, kept);
        if (error == EEXIST)
            continue;
        if (error != 0)
            fail(error);
        // The backup goes only after the kept copy is in place under its name.
        if (const int removed = discard(found.backup, system))
            fail(removed);
        return kept;
    }
    fail(EEXIST);
    return std::nullopt;
}

int SaveBackup::make(const QByteArray &target, int fd, const Journal &journal, QByteArray &backup,
                     SaveSystem &system) {
    const QByteArray file = NativePath::canonical(target);
    QByteArray part;
    FileHandle out;
    if (const int error = createSideFile(NativePath::folderOf(file), part, *out.out(), system))
        return error;
    const auto failed = [&](int error) {
        out.reset();
        (void)system.remove(part);
        return error;
    };
    ContentHash old;
    // Old content goes behind the header space while its hash is taken, so the journal's old hash
    // describes exactly the bytes copied.
    if (const int error = system.copy(fd, 0, out.get(), kHeaderSize, journal.oldSize, &old))
        return failed(error);
    Journal taken = journal;
    taken.oldHash = old.value();
    const QByteArray header = headerFor(taken);
    // The header is written after the content, and the whole file is synced before it gets a
    // backup name.
    if (const int error = system.write(out.get(), header.constData(), header.size(), 0))
        return failed(error);
    // A backup of another user's file, made by the administrator, belongs to that user, who may
    // then recover it; elsewhere this changes nothing or is not allowed.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid != ::geteuid())
        (void)::fchown(out.get(), st.st_uid, gid_t(-1));
    if (const int error = system.sync(out.get()))
        return failed(error);
    out.reset();
    for (int n = 0; n < kNames; ++n) {
        const QByteArray name = backupName(file, n);
        // Rename to the first free name; only here does a backup appear, already complete and
        // synced.
        const int error = system.renameNew(part, name);
        if (error == EEXIST)
            continue; // another program's file, or a backup the user keeps: never replaced
        if (error != 0)
            return failed(error);
        // A backup that may not survive a crash is no backup.
        if (const int synced = system.syncFolderOf(name)) {
            (void)system.remove(name);
            return synced;
        }
        backup = name;
        return 0;
    }
    // All eight names taken: the side file is removed and no backup made.
    return failed(EEXIST);
}

int SaveBackup::discard(const QByteArray &backup, SaveSystem &system) {
    // A backup already gone counts as removed, so a repeated discard still just syncs the folder.
    if (const int error = system.remove(backup); error != 0 && error != ENOENT)
        return error;
    return system.syncFolderOf(backup);
}

int SaveBackup::createSideFile(const QByteArray &folder, QByteArray &name, int &fd,
                               SaveSystem &system) {
    int error = EEXIST;
    // Up to 16 fresh random names while each one already exists; any other error stops at once.
    for (int attempt = 0; error == EEXIST && attempt < 16; ++attempt) {
        name = folder + '/' + kSidePrefix + randomPart() + kSideSuffix;
        error = system.open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, fd);
    }
    if (error != 0)
        return error;
    // Held while the file is being made, so that a later save tells a live side file from one
    // that a killed save left.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    return 0;
}

QList<QByteArray> SaveBackup::removeLeftovers(const QByteArray &folder, SaveSystem &system) {
    QList<QByteArray> kept;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return kept;
    const uid_t me = ::geteuid();
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Only names of createSideFile()'s exact form, 9 + 10 + 4 = 23 bytes, are considered,
        // which also skips "." and "..".
        if (!name.startsWith(kSidePrefix) || !name.endsWith(kSideSuffix) ||
            name.size() != qsizetype(sizeof(kSidePrefix) - 1 + 10 + sizeof(kSideSuffix) - 1))
            continue;
        const QByteArray path = folder + '/' + name;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        FileHandle held(fd);
        struct stat st {};
        // Only this user's regular files not modified within the last 60 seconds are candidates.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me ||
            st.st_mtime > ::time(nullptr) - 60)
            continue;
        // A save that is still making it holds its lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        if (system.remove(path) != 0)
            kept.append(path);
    }
    ::closedir(dir);
    return kept;
}
