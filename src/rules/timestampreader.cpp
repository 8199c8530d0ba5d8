/*
 * Recognises values made of a signed whole number, a blank, a time and a date, where the time and
 * date follow a locale's long time format (time zone left out) or its short date format, or the C
 * locale's. The constructor compiles each format once into a list of tokens and gathers the AM/PM
 * texts and the month and day names of both locales. canRead checks and strips the number, maps
 * the remaining bytes to UTF-16 through the code page, and tries each blank as the border between
 * time and date. readsTime and readsDate try each compiled format in turn, and matches walks one
 * format's tokens with readNumber and readName.
 */
#include "timestampreader.h"

#include "codepage.h"

#include <QDate>
#include <QVarLengthArray>

namespace {

// Blanks and commas are the only separators trimmed around a dropped time zone.
bool isSeparator(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char(',');
}

// Reads a run of digits of at most max characters at pos; -1 when fewer than min.
int readNumber(QStringView text, qsizetype &pos, int min, int max) {
    // compile never asks for more than four digits, so value cannot overflow. On failure pos is
    // already past the digits, but every caller then gives up on the whole format. For example,
    // "7:05" with min 2 and max 2 reads the single "7" and returns -1.
    int value = 0;
    int digits = 0;
    while (digits < max && pos < text.size() && text[pos] >= QLatin1Char('0') &&
           text[pos] <= QLatin1Char('9')) {
        value = value * 10 + (text[pos].unicode() - '0');
        ++digits;
        ++pos;
    }
    return digits < min ? -1 : value;
}

// The longest of names that text continues with at pos, ignoring case; its index or -1.
qsizetype readName(QStringView text, qsizetype &pos, const QStringList &names) {
    // The longest match wins, so a long name beats an abbreviation that is its prefix. An empty
    // name never matches, because its size must exceed bestLength. When nothing matches,
    // bestLength stays 0 and pos does not move.
    qsizetype best = -1;
    qsizetype bestLength = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        if (name.size() > bestLength && text.sliced(pos).startsWith(name, Qt::CaseInsensitive)) {
            best = i;
            bestLength = name.size();
        }
    }
    pos += bestLength;
    return best;
}

} // namespace

TimestampReader::TimestampReader(const QLocale &locale) {
    // The given locale comes first and the C locale second, so every list holds the given locale's
    // entries before C's, and readsTime and readsDate try the given locale's format first.
    for (const QLocale &l : {locale, QLocale::c()}) {
        m_timeFormats << compile(l.timeFormat(QLocale::LongFormat), true);
        m_dateFormats << compile(l.dateFormat(QLocale::ShortFormat), false);
        m_amPm << l.amText() << l.pmText();
        for (int month = 1; month <= 12; ++month) {
            // Each month adds four names in a row, 48 per locale; matches relies on this layout to
            // turn an index back into a month.
            m_monthNames << l.monthName(month, QLocale::LongFormat)
                         << l.monthName(month, QLocale::ShortFormat)
                         << l.standaloneMonthName(month, QLocale::LongFormat)
                         << l.standaloneMonthName(month, QLocale::ShortFormat);
        }
        for (int day = 1; day <= 7; ++day) {
            m_dayNames << l.dayName(day, QLocale::LongFormat)
                       << l.dayName(day, QLocale::ShortFormat);
        }
    }
    // Empty AM/PM texts are dropped so that m_amPm holds only real words.
    m_amPm.removeAll(QString());
}

