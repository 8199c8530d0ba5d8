#pragma once

#include <QByteArray>
#include <QString>

// Whole files read as bytes, with the system's error number on failure, so that each caller can
// word the error its own way. Only regular files are read: a pipe or a device could block or
// never end, so it is refused before anything is read from it.
namespace WholeFile {

// Pseudo error number: the path names a pipe, a device or a socket rather than a regular file.
inline constexpr int NotRegularFile = -2;

// Replaces bytes by the content of the regular file at path (links followed). Returns 0, or the
// errno of the failed open or read; EISDIR for a folder; NotRegularFile for anything else that is
// not a regular file; EFBIG when the file holds more than maxBytes. bytes is empty on failure.
int read(const QString &path, QByteArray &bytes, qint64 maxBytes);

// The system's reason for error as it words it ("Is a directory"), or "Not a regular file".
QString reason(int error);

} // namespace WholeFile
