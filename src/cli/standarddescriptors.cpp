#include "standarddescriptors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace StandardDescriptors {

namespace {

unsigned closedAtStart = 0;

// The descriptor that a path names by its spelling alone, after "." and ".." are taken out.
std::optional<int> spelledDescriptor(const QByteArray &path) {
    const QByteArray clean = QFile::encodeName(QDir::cleanPath(QFile::decodeName(path)));
    static const QByteArray names[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
    for (int fd = 0; fd <= 2; ++fd) {
        if (clean == names[fd])
            return fd;
    }
    const QByteArray ownFolder = "/proc/" + QByteArray::number(qint64(::getpid())) + "/fd/";
    for (const QByteArray &folder : {QByteArray("/dev/fd/"), QByteArray("/proc/self/fd/"),
                                     QByteArray("/proc/thread-self/fd/"), ownFolder}) {
        if (clean.size() == folder.size() + 1 && clean.startsWith(folder)) {
            const char digit = clean.back();
            if (digit >= '0' && digit <= '2')
                return digit - '0';
        }
    }
    return std::nullopt;
}

} // namespace

void guard() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            closedAtStart |= 1u << fd;
            const int opened = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
            if (opened >= 0 && opened != fd) {
                ::dup2(opened, fd);
                ::close(opened);
            }
        }
    }
}

bool wasClosed(int fd) {
    return fd >= 0 && fd <= 2 && (closedAtStart & (1u << fd)) != 0;
}

std::optional<int> named(QByteArrayView path) {
    QByteArray current = path.toByteArray();
    // Symbolic links are followed by hand, one at a time: the system would follow /proc's links
    // to whatever the descriptor is open on now, which is /dev/null for a closed one.
    for (int hop = 0; hop < 40 && !current.isEmpty(); ++hop) {
        if (const std::optional<int> fd = spelledDescriptor(current))
            return fd;
        char target[PATH_MAX];
        const ssize_t size = ::readlink(current.constData(), target, sizeof target);
        if (size <= 0)
            return std::nullopt;
        const QByteArray link(target, qsizetype(size));
        current = link.startsWith('/') ? link : current.left(current.lastIndexOf('/') + 1) + link;
    }
    return std::nullopt;
}

} // namespace StandardDescriptors