// Walks the format and takes each run of one repeated letter as one field. A field letter becomes
// a token with its digit limits, while quoted text and any other character become literal text.
TimestampReader::Format TimestampReader::compile(const QString &format, bool isTime) {
    Format out;
    out.isTime = isTime;
    // Adjacent literal text is merged into one token, so the time zone case below can trim
    // everything before the zone as one string.
    auto literal = [&out](QStringView text) {
        if (out.tokens.isEmpty() || out.tokens.last().kind != Token::Kind::Literal)
            out.tokens.append(Token{});
        out.tokens.last().text.append(text);
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            // Quoted text; '' is a quote.
            qsizetype end = i + 1;
            QString text;
            while (end < format.size()) {
                if (format[end] == QLatin1Char('\'')) {
                    if (end + 1 < format.size() && format[end + 1] == QLatin1Char('\'')) {
                        text.append(QLatin1Char('\''));
                        end += 2;
                        continue;
                    }
                    break;
                }
                text.append(format[end++]);
            }
            // When the closing quote follows the opening one at once, the pair stands for a single
            // quote. An unterminated quote takes the rest of the format, and i then passes the
            // end, which stops the loop.
            literal(i + 1 == end ? QStringView(u"'") : QStringView(text));
            i = end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        // Non-ASCII characters get field 0, which falls to the default case and stays literal.
        const char field = c.unicode() < 128 ? char(c.unicode()) : 0;
        Token token;
        token.kind = Token::Kind::Number;
        token.field = field;
        switch (field) {
        case 'd':
        case 'M':
            // Three or more letters mean a name; one or two mean that many digits at least and two
            // at most. So "M" reads both "3" and "12", while "MM" needs two digits. The cap of 4
            // makes a fifth letter start a new token.
            if (run >= 3) {
                token.kind = field == 'M' ? Token::Kind::MonthName : Token::Kind::DayName;
            } else {
                token.minDigits = int(run);
                token.maxDigits = 2;
            }
            run = qMin<qsizetype>(run, 4);
            break;
        case 'y':
            // A run of "yyy" takes only two letters as a two-digit year, and the third "y" is then
            // read as a single y, which stays literal text.
            if (run >= 4) {
                token.minDigits = token.maxDigits = 4;
                run = 4;
            } else if (run >= 2) {
                token.minDigits = token.maxDigits = 2;
                run = 2;
            } else {
                token.kind = Token::Kind::Literal;
            }
            break;
        case 'h':
        case 'H':
        case 'm':
        case 's':
            run = qMin<qsizetype>(run, 2);
            token.minDigits = int(run);
            token.maxDigits = 2;
            break;
        case 'z':
            // "zzz" needs exactly three digits. "z" and "zz" take one letter at a time, and each
            // accepts one to three digits.
            run = run >= 3 ? 3 : 1;
            token.minDigits = int(run);
            token.maxDigits = 3;
            break;
        case 'A':
        case 'a':
            token.kind = Token::Kind::AmPm;
            run = 1;
            // "AP" or "ap" is taken as one AM/PM token. Letter case is irrelevant because readName
            // ignores it.
            if (i + 1 < format.size() &&
                (format[i + 1] == QLatin1Char('P') || format[i + 1] == QLatin1Char('p')))
                run = 2;
            break;
        case 't': {
            // The time zone, which MakeTimestamp leaves out, with the blanks or brackets that set
            // it off.
            if (!out.tokens.isEmpty() && out.tokens.last().kind == Token::Kind::Literal) {
                // Trace for "HH:mm:ss (t)": the literal " (" loses its "(", then its blank, then
                // becomes empty and is removed; the ")" after the zone is skipped at 156.
                QString &before = out.tokens.last().text;
                if (before.endsWith(QLatin1Char('(')) || before.endsWith(QLatin1Char('[')))
                    before.chop(1);
                while (!before.isEmpty() && isSeparator(before.back()))
                    before.chop(1);
                if (before.isEmpty())
                    out.tokens.removeLast();
            }
            qsizetype end = i + run;
            if (end < format.size() &&
                (format[end] == QLatin1Char(')') || format[end] == QLatin1Char(']')))
                ++end;
            // When the zone opens the format, the separators after it are skipped so that the
            // format does not begin with a blank.
            if (out.tokens.isEmpty()) {
                while (end < format.size() && isSeparator(format[end]))
                    ++end;
            }
            i = end;
            continue;
        }
        default:
            token.kind = Token::Kind::Literal;
            break;
        }
        if (token.kind == Token::Kind::Literal)
            literal(QStringView(format).sliced(i, run));
        else
            out.tokens.append(token);
        i += run;
    }
    return out;
}

