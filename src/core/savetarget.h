#pragma once

#include <QByteArray>

#include <optional>

// What a name to save to stands for, found before anything is opened. Names are the system's
// bytes, relative ones taken against the current folder.
namespace SaveTarget {

// The descriptor of this process that path names (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N, /proc/<this pid>/fd/N, also through further links), whether or not it is open.
std::optional<int> heldDescriptor(const QByteArray &path);

// Whether path reaches its file through /proc (another process's descriptor, say): such a name is
// written to as it is, never replaced.
bool goesThroughProc(const QByteArray &path);

// The file that path ends at once its symbolic links are followed; for a link to nothing, the name
// the link points at. ELOOP in error for a loop or a chain longer than the system follows.
QByteArray followLinks(const QByteArray &path, int &error);

} // namespace SaveTarget
