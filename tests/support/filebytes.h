#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// The bytes of a file. A file that cannot be read gives "<unreadable: PATH>", which no expected
// content matches and which names the file in a failed comparison.
inline QByteArray fileBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable: " + path.toUtf8() + '>';
    return file.readAll();
}

// Writes bytes to a file, replacing it unless mode says more (QIODevice::Append). False when the
// file cannot be opened or takes fewer bytes.
inline bool writeFile(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode = {}) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | mode) && file.write(bytes) == bytes.size() &&
           file.flush();
}

// The same by the system's bytes, for names that need not be valid text. flags adds to the
// opening (O_TRUNC by default; O_APPEND appends).
inline bool writeNative(const QByteArray &path, const QByteArray &bytes, int flags = O_TRUNC) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

inline QByteArray nativeBytes(const QByteArray &path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<unreadable: " + path + '>';
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// The names in folder, "." and ".." left out.
inline QList<QByteArray> entriesOf(const QByteArray &folder) {
    QList<QByteArray> names;
    if (DIR *d = ::opendir(folder.constData())) {
        while (const dirent *e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}
