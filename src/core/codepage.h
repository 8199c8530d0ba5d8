#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The single-byte code page of catalogue text: Windows-1250, made lossless by mapping its five
// unassigned bytes (0x81, 0x83, 0x88, 0x90, 0x98) to the code points of the same value. Every byte
// string survives toUnicode() followed by fromUnicode().
namespace CodePage {

// The character a byte stands for.
char16_t toUnicode(unsigned char byte);
QString toUnicode(QByteArrayView bytes);

// The byte for a character, or nothing when the code page has none.
std::optional<unsigned char> fromUnicode(char16_t ch);
// The bytes for a text, or nothing when any character has no byte. Never substitutes.
std::optional<QByteArray> fromUnicode(QStringView text);
// The first character of text that has no byte, or -1.
qsizetype firstUnencodable(QStringView text);

// Upper-case letter of the code page for a byte (ASCII and the accented letters); other bytes
// are returned unchanged.
unsigned char foldCase(unsigned char byte);
// Case-insensitive equality by foldCase().
bool equalsIgnoreCase(QByteArrayView a, QByteArrayView b);

// Appends the UTF-8 form of bytes to out, escaped for a JSON string (without the quotes).
void appendJsonString(QByteArray &out, QByteArrayView bytes);
// The same written at out, which must have room for kJsonGrowth bytes per byte of bytes; returns
// the end of what was written.
inline constexpr qsizetype kJsonGrowth = 6;
char *writeJsonString(char *out, QByteArrayView bytes);

} // namespace CodePage