bool TimestampReader::matches(const Format &format, QStringView text) const {
    // These defaults stand in for fields a format lacks. With year 2000, which is a leap year, day
    // 29 of month 2 passes a format without a year.
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool twelveHour = false;
    qsizetype pos = 0;
    for (const Token &token : format.tokens) {
        switch (token.kind) {
        case Token::Kind::Literal:
            if (!text.sliced(pos).startsWith(token.text, Qt::CaseInsensitive))
                return false;
            pos += token.text.size();
            break;
        case Token::Kind::AmPm:
            if (readName(text, pos, m_amPm) < 0)
                return false;
            twelveHour = true;
            break;
        case Token::Kind::MonthName: {
            const qsizetype index = readName(text, pos, m_monthNames);
            if (index < 0)
                return false;
            // For example, index 53 lies in the C locale's names: 53 % 48 is 5, and 5 / 4 is 1, so
            // the month is 2.
            month = int(index % 48 / 4) + 1;
            break;
        }
        case Token::Kind::DayName:
            if (readName(text, pos, m_dayNames) < 0)
                return false;
            break;
        case Token::Kind::Number: {
            const int value = readNumber(text, pos, token.minDigits, token.maxDigits);
            if (value < 0)
                return false;
            switch (token.field) {
            case 'd':
                day = value;
                break;
            case 'M':
                month = value;
                break;
            case 'y':
                // Two-digit years land in the 1900s, so "00" makes 1900, in which month 2 has 28
                // days.
                year = token.maxDigits == 2 ? 1900 + value : value;
                break;
            case 'h':
            case 'H':
                hour = value;
                break;
            case 'm':
                minute = value;
                break;
            case 's':
                second = value;
                break;
            // Fractions of a second ("z") are read but not kept.
            default:
                break;
            }
            break;
        }
        }
    }
    // The format must use up the whole text, so trailing text fails the match.
    if (pos != text.size())
        return false;
    if (format.isTime)
        return hour <= (twelveHour ? 12 : 23) && minute <= 59 && second <= 59;
    return QDate::isValid(year, month, day);
}

bool TimestampReader::readsTime(QStringView text) const {
    for (const Format &format : m_timeFormats) {
        if (matches(format, text))
            return true;
    }
    return false;
}

bool TimestampReader::readsDate(QStringView text) const {
    for (const Format &format : m_dateFormats) {
        if (matches(format, text))
            return true;
    }
    return false;
}

bool TimestampReader::canRead(QByteArrayView value) const {
    // An optional "-", at least one digit and exactly one blank must come before the rest; "12x"
    // and "-" alone fail.
    qsizetype pos = value.startsWith('-') ? 1 : 0;
    const qsizetype digitsStart = pos;
    while (pos < value.size() && value[pos] >= '0' && value[pos] <= '9')
        ++pos;
    if (pos == digitsStart || pos >= value.size() || value[pos] != ' ')
        return false;
    // Timestamps are short: converted on the stack, without a string of their own.
    const QByteArrayView restBytes = value.sliced(pos + 1);
    // Bytes below 0x80 are kept as they are and the others are mapped one to one, so the text has
    // exactly as many units as there are bytes.
    QVarLengthArray<char16_t, 64> text(restBytes.size());
    for (qsizetype i = 0; i < restBytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(restBytes[i]);
        text[i] = b < 0x80 ? char16_t(b) : CodePage::toUnicode(b);
    }
    const QStringView rest(text.data(), text.size());
    // The time and the date may hold blanks themselves: try every blank as the one between them.
    for (qsizetype space = rest.indexOf(QLatin1Char(' ')); space >= 0;
         space = rest.indexOf(QLatin1Char(' '), space + 1)) {
        // A time like "h:mm AP" holds a blank. Splitting at that blank leaves the AM/PM word at
        // the start of the date, so that split fails and the next blank is tried.
        if (readsTime(rest.first(space)) && readsDate(rest.sliced(space + 1)))
            return true;
    }
    return false;
}
