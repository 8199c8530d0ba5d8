#pragma once

#include <QByteArray>

// File names as the system's bytes, taken apart and made absolute without ever passing through
// text, so that a name that is no valid UTF-8 (or whose folder is not) stays the name it was.
namespace NativePath {

// path made absolute against the current folder and cleaned so that it names what the system
// names: empty and "." parts dropped, ".." takes the part before it only when that part is a
// folder and no symbolic link (above the root it stays). Symbolic links are kept. Empty for an
// empty path.
QByteArray absolute(const QByteArray &path);

// The folder of an absolute, cleaned path ("/" for a name in the root) and the last part.
QByteArray folderOf(const QByteArray &path);
QByteArray fileName(const QByteArray &path);

// The absolute path with every symbolic link resolved (realpath); for a name that does not exist,
// the absolute path as given.
QByteArray canonical(const QByteArray &path);

} // namespace NativePath
