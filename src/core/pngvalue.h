#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The value of an ICON row that carries a picture: "BASE64=" followed by a PNG file in standard
// Base64 with "=" padding, on one line. The one place that writes and reads such values.
namespace PngValue {

inline constexpr QByteArrayView Prefix = "BASE64=";
inline constexpr QByteArrayView PngSignature = "\x89PNG\r\n\x1a\n";

// "BASE64=" + png in standard Base64 with "=" padding. The bytes are not checked.
QByteArray encode(QByteArrayView png);

// The bytes a value carries when it is "BASE64=" (exactly, case counts) followed by valid Base64
// (no blanks or other characters; the padding may be left off) of bytes that begin with the PNG
// signature; nothing otherwise.
std::optional<QByteArray> decode(QByteArrayView value);

// Whether value begins as decode() wants it to without decoding the rest: "BASE64=" and twelve
// Base64 characters (no padding among them) that begin with the PNG signature. Costs the same
// for a value of any length; every value of a PNG of 9 bytes or more that decode() accepts
// passes.
bool startsWithPng(QByteArrayView value);

} // namespace PngValue
