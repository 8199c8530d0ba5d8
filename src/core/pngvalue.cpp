/*
 * Writes ICON values as the Base64 prefix followed by a PNG's Base64 text, and reads them back.
 * decode() checks and converts the whole value. startsWithPng() decodes only the first twelve
 * characters by hand through base64Digit() and tests them for the signature, so its cost does not
 * depend on the value's length.
 */
#include "pngvalue.h"

#include <cstring>

namespace PngValue {

namespace {

// The standard alphabet's value of c, from 0 to 63 ('A' is 0, 'a' 26, '0' 52); -1 for anything
// else, padding '=' included.
int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Twelve Base64 characters carry nine bytes, enough for the eight of the signature.
constexpr qsizetype kHeadChars = 12;

} // namespace

QByteArray encode(QByteArrayView png) {
    const QByteArray base64 = QByteArray::fromRawData(png.data(), png.size()).toBase64();
    QByteArray value;
    value.reserve(Prefix.size() + base64.size());
    value.append(Prefix).append(base64);
    return value;
}

std::optional<QByteArray> decode(QByteArrayView value) {
    if (!value.startsWith(Prefix))
        return std::nullopt;
    const QByteArrayView text = value.sliced(Prefix.size());
    // A const view: the value's bytes are never decoded in place.
    const QByteArray base64 = QByteArray::fromRawData(text.data(), text.size());
    QByteArray::FromBase64Result png =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    // Rejected both when the Base64 is invalid and when the decoded bytes do not begin with the
    // eight signature bytes.
    if (!png || !QByteArrayView(*png).startsWith(PngSignature))
        return std::nullopt;
    return std::move(*png);
}

bool startsWithPng(QByteArrayView value) {
    if (!value.startsWith(Prefix) || value.size() - Prefix.size() < kHeadChars)
        return false;
    const char *text = value.data() + Prefix.size();
    unsigned char head[9];
    // Each group of four characters holds 24 bits, split into three bytes from the high end. The
    // three groups give nine bytes, of which the first eight are compared.
    for (int group = 0; group < 3; ++group) {
        quint32 bits = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = base64Digit(text[group * 4 + i]);
            if (digit < 0)
                return false;
            bits = bits << 6 | quint32(digit);
        }
        head[group * 3] = static_cast<unsigned char>(bits >> 16);
        head[group * 3 + 1] = static_cast<unsigned char>(bits >> 8);
        head[group * 3 + 2] = static_cast<unsigned char>(bits);
    }
    return std::memcmp(head, PngSignature.data(), size_t(PngSignature.size())) == 0;
}

} // namespace PngValue
