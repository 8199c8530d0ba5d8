#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes of a file. A file that cannot be read gives "<unreadable: PATH>", which no expected
// content matches and which names the file in a failed comparison.
inline QByteArray fileBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable: " + path.toUtf8() + '>';
    return file.readAll();
}

// Writes bytes to a file, replacing it unless mode says more (QIODevice::Append). False when the
// file cannot be opened or takes fewer bytes.
inline bool writeFile(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode = {}) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | mode) && file.write(bytes) == bytes.size() &&
           file.flush();
}
