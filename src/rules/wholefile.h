#pragma once

#include <QByteArray>
#include <QString>

// Whole files read as bytes, with the system's error number on failure, so that each caller can
// word the error its own way.
namespace WholeFile {

// Replaces bytes by the content of path. Returns 0, or the errno of the failed open or read.
int read(const QString &path, QByteArray &bytes);

} // namespace WholeFile
