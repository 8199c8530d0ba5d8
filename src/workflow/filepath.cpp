#include "filepath.h"

#include "nativepath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    file.m_native = NativePath::absolute(path);
    file.m_text = QFile::decodeName(file.m_native);
    return file;
}

bool FilePath::textReachesFile() const {
    return QFile::encodeName(m_text) == m_native;
}
