#include "filepath.h"

#include "nativepath.h"

#include <QFile>

FilePath FilePath::fromText(const QString &path) {
    FilePath file;
    if (path.isEmpty())
        return file;
    // Cleaned as the system resolves it: "lnk/.." is not the folder that holds lnk.
    file.m_native = NativePath::absolute(QFile::encodeName(path));
    file.m_text = QFile::decodeName(file.m_native);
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
