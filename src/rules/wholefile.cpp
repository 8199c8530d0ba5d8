#include "wholefile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 0 for a regular file, else the error that refuses it.
int kindError(mode_t mode) {
    if (S_ISREG(mode))
        return 0;
    return S_ISDIR(mode) ? EISDIR : WholeFile::NotRegularFile;
}

} // namespace

namespace WholeFile {

int read(const QString &path, QByteArray &bytes, qint64 maxBytes) {
    bytes.clear();
    const QByteArray native = QFile::encodeName(path);
    // Looked at before it is opened: opening a pipe waits for a writer.
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return errno;
    if (const int error = kindError(st.st_mode))
        return error;
    // Not blocking, in case the path changed into a pipe since.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0)
        return errno;
    if (const int error = kindError(st.st_mode))
        return error;
    if (st.st_size > maxBytes)
        return EFBIG;

    // The size is a hint only: files in /proc say 0, and a file may grow while it is read. One
    // byte more than expected shows the end without a second read() in the common case.
    qsizetype capacity = st.st_size > 0 ? qsizetype(st.st_size) + 1 : 4096;
    bytes.resize(qMin(capacity, qsizetype(maxBytes) + 1));
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > maxBytes) {
                bytes.clear();
                return EFBIG;
            }
            bytes.resize(qMin(bytes.size() * 2, qsizetype(maxBytes) + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            bytes.clear();
            return error;
        }
        if (got == 0)
            break;
        size += got;
    }
    if (size > maxBytes) {
        bytes.clear();
        return EFBIG;
    }
    bytes.resize(size);
    return 0;
}

QString reason(int error) {
    if (error == NotRegularFile)
        return QStringLiteral("Not a regular file");
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace WholeFile
