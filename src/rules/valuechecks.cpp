#include "valuechecks.h"

#include "pngvalue.h"

#include <QByteArray>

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
    if (value.endsWith('.'))
        value.chop(1);
    if (value.isEmpty() || value.size() > 253)
        return false;
    bool lastAllDigits = true;
    qsizetype labelStart = 0;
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

} // namespace

bool isWellFormedUrl(QByteArrayView value) {
    const qsizetype colon = value.indexOf(':');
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
        return isAuthority(rest.first(end));
    }
    return true;
}

bool isHostAddress(QByteArrayView value) {
    if (isIpv6(value))
        return true;
    // A port, ":" and 1 to 65535, may follow an IPv4 address, a host name or an IPv6 address in
    // brackets, as catalogues write a service's address.
    qsizetype colon = -1;
    if (value.startsWith('[')) {
        const qsizetype close = value.indexOf(']');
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
    return isIpv4(value) || isHostName(value);
}

bool isAreaInRange(QByteArrayView value) {
    bool inPrefix = false;
    qint64 number = 0;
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
    const auto *p = reinterpret_cast<const unsigned char *>(value.data());
    const auto *end = p + value.size();
    auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    for (; p < end; ++p) {
        // Runs of plain ASCII, most of any text, eight bytes at a time.
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char b = *p;
        if (b < 0xC2)
            continue;
        char32_t ch = 0;
        if (b < 0xE0 && end - p >= 2 && continuation(p[1])) {
            ch = char32_t(b & 0x1F) << 6 | (p[1] & 0x3F);
        } else if (b >= 0xE0 && b < 0xF0 && end - p >= 3 && continuation(p[1]) &&
                   continuation(p[2])) {
            ch = char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        } else {
            continue;
        }
        // Letters of the languages the code page serves, and punctuation like "–" and "€".
        if ((ch >= 0xA0 && ch <= 0x17F) || (ch >= 0x2000 && ch <= 0x20CF))
            return true;
    }
    return false;
}

} // namespace ValueChecks
