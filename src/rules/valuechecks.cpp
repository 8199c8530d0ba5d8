/*
 * Free functions check the form of catalogue values: URLs, host addresses, Windows share paths,
 * dotted numeric areas with a prefix, PNG data in Base64 and UTF-8 text that reads as if it had
 * been decoded through a single-byte code page. isUrlValue picks a host-and-port reading for a
 * dotted name followed by ":" and a digit. Otherwise it tries a URL with a scheme, then a share
 * path, then a host with a path. These share isUrlText, isAuthority, isIpv4, isIpv6 and
 * isHostName, and the only shared state is the constant byte table kUrlBytes. timestampShape
 * describes a timestamp value as a format pattern, and it relies on dateShape for the date.
 */
#include "valuechecks.h"

#include "pngvalue.h"

#include <QByteArray>
#include <QVarLengthArray>

#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <string_view>

namespace ValueChecks {

namespace {

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The bytes a URL may hold as they are: unreserved, reserved and, as in an IRI, every byte of
// the code page's upper half. Space, controls, quotes, angle and curly brackets, "|", "\", "^"
// and "`" may not appear; "%" starts an escape.
constexpr std::array<bool, 256> makeUrlBytes() {
    // The table starts all false, so any byte not set here is refused. "%" is absent and is
    // accepted only by the escape branch of isUrlText.
    std::array<bool, 256> table{};
    for (int c = 0x80; c < 0x100; ++c)
        table[size_t(c)] = true;
    for (const char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789-._~:/?#[]@!$&'()*+,;="))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}
constexpr std::array<bool, 256> kUrlBytes = makeUrlBytes();

bool isUrlText(QByteArrayView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An escape needs two hex digits after it. "%2" at the end fails, while "%2F" at the end
        // passes with i + 2 equal to size - 1.
        if (c == '%') {
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
                return false;
            i += 2;
        } else if (!kUrlBytes[static_cast<unsigned char>(c)]) {
            return false;
        }
    }
    return true;
}

bool isIpv4(QByteArrayView value) {
    // inet_pton takes a NUL-terminated string, so the value is copied into a buffer. A value that
    // fills the buffer or more is refused before parsing; INET_ADDRSTRLEN leaves room for fifteen
    // characters, the length of the longest dotted IPv4 text.
    char buffer[INET_ADDRSTRLEN];
    if (value.size() >= qsizetype(sizeof buffer))
        return false;
    std::memcpy(buffer, value.data(), size_t(value.size()));
    buffer[value.size()] = '\0';
    in_addr address;
    return inet_pton(AF_INET, buffer, &address) == 1;
}

bool isIpv6(QByteArrayView value) {
    char buffer[INET6_ADDRSTRLEN];
    if (value.size() >= qsizetype(sizeof buffer))
        return false;
    std::memcpy(buffer, value.data(), size_t(value.size()));
    buffer[value.size()] = '\0';
    in6_addr address;
    return inet_pton(AF_INET6, buffer, &address) == 1;
}

bool isHostName(QByteArrayView value) {
    // Only one trailing dot, the fully qualified form, is dropped, so a value ending in ".." still
    // ends in an empty label and fails.
    if (value.endsWith('.'))
        value.chop(1);
    if (value.isEmpty() || value.size() > 253)
        return false;
    bool lastAllDigits = true;
    qsizetype labelStart = 0;
    // The loop runs one step past the end, so the last label is closed and checked like the
    // others. length == 0 is tested first, so value[labelStart] is never read for an empty label.
    for (qsizetype i = 0; i <= value.size(); ++i) {
        if (i == value.size() || value[i] == '.') {
            const qsizetype length = i - labelStart;
            if (length == 0 || length > 63 || value[labelStart] == '-' || value[i - 1] == '-')
                return false;
            lastAllDigits = true;
            for (qsizetype j = labelStart; j < i; ++j)
                lastAllDigits = lastAllDigits && isDigit(value[j]);
            labelStart = i + 1;
        } else if (!isAlpha(value[i]) && !isDigit(value[i]) && value[i] != '-') {
            return false;
        }
    }
    return !lastAllDigits;
}

// A host of a URL's authority: a bracketed IPv6 address or a non-empty run of URL bytes.
bool isAuthority(QByteArrayView authority) {
    // Anything up to the last "@" is user information and is not checked here.
    if (const qsizetype at = authority.lastIndexOf('@'); at >= 0)
        authority = authority.sliced(at + 1);
    QByteArrayView host = authority;
    if (authority.startsWith('[')) {
        const qsizetype close = authority.indexOf(']');
        if (close < 0 || !isIpv6(authority.sliced(1, close - 1)))
            return false;
        host = authority.first(close + 1);
        authority = authority.sliced(close + 1);
        if (!authority.isEmpty() && !authority.startsWith(':'))
            return false;
    } else if (const qsizetype colon = authority.indexOf(':'); colon >= 0) {
        host = authority.first(colon);
        authority = authority.sliced(colon);
    } else {
        authority = {};
    }
    if (host.isEmpty())
        return false;
    // What is left is the port: ":" and digits.
    for (qsizetype i = 1; i < authority.size(); ++i) {
        if (!isDigit(authority[i]))
            return false;
    }
    return true;
}

// A host without a scheme, as isUrlValue() takes it.
bool isHostWithPath(QByteArrayView value) {
    const qsizetype slash = value.indexOf('/');
    QByteArrayView authority = slash < 0 ? value : value.first(slash);
    // The path, from the first "/" on, must be URL text. Its own characters are not checked
    // further.
    if (slash >= 0 && !isUrlText(value.sliced(slash)))
        return false;
    QByteArrayView host = authority;
    QByteArrayView port;
    if (authority.startsWith('[')) {
        const qsizetype close = authority.indexOf(']');
        if (close < 0)
            return false;
        host = authority.first(close + 1);
        port = authority.sliced(close + 1);
    } else if (const qsizetype colon = authority.indexOf(':'); colon >= 0) {
        host = authority.first(colon);
        port = authority.sliced(colon);
    }
    if (!port.isEmpty()) {
        port = port.sliced(1);
        // The port must be one to five digits, with no leading zero and at most 65535, so ":0" and
        // ":08080" fail. The digit loop comes before toInt, so only plain digits reach it.
        if (port.isEmpty() || port.size() > 5 || port.startsWith('0'))
            return false;
        for (const char c : port) {
            if (!isDigit(c))
                return false;
        }
        if (port.toInt() > 65535)
            return false;
    }
    if (host.startsWith('[') && host.endsWith(']'))
        return isIpv6(host.sliced(1, host.size() - 2));
    // Unlike isHostAddress, a host name needs a dot here, so a single label fails this path.
    return isIpv4(host) || (host.contains('.') && isHostName(host));
}

bool isShareNameByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    // Control bytes and DEL are refused by the range test, which also keeps c from ever being 0
    // when it reaches strchr.
    return b >= 0x20 && b != 0x7f && !std::strchr("\"*:<>?|/", c);
}

// The form of a date (see timestampShape()); empty when it has none.
QByteArray dateShape(QByteArrayView date) {
    // The result keeps the date's own separators and replaces each run with a field. Three digit
    // runs none four long, joined by ".", give "d.M.yy"; with "/" the first two swap to "M/d/yy";
    // a four-digit first run gives "yyyy", then "M", then "d".
    if (date.isEmpty())
        return {};
    // Runs of digits and of letters (a month name), with separators between them.
    QByteArray shape;
    struct Run {
        qsizetype start;
        qsizetype size;
        bool digits;
    };
    QVarLengthArray<Run, 4> runs;
    char separator = 0;
    for (qsizetype i = 0; i < date.size();) {
        const char c = date[i];
        // Bytes from 0x80 up count as letters, so a month name in the code page forms one run.
        if (isDigit(c) || isAlpha(c) || static_cast<unsigned char>(c) >= 0x80) {
            const bool digits = isDigit(c);
            const qsizetype start = i;
            while (i < date.size() &&
                   (digits ? isDigit(date[i])
                           : isAlpha(date[i]) || static_cast<unsigned char>(date[i]) >= 0x80))
                ++i;
            // A fourth run means this is no date, so the scan stops at once.
            if (runs.size() == 3)
                return {};
            runs.append({start, i - start, digits});
        } else if (c != 0 && std::strchr("./-, ", c)) {
            // Only the first separator other than a blank counts; it decides between day-first and
            // month-first.
            if (separator == 0 && c != ' ')
                separator = c;
            ++i;
        } else {
            return {};
        }
    }
    if (runs.size() != 3)
        return {};
    int year = -1;
    int names = 0;
    for (int r = 0; r < 3; ++r) {
        // The first four-digit run is the year. With none, the last run is the year, and it is a
        // two-digit one.
        if (runs[r].digits && runs[r].size == 4 && year < 0)
            year = r;
        names += !runs[r].digits;
        if (runs[r].digits && runs[r].size > 4)
            return {};
    }
    if (names > 1)
        return {};
    const bool fullYear = year >= 0;
    if (year < 0)
        year = 2;
    // A year in the middle fails, and so does a fallback year that is a name.
    if (year == 1 || !runs[year].digits)
        return {};
    // The two fields besides the year, in the order they stand.
    const char *first = "d";
    const char *second = "M";
    if (names == 1) {
        // With one name, that run becomes "MMM" and the other digit run becomes "d", in the order
        // they stand.
        first = runs[year == 0 ? 1 : 0].digits ? "d" : "MMM";
        second = runs[year == 0 ? 2 : 1].digits ? "d" : "MMM";
    } else if (year == 0 || separator == '/') {
        std::swap(first, second);
    }
    const char *fieldOf[3] = {};
    fieldOf[year] = fullYear ? "yyyy" : "yy";
    fieldOf[year == 0 ? 1 : 0] = first;
    fieldOf[year == 0 ? 2 : 1] = second;
    qsizetype at = 0;
    for (int r = 0; r < 3; ++r) {
        shape.append(date.sliced(at, runs[r].start - at));
        shape.append(fieldOf[r]);
        at = runs[r].start + runs[r].size;
    }
    shape.append(date.sliced(at));
    return shape;
}

} // namespace

bool isUrlValue(QByteArrayView value) {
    // "mail.firma.cz:8080" would pass as a scheme with dots and an opaque rest: a dotted name
    // before ":" and a digit is a host and its port.
    const qsizetype colon = value.indexOf(':');
    // A value that passes this test never reaches the other checks: it is judged as a host with a
    // path alone.
    if (colon > 0 && value.first(colon).contains('.') && colon + 1 < value.size() &&
        isDigit(value[colon + 1]))
        return isHostWithPath(value);
    return isWellFormedUrl(value) || isSharePath(value) || isHostWithPath(value);
}

bool isSharePath(QByteArrayView value) {
    if (!value.startsWith("\\\\"))
        return false;
    value = value.sliced(2);
    const qsizetype afterServer = value.indexOf('\\');
    if (afterServer <= 0 || afterServer + 1 >= value.size() || value[afterServer + 1] == '\\')
        return false;
    for (const char c : value.first(afterServer)) {
        if (!isAlpha(c) && !isDigit(c) && c != '-' && c != '_' && c != '.')
            return false;
    }
    for (const char c : value.sliced(afterServer + 1)) {
        if (c != '\\' && !isShareNameByte(c))
            return false;
    }
    return true;
}

QByteArray timestampShape(QByteArrayView value) {
    qsizetype pos = value.startsWith('-') ? 1 : 0;
    const qsizetype digitsStart = pos;
    while (pos < value.size() && isDigit(value[pos]))
        ++pos;
    if (pos == digitsStart || pos >= value.size() || value[pos] != ' ')
        return {};
    QByteArrayView rest = value.sliced(pos + 1);

    // The time: digit runs with ":" or "." between them, up to the first blank.
    const qsizetype timeEnd = rest.indexOf(' ');
    // There must be a blank after the time, and the time cannot be empty.
    if (timeEnd <= 0)
        return {};
    QByteArray shape = "<seconds> ";
    static constexpr const char *kTimeFields[] = {"H", "mm", "ss"};
    int fields = 0;
    for (qsizetype i = 0; i < timeEnd;) {
        if (isDigit(rest[i])) {
            if (fields == 3)
                return {};
            // Fields are named by position: the first digit run is "H", the second "mm" and the
            // third "ss", whatever their length.
            shape.append(kTimeFields[fields++]);
            while (i < timeEnd && isDigit(rest[i]))
                ++i;
        } else if (rest[i] == ':' || rest[i] == '.') {
            shape.append(rest[i++]);
        } else {
            return {};
        }
    }
    // At least two fields and a ":" are needed, so "9.05" alone is no time.
    if (fields < 2 || !rest.first(timeEnd).contains(':'))
        return {};
    rest = rest.sliced(timeEnd + 1);
    // An AM/PM word of up to four letters and dots may follow the time, unless it is the date's
    // month name.
    if (const qsizetype blank = rest.indexOf(' '); blank > 0 && blank <= 4) {
        bool word = isAlpha(rest[0]);
        for (const char c : rest.first(blank))
            word = word && (isAlpha(c) || c == '.');
        if (word) {
            if (const QByteArray date = dateShape(rest.sliced(blank + 1)); !date.isEmpty())
                return shape + " AP " + date;
        }
    }
    const QByteArray date = dateShape(rest);
    return date.isEmpty() ? QByteArray() : shape + ' ' + date;
}

bool isWellFormedUrl(QByteArrayView value) {
    const qsizetype colon = value.indexOf(':');
    // colon below 1 covers both no ":" at all and a ":" at the start. The scheme must start with a
    // letter.
    if (colon < 1 || !isAlpha(value[0]))
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const char c = value[i];
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    QByteArrayView rest = value.sliced(colon + 1);
    if (rest.isEmpty() || !isUrlText(rest))
        return false;
    if (rest.startsWith("//")) {
        rest = rest.sliced(2);
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != '/' && rest[end] != '?' && rest[end] != '#')
            ++end;
        // After "//", the authority ends at the first "/", "?" or "#". With no "//", any non-empty
        // URL text after the scheme passes.
        return isAuthority(rest.first(end));
    }
    return true;
}

