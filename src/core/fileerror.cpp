#include "fileerror.h"

#include "nativepath.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace {

// ENOENT comes both for a missing file and for a missing folder on the way to it; the user is
// told which. A path part that is a file rather than a folder counts as a missing folder.
bool folderOfPathExists(QByteArray native) {
    if (native.isEmpty())
        return true;
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    struct stat st {};
    return ::stat(NativePath::folderOf(native).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

namespace FileError {

QString text(int error, const QString &path) {
    return textForNative(error, QFile::encodeName(path));
}

QString textForNative(int error, const QByteArray &nativePath) {
    switch (error) {
    case ReadBeyondEnd:
        return QStringLiteral("Read beyond end of file");
    case NotRegularFile:
        return QStringLiteral("Not a regular file");
    case ENOENT:
        return folderOfPathExists(nativePath) ? QStringLiteral("File not found")
                                              : QStringLiteral("Invalid filename");
    case ENOTDIR:
    case ENAMETOOLONG:
        return QStringLiteral("Invalid filename");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Too many open files");
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
        return QStringLiteral("File access denied");
    default:
        return QStringLiteral("I/O error %1").arg(error);
    }
}

void raise(int error, const QString &path) {
    throw AppError(text(error, path), error > 0 ? error : 0);
}

void raiseForNative(int error, const QByteArray &nativePath) {
    throw AppError(textForNative(error, nativePath), error > 0 ? error : 0);
}

} // namespace FileError
