#include "filepath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <unistd.h>

namespace {

// The current folder as the system's bytes, which need not be valid text either.
QByteArray currentFolder() {
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        if (::getcwd(buffer.data(), size_t(buffer.size())))
            return QByteArray(buffer.constData());
        if (errno != ERANGE)
            return QFile::encodeName(QDir::currentPath());
        buffer.resize(buffer.size() * 2);
    }
}

// QDir::cleanPath() for an absolute name in bytes; as there, ".." above the root stays.
QByteArray cleaned(const QByteArray &absolute) {
    QList<QByteArray> parts;
    for (const QByteArray &part : absolute.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == ".." && !parts.isEmpty() && parts.constLast() != "..") {
            parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return '/' + parts.join('/');
}

} // namespace

FilePath FilePath::fromText(const QString &path) {
    FilePath file;
    if (path.isEmpty())
        return file;
    file.m_text = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    file.m_native = QFile::encodeName(file.m_text);
    return file;
}

FilePath FilePath::fromNative(const QByteArray &path) {
    FilePath file;
    if (path.isEmpty())
        return file;
    file.m_native = cleaned(path.startsWith('/') ? path : currentFolder() + '/' + path);
    file.m_text = QFile::decodeName(file.m_native);
    return file;
}

bool FilePath::textReachesFile() const {
    return QFile::encodeName(m_text) == m_native;
}
