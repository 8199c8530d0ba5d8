#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// What tells one file on disk from another (device and inode) and whether it changed since it
// was looked at (size, modification time, and the status change time, which a writer cannot set
// back as it can the modification time).
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0; // modification time in nanoseconds since the epoch
    qint64 changedNs = 0;  // status change time in nanoseconds since the epoch

    // The stamp of the file nativePath (the system's bytes) names, following symbolic links;
    // nothing when there is none.
    static std::optional<FileStamp> of(const QByteArray &nativePath);

    // Both name the same file on disk, however they were reached.
    bool sameFile(const FileStamp &other) const {
        return device == other.device && inode == other.inode;
    }
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};
