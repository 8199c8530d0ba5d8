#pragma once

#include "clock.h"
#include "languagefile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

// Seconds from 1970-01-01 00:00 to the wall-clock date and time of local (its date() and time()
// as they stand, milliseconds included, no zone applied), an exact half rounded to even.
qint64 TimestampSeconds(const QDateTime &local);

// "<seconds> <time> <date>": TimestampSeconds, the locale's long time format without its time
// zone, the locale's short date format; each part reads the clock anew. A part whose text has a
// character that the code page cannot hold is written in the C locale's format instead.
QByteArray MakeTimestamp(const Clock &clock = Clock::system(),
                         const QLocale &locale = QLocale::system());

// The entry names of section Types in file order, without those exactly "Any type" and those
// containing "*". Repeated and empty names stay.
QList<QByteArray> TypePickList(const LanguageFile &file);

// The values offered for a row with key while its value is edited; values arrives empty. Key
// exactly "TIMESTAMP": one MakeTimestamp(clock). Key exactly "TYP": TypePickList(file). Any other
// key: values is left alone.
void PickListFor(QByteArrayView key, QList<QByteArray> &values, const LanguageFile &file,
                 const Clock &clock = Clock::system());

// The largest file ImportIcon reads; no picture comes near it.
inline constexpr qint64 MaxIconBytes = 256 * 1024 * 1024;

// "BASE64=" + the file's bytes in standard Base64 with "=" padding, on one line. Throws AppError
// with the file error text (FileError) when the file cannot be opened or read, and with
// "Cannot open file \"<full path>\". <reason>" when it is not a regular file (a pipe, a device:
// refused before anything is read) or larger than MaxIconBytes.
QByteArray ImportIcon(const QString &pngPath);
