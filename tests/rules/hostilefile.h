#pragma once

#include <QFile>
#include <QString>
#include <QTest>

#include <sys/stat.h>

// Files that the whole-file readers must refuse before reading anything: a named pipe without a
// writer (reading would wait), a link to /dev/zero (reading would never end), and a regular file
// one byte over the reader's size cap (sparse, so it costs no disk).
namespace HostileFile {

// The columns and rows of a refusal table: the kind of file and the reason its error names.
inline void addRows() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("named pipe without a writer")
        << QStringLiteral("fifo") << QStringLiteral("Not a regular file");
    QTest::newRow("link to /dev/zero")
        << QStringLiteral("zero") << QStringLiteral("Not a regular file");
    QTest::newRow("one byte above the cap")
        << QStringLiteral("large") << QStringLiteral("File too large");
}

// Makes the file of that kind at path, for a reader whose cap is maxBytes; false when it failed.
inline bool make(const QString &kind, const QString &path, qint64 maxBytes) {
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == QLatin1String("zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(maxBytes + 1);
}

} // namespace HostileFile
