/*
 * Converts text between Windows-1250 bytes and UTF-16, one character per byte, and offers
 * case-insensitive byte comparison and JSON string escaping over such bytes. Decoding reads kHigh
 * directly; encoding, folding and escaping read a Tables object that tables() builds on its first
 * call from kHigh and Qt's uppercase mapping. A code unit with no byte makes a whole conversion
 * fail rather than be replaced.
 */
#include "codepage.h"

#include <QChar>

#include <array>
#include <cstring>

namespace {

// Windows-1250 from 0x80 on; the bytes the code page leaves unassigned keep their own value.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 0x98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // 0xA0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // 0xA8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // 0xB8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // 0xC8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // 0xD8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // 0xE8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // 0xF8
};

constexpr std::size_t kReverseSize = 0x2123; // one past U+2122, the highest code point above

struct Tables {
    // Each byte's uppercase byte; a byte whose uppercase has no byte in the code page maps to
    // itself.
    std::array<unsigned char, 256> upper{};
    // Each byte's JSON form: an escape, or the character's UTF-8 bytes.
    std::array<QByteArray, 256> json;
    // Byte for each code point below kReverseSize; 0 where the code page has none.
    std::array<unsigned char, kReverseSize> reverse{};

    Tables() {
        // Unassigned bytes such as 0x81 hold their own value in kHigh, so reverse[0x81] becomes
        // 0x81 and they round-trip; ASCII entries stay 0 because fromUnicode handles them first.
        for (int i = 0; i < 128; ++i)
            reverse[kHigh[i]] = static_cast<unsigned char>(0x80 + i);
        for (int b = 0; b < 256; ++b) {
            const char16_t ch = b < 0x80 ? char16_t(b) : kHigh[b - 0x80];
            // Example: byte 0x9A is U+0161, whose uppercase U+0160 is byte 0x8A, so upper[0x9A]
            // becomes 0x8A.
            const char16_t up = QChar(ch).toUpper().unicode();
            unsigned char folded = static_cast<unsigned char>(b);
            if (up != ch) {
                if (up < 0x80)
                    folded = static_cast<unsigned char>(up);
                else if (up < kReverseSize && reverse[up] != 0)
                    folded = reverse[up];
            }
            upper[b] = folded;

            QByteArray &j = json[b];
            switch (ch) {
            case u'"':
                j = QByteArrayLiteral("\\\"");
                break;
            case u'\\':
                j = QByteArrayLiteral("\\\\");
                break;
            case u'\n':
                j = QByteArrayLiteral("\\n");
                break;
            case u'\r':
                j = QByteArrayLiteral("\\r");
                break;
            case u'\t':
                j = QByteArrayLiteral("\\t");
                break;
            default:
                if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) {
                    j = QByteArrayLiteral("\\u") +
                        QByteArray::number(ch, 16).rightJustified(4, '0');
                } else {
                    // Every other character, printable ASCII included, goes out as UTF-8.
                    j = QString(QChar(ch)).toUtf8();
                }
            }
        }
    }
};

const Tables &tables() {
    // A function-local static, so the tables are built once, on first use, and C++ makes that
    // initialisation thread-safe.
    static const Tables t;
    return t;
}

} // namespace

namespace CodePage {

char16_t toUnicode(unsigned char byte) {
    return byte < 0x80 ? char16_t(byte) : kHigh[byte - 0x80];
}

QString toUnicode(QByteArrayView bytes) {
    // Every byte decodes to some character, so the text has exactly one QChar per byte.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(toUnicode(static_cast<unsigned char>(bytes[i])));
    return out;
}

std::optional<unsigned char> fromUnicode(char16_t ch) {
    if (ch < 0x80)
        return static_cast<unsigned char>(ch);
    if (ch < kReverseSize) {
        // A zero entry means no byte: real entries are always 0x80 or more, and code points below
        // 0x80 were returned above.
        if (const unsigned char byte = tables().reverse[ch])
            return byte;
    }
    return std::nullopt;
}

std::optional<QByteArray> fromUnicode(QStringView text) {
    // One byte per code unit; the first unencodable one, such as any surrogate, discards the whole
    // result.
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = fromUnicode(text[i].unicode());
        if (!byte)
            return std::nullopt;
        out[i] = static_cast<char>(*byte);
    }
    return out;
}

// Returns -1 when every character encodes, including for empty text.
qsizetype firstUnencodable(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!fromUnicode(text[i].unicode()))
            return i;
    }
    return -1;
}

unsigned char foldCase(unsigned char byte) {
    return tables().upper[byte];
}

bool equalsIgnoreCase(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    const auto &upper = tables().upper;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        // Bytes match when equal or folding to the same byte: 0x9A and 0x8A both fold to 0x8A.
        if (x != y && upper[x] != upper[y])
            return false;
    }
    return true;
}

char *writeJsonString(char *out, QByteArrayView bytes) {
    const auto &json = tables().json;
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    while (p < end) {
        // Plain ASCII goes out in runs; everything else through the table.
        const char *run = p;
        // The unsigned subtraction keeps only 0x20 to 0x7E: smaller bytes wrap to large values,
        // and 0x7F gives 0x5F, which fails the test.
        while (p < end && static_cast<unsigned char>(*p) - 0x20u < 0x5fu && *p != '"' && *p != '\\')
            ++p;
        if (p > run) {
            std::memcpy(out, run, size_t(p - run));
            out += p - run;
        }
        if (p < end) {
            // One byte through the table, after which scanning for a plain run resumes.
            const QByteArray &form = json[static_cast<unsigned char>(*p++)];
            std::memcpy(out, form.constData(), size_t(form.size()));
            out += form.size();
        }
    }
    // Returns one past the last byte written; the caller must supply room for the largest form of
    // every input byte.
    return out;
}

void appendJsonString(QByteArray &out, QByteArrayView bytes) {
    const qsizetype old = out.size();
    // Room for kJsonGrowth bytes per input byte; growing to at least double the capacity keeps
    // repeated appends amortised.
    const qsizetype room = old + kJsonGrowth * bytes.size();
    if (out.capacity() < room)
        out.reserve(std::max(room, 2 * out.capacity()));
    // The size is raised so that data() may be written up to room, then cut back to where the
    // writing ended.
    out.resize(room);
    char *const begin = out.data();
    out.resize(writeJsonString(begin + old, bytes) - begin);
}

} // namespace CodePage
