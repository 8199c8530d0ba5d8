#pragma once

#include "apperror.h"

#include <QString>

// File errors as the user reads them. errno is mapped here and nowhere else.
namespace FileError {

inline constexpr int ReadBeyondEnd = -1; // pseudo error number: fewer bytes than asked for

// The text for a failed operation on path with the given errno (or ReadBeyondEnd): "File not
// found", "Invalid filename", "Too many open files", "File access denied", "Read beyond end of
// file" or "I/O error %d". path tells a missing file from a missing folder on its way.
QString text(int error, const QString &path = QString());

// Throws AppError with text(error, path).
[[noreturn]] void raise(int error, const QString &path = QString());

} // namespace FileError