bool isHostAddress(QByteArrayView value) {
    // A bare IPv6 address is tested first, because its colons would otherwise be read as a port.
    if (isIpv6(value))
        return true;
    // A port, ":" and 1 to 65535, may follow an IPv4 address, a host name or an IPv6 address in
    // brackets, as catalogues write a service's address.
    qsizetype colon = -1;
    if (value.startsWith('[')) {
        const qsizetype close = value.indexOf(']');
        // After "]" only ":" may follow; a bracket with nothing after it has no port.
        if (close < 0 || (close + 1 < value.size() && value[close + 1] != ':'))
            return false;
        colon = close + 1 < value.size() ? close + 1 : -1;
    } else {
        colon = value.lastIndexOf(':');
    }
    if (colon >= 0) {
        const QByteArrayView port = value.sliced(colon + 1);
        if (port.isEmpty() || port.size() > 5 || port.startsWith('0'))
            return false;
        for (const char c : port) {
            if (!isDigit(c))
                return false;
        }
        if (port.toInt() > 65535)
            return false;
        value = value.first(colon);
    }
    if (value.startsWith('[') && value.endsWith(']'))
        return isIpv6(value.sliced(1, value.size() - 2));
    // Here a single-label host name passes, unlike in isHostWithPath.
    return isIpv4(value) || isHostName(value);
}

