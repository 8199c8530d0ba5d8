#include "nativepath.h"

#include <QList>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The current folder as the system's bytes, which need not be valid text either.
QByteArray currentFolder() {
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        if (::getcwd(buffer.data(), size_t(buffer.size())))
            return QByteArray(buffer.constData());
        if (errno != ERANGE)
            return QByteArray("/");
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

namespace NativePath {

QByteArray absolute(const QByteArray &path) {
    if (path.isEmpty())
        return path;
    const QByteArray whole = path.startsWith('/') ? path : currentFolder() + '/' + path;
    QList<QByteArray> parts;
    for (const QByteArray &part : whole.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        // "b/.." is the folder before b only when b is a folder of its own: after a symbolic
        // link, ".." leads to the parent of where the link points, and after a name that is no
        // folder the system finds nothing at all.
        if (part == ".." && !parts.isEmpty() && parts.constLast() != "..") {
            struct stat st {};
            const QByteArray before = '/' + parts.join('/');
            if (::lstat(before.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
                parts.removeLast();
                continue;
            }
        }
        parts.append(part);
    }
    return '/' + parts.join('/');
}

QByteArray folderOf(const QByteArray &path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray fileName(const QByteArray &path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray canonical(const QByteArray &path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(path.constData(), nullptr), &std::free);
    return resolved ? QByteArray(resolved.get()) : absolute(path);
}

} // namespace NativePath
