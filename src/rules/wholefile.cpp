#include "wholefile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {

int read(const QString &path, QByteArray &bytes) {
    bytes.clear();
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // The size is a hint only: files in /proc say 0, and a file may grow while it is read.
    struct stat st {};
    qsizetype capacity = 4096;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        capacity = qsizetype(st.st_size) + 1;
    bytes.resize(capacity);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size())
            bytes.resize(bytes.size() * 2);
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
    bytes.resize(size);
    return 0;
}

} // namespace WholeFile
