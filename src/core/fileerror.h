#pragma once

#include "apperror.h"

#include <QByteArray>
#include <QString>

// File errors as the user reads them. errno is mapped here and nowhere else.
namespace FileError {

inline constexpr int ReadBeyondEnd = -1;  // pseudo error number: fewer bytes than asked for
inline constexpr int NotRegularFile = -2; // pseudo error number: a pipe, device or socket

// The text for a failed operation on path with the given errno (or a pseudo number): "File not
// found", "Invalid filename", "Too many open files", "File access denied", "Read beyond end of
// file", "Not a regular file" or "I/O error %d". path tells a missing file from a missing folder
// on its way.
QString text(int error, const QString &path = QString());
// The same for a path in the system's bytes, as given.
QString textForNative(int error, const QByteArray &nativePath);

// Throws AppError with text(error, path) and the error number.
[[noreturn]] void raise(int error, const QString &path = QString());
[[noreturn]] void raiseForNative(int error, const QByteArray &nativePath);

} // namespace FileError