bool isAreaInRange(QByteArrayView value) {
    bool inPrefix = false;
    qint64 number = 0;
    // Any non-digit ends a number. Numbers before the first "/" may reach 255, and those after it
    // 32; for example, 300 before the "/" fails, and 40 after it fails. The extra step with '\0'
    // checks the last number. Empty runs count as 0 and pass.
    for (qsizetype i = 0; i <= value.size(); ++i) {
        const char c = i < value.size() ? value[i] : '\0';
        if (isDigit(c)) {
            // Anything above the limits is out of range; stop counting there.
            number = qMin<qint64>(number * 10 + (c - '0'), 1000);
            continue;
        }
        if (number > (inPrefix ? 32 : 255))
            return false;
        number = 0;
        if (c == '/')
            inPrefix = true;
    }
    return true;
}

bool isPngBase64(QByteArrayView value) {
    // A length that Base64 with its padding can have, and the signature at its start.
    return (value.size() - PngValue::Prefix.size()) % 4 == 0 && PngValue::startsWithPng(value);
}

bool looksLikeMojibake(QByteArrayView value) {
    // Flags UTF-8 sequences whose code point is a Latin letter from U+00A0 to U+017F or falls in
    // U+2000 to U+20CF. For example, C3 A1 gives (0x03 << 6) | 0x21 = 0xE1, and E2 80 93 gives
    // 0x2013; both return true.
    const auto *p = reinterpret_cast<const unsigned char *>(value.data());
    const auto *end = p + value.size();
    auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    for (; p < end; ++p) {
        // Runs of plain ASCII, most of any text, eight bytes at a time.
        while (end - p >= 8) {
            quint64 word;
            // memcpy reads the eight bytes without an alignment requirement. A word with any high
            // bit set stops the fast scan at its first byte, which is then handled one at a time.
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char b = *p;
        // ASCII, lone continuation bytes and the overlong leads C0 and C1 cannot start a wanted
        // sequence.
        if (b < 0xC2)
            continue;
        char32_t ch = 0;
        if (b < 0xE0 && end - p >= 2 && continuation(p[1])) {
            ch = char32_t(b & 0x1F) << 6 | (p[1] & 0x3F);
        } else if (b >= 0xE0 && b < 0xF0 && end - p >= 3 && continuation(p[1]) &&
                   continuation(p[2])) {
            ch = char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        } else {
            // Four-byte leads and broken sequences are skipped one byte at a time, and their
            // continuation bytes then fall below 0xC2.
            continue;
        }
        // Letters of the languages the code page serves, and punctuation like "–" and "€".
        if ((ch >= 0xA0 && ch <= 0x17F) || (ch >= 0x2000 && ch <= 0x20CF))
            return true;
    }
    return false;
}

} // namespace ValueChecks
