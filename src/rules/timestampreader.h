#pragma once

#include <QByteArrayView>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

// Reads back the timestamps MakeTimestamp writes in a locale: "<seconds> <time> <date>", the
// seconds a whole number, the time in the locale's long time format without its time zone and the
// date in its short date format, either part also in the C locale's format (MakeTimestamp's
// fallback). The formats are compiled once, so a check costs no locale parsing.
class TimestampReader {
public:
    explicit TimestampReader(const QLocale &locale = QLocale());

    bool canRead(QByteArrayView value) const;

private:
    struct Token {
        enum class Kind { Literal, Number, AmPm, MonthName, DayName };
        Kind kind = Kind::Literal;
        QString text; // Literal
        char field = 0;
        int minDigits = 1;
        int maxDigits = 2;
    };
    struct Format {
        QList<Token> tokens;
        bool isTime = false;
    };

    static Format compile(const QString &format, bool isTime);
    bool matches(const Format &format, QStringView text) const;
    bool readsTime(QStringView text) const;
    bool readsDate(QStringView text) const;

    QList<Format> m_timeFormats;
    QList<Format> m_dateFormats;
    QStringList m_amPm;
    QStringList
        m_monthNames; // twelve long names, twelve short ones, each list as the locale has it
    QStringList m_dayNames;
};
