#include "valuesources.h"

#include "catalogueterms.h"
#include "codepage.h"
#include "fileerror.h"
#include "languagefile.h"
#include "pngvalue.h"
#include "wholefile.h"

#include <QFileInfo>

#include <cerrno>

namespace {

constexpr qint64 kMsPerDay = 86400 * 1000;

// Rounds towards minus infinity; b is positive.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// format without its time zone ("t" and longer runs outside quotes), together with the brackets
// around it and the blanks or comma that set it off: "h:mm:ss AP t" gives "h:mm:ss AP",
// "HH:mm:ss (t)" gives "HH:mm:ss", "t HH:mm:ss" gives "HH:mm:ss".
QString withoutTimeZone(QString format) {
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (quoted || c != QLatin1Char('t')) {
            ++i;
            continue;
        }
        qsizetype begin = i;
        qsizetype end = i;
        while (end < format.size() && format.at(end) == QLatin1Char('t'))
            ++end;
        if (begin > 0 && end < format.size()) {
            const QChar open = format.at(begin - 1);
            const QChar close = format.at(end);
            if ((open == QLatin1Char('(') && close == QLatin1Char(')')) ||
                (open == QLatin1Char('[') && close == QLatin1Char(']'))) {
                --begin;
                ++end;
            }
        }
        auto isSeparator = [](QChar ch) {
            return ch == QLatin1Char(' ') || ch == QLatin1Char(',');
        };
        const qsizetype zoneBegin = begin;
        while (begin > 0 && isSeparator(format.at(begin - 1)))
            --begin;
        if (begin == zoneBegin) {
            while (end < format.size() && isSeparator(format.at(end)))
                ++end;
        }
        format.remove(begin, end - begin);
        i = begin;
    }
    return format;
}

// The part's text in the code page; when one of its characters has no byte there, the part as
// the C locale writes it (plain ASCII) instead, never a text with characters replaced.
template <typename Format> QByteArray encoded(const QLocale &locale, Format format) {
    if (auto bytes = CodePage::fromUnicode(format(locale)))
        return *bytes;
    return CodePage::fromUnicode(format(QLocale::c())).value_or(QByteArray());
}

} // namespace

qint64 TimestampSeconds(const QDateTime &local) {
    static const QDate epoch(1970, 1, 1);
    const qint64 ms = epoch.daysTo(local.date()) * kMsPerDay + local.time().msecsSinceStartOfDay();
    qint64 seconds = floorDiv(ms, 1000);
    const qint64 rest = ms - seconds * 1000; // 0 to 999
    if (rest > 500 || (rest == 500 && seconds % 2 != 0))
        ++seconds;
    return seconds;
}

QByteArray MakeTimestamp(const Clock &clock, const QLocale &locale) {
    QByteArray text = QByteArray::number(TimestampSeconds(clock.now()));
    text.append(' ');
    const QTime time = clock.now().time();
    text.append(encoded(locale, [&time](const QLocale &l) {
        return l.toString(time, withoutTimeZone(l.timeFormat(QLocale::LongFormat)));
    }));
    text.append(' ');
    const QDate date = clock.now().date();
    text.append(encoded(
        locale, [&date](const QLocale &l) { return l.toString(date, QLocale::ShortFormat); }));
    return text;
}

QList<QByteArray> TypePickList(const LanguageFile &file) {
    QList<QByteArray> names = file.entryNames("Types");
    names.removeIf([](const QByteArray &name) {
        return name == QByteArrayView("Any type") || name.contains('*');
    });
    return names;
}

void PickListFor(QByteArrayView key, QList<QByteArray> &values, const LanguageFile &file,
                 const Clock &clock) {
    if (key == CatalogueTerms::TimestampKey)
        values.append(MakeTimestamp(clock));
    else if (key == CatalogueTerms::TypeKey)
        values = TypePickList(file);
}

QByteArray ImportIcon(const QString &pngPath) {
    QByteArray bytes;
    const int error = WholeFile::read(pngPath, bytes, MaxIconBytes);
    if (error == WholeFile::NotRegularFile || error == EFBIG) {
        throw AppError(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(QFileInfo(pngPath).absoluteFilePath(), WholeFile::reason(error)));
    }
    if (error != 0)
        FileError::raise(error, pngPath);
    return PngValue::encode(bytes);
}
