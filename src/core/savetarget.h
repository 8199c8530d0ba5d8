#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a name to save to stands for, found before anything is opened.
namespace SaveTarget {

// The descriptor of this process that path names (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N, /proc/<this pid>/fd/N, also through further links), whether or not it is open.
std::optional<int> heldDescriptor(const QString &path);

// Whether path reaches its file through /proc (another process's descriptor, say): such a name is
// written to as it is, never replaced.
bool goesThroughProc(const QString &path);

// The file that path ends at once its symbolic links are followed; for a link to nothing, the name
// the link points at. ELOOP in error for a loop or a chain longer than the system follows.
QByteArray followLinks(const QString &path, int &error);

} // namespace SaveTarget
