/*
 * Works out from a name alone which file a save will end at. walk() follows symbolic links one hop
 * at a time, making each hop's folder canonical with realpath and letting a visitor stop early;
 * heldDescriptor and goesThroughProc are visitors on it. followLinks follows the same links
 * without making folders canonical and without stopping early, to find the last name. Nothing here
 * opens the file.
 */
#include "savetarget.h"

#include "nativepath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as the system follows in one name.
constexpr int kMaxLinks = 40;

std::optional<QByteArray> readLink(const QByteArray &link) {
    char target[PATH_MAX];
    // One byte of the buffer is held back; a failed readlink or an empty target gives nullopt.
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    if (n <= 0)
        return std::nullopt;
    const QByteArray next(target, n);
    // A relative target is joined after the folder of the link.
    return next.startsWith('/') ? next : NativePath::folderOf(link) + '/' + next;
}

// Walks path's links, each hop named with its folder resolved, until visit says stop (returning
// true) or a hop is no link.
template <typename Visit> bool walk(const QByteArray &path, Visit visit) {
    QByteArray hop = NativePath::absolute(path);
    // At most kMaxLinks + 1 hops are visited; a longer chain ends with false.
    for (int links = 0; links <= kMaxLinks; ++links) {
        const qsizetype slash = hop.lastIndexOf('/');
        char resolved[PATH_MAX];
        // Only the folder is resolved and the last part kept as written, so lstat sees a final
        // link as a link instead of following it. A folder that cannot be resolved ends the walk
        // with false.
        if (!::realpath(NativePath::folderOf(hop).constData(), resolved))
            return false;
        const QByteArray canonical = QByteArray(resolved) + '/' + hop.mid(slash + 1);
        if (visit(canonical))
            return true;
        struct stat st {};
        if (::lstat(canonical.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return false;
        const std::optional<QByteArray> next = readLink(canonical);
        if (!next)
            return false;
        hop = *next;
    }
    return false;
}

std::optional<int> descriptorNumber(const QByteArray &text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    // Rejects negatives and a leading '+', so "+3" is not descriptor 3; text that is no number,
    // the empty one included, gives nullopt.
    return ok && n >= 0 && !text.startsWith('+') ? std::optional<int>(n) : std::nullopt;
}

} // namespace

namespace SaveTarget {

std::optional<int> heldDescriptor(const QByteArray &path) {
    // Resolving /proc/self yields /proc/<pid>, so this process's own descriptors appear under its
    // number.
    const QByteArray self = "/proc/" + QByteArray::number(::getpid()) + '/';
    std::optional<int> found;
    walk(path, [&](const QByteArray &hop) {
        if (hop == "/dev/stdin" || hop == "/dev/stdout" || hop == "/dev/stderr") {
            found = hop == "/dev/stdin" ? 0 : hop == "/dev/stdout" ? 1 : 2;
            return true;
        }
        QByteArray rest;
        for (const QByteArray &prefix : {QByteArray("/dev/fd/"), QByteArray("/proc/self/fd/"),
                                         QByteArray("/proc/thread-self/fd/"), self + "fd/"}) {
            if (hop.startsWith(prefix)) {
                rest = hop.mid(prefix.size());
                break;
            }
        }
        if (rest.isEmpty() && hop.startsWith(self + "task/")) {
            // /proc/<pid>/task/<tid>/fd/N, as /proc/thread-self leads to
            const QByteArray task = hop.mid(self.size() + 5);
            const qsizetype fd = task.indexOf("/fd/");
            if (fd > 0 && descriptorNumber(task.left(fd)))
                rest = task.mid(fd + 4);
        }
        // found is reset on every hop that names no descriptor, so only the hop that stops the
        // walk counts.
        found = descriptorNumber(rest);
        return found.has_value();
    });
    return found;
}

bool goesThroughProc(const QByteArray &path) {
    return walk(path, [](const QByteArray &hop) { return hop.startsWith("/proc/"); });
}

QByteArray followLinks(const QByteArray &path, int &error) {
    error = 0;
    QByteArray hop = NativePath::absolute(path);
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st {};
        if (::lstat(hop.constData(), &st) != 0) {
            // A name that is not there yet is where the new file goes; a loop on the way is an
            // error of its own.
            if (errno == ELOOP)
                error = ELOOP;
            return hop;
        }
        if (!S_ISLNK(st.st_mode))
            return hop;
        const std::optional<QByteArray> next = readLink(hop);
        if (!next)
            return hop;
        hop = *next;
    }
    // The chain ran past kMaxLinks links; hop is the last name reached.
    error = ELOOP;
    return hop;
}

} // namespace SaveTarget
