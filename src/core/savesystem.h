#pragma once

#include <QByteArray>

#include <chrono>
#include <sys/types.h>

class ContentHash;

// The system calls a save makes, in one place, so that a test can make any of them fail. Every
// call returns 0 or the errno of its failure; errno itself is left as it was. Paths are in the
// system's bytes. The base class makes the real calls; real() is the one instance the program uses.
class SaveSystem {
public:
    SaveSystem() = default;
    virtual ~SaveSystem();
    SaveSystem(const SaveSystem &) = delete;
    SaveSystem &operator=(const SaveSystem &) = delete;

    static SaveSystem &real();

    // open(2); fd receives the descriptor.
    virtual int open(const QByteArray &path, int flags, mode_t mode, int &fd);
    // Writes every byte at offset, or at the current position when offset is negative, going on
    // after short writes and interruptions (through writeSome); a write that takes nothing is
    // ENOSPC.
    virtual int write(int fd, const char *data, qint64 size, qint64 offset);
    // One write(2) or pwrite(2): the bytes taken (possibly fewer than size), or -1 with errno set.
    virtual qint64 writeSome(int fd, const char *data, qint64 size, qint64 offset);
    // fsync(2). A descriptor of a folder on a file system that does not sync folders is fine.
    virtual int sync(int fd);
    virtual int truncate(int fd, qint64 size);
    // rename(2), within one folder.
    virtual int rename(const QByteArray &from, const QByteArray &to);
    // rename(2) that never replaces: EEXIST when anything is at to.
    virtual int renameNew(const QByteArray &from, const QByteArray &to);
    // unlink(2).
    virtual int remove(const QByteArray &path);
    // Reserves room for size bytes without changing the file's size or content (fallocate with
    // FALLOC_FL_KEEP_SIZE); EOPNOTSUPP where the file system cannot.
    virtual int reserve(int fd, qint64 size);
    // The bytes an unprivileged writer may still use on fd's file system (fstatvfs).
    virtual int freeRoom(int fd, qint64 &bytes);
    // An exclusive advisory lock on fd's file that does not wait: EWOULDBLOCK while another
    // open file holds it (flock).
    virtual int lock(int fd);
    // Copies size bytes of from, starting at fromAt, to to at toAt (the backup's copy and its way
    // back). hash, when given, is fed every byte copied. EIO when from ends first.
    virtual int copy(int from, qint64 fromAt, int to, qint64 toAt, qint64 size,
                     ContentHash *hash = nullptr);
    // How long a save waits for another program's lock before it gives up.
    virtual std::chrono::milliseconds lockWait() const;

    // write() without its failure seam, for the copy.
    int writeFully(int fd, const char *data, qint64 size, qint64 offset);

    // Syncs the folder that holds file, so that a new name in it or a removed one is on disk.
    int syncFolderOf(const QByteArray &file);
};
