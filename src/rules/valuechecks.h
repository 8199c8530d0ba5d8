#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The format checks behind the catalogue's warnings. Each looks at one value (code page bytes)
// and costs a bounded amount of work, whatever the value's size, except where it says so.
namespace ValueChecks {

// An absolute URL: a scheme ("http", "mailto", ...), ":", and only characters a URL may hold
// (percent escapes well-formed); after "//" a non-empty host. Scans the whole value.
bool isWellFormedUrl(QByteArrayView value);

// What catalogues write in URL and URLINET: a well-formed URL, a Windows share path
// ("\\server\share", more of the path optional) or a host without a scheme: a host name with at
// least one dot, an IPv4 address or an IPv6 address in brackets, then optionally ":" and a port
// and a path starting with "/" (URL characters). Scans the whole value.
bool isUrlValue(QByteArrayView value);

// "\\", a server (letters, digits, "-", "_" and "."), "\" and a non-empty share name, then
// optionally more of the path; names hold no control character and none of " * : < > ? | /.
bool isSharePath(QByteArrayView value);

// The form of a value that looks like a timestamp "<seconds> <time> <date>" written in some
// locale, in the letters of date formats ("<seconds> H:mm:ss d.M.yyyy"): the hour, minutes and
// seconds of the time (an AM/PM word as "AP"), and the date's year (the run of four digits, else
// the last), month and day, the month before the day after a year first or with "/", a month
// name as "MMM". Empty when the value has no such shape. Used for values that the locale cannot
// read back, to name the form they have.
QByteArray timestampShape(QByteArrayView value);

// A dotted IPv4 address, an IPv6 address or a host name (labels of letters, digits and "-", at
// most 63 bytes each and 253 in all, the last one not all digits); an IPv4 address, a host name
// or an IPv6 address in brackets may carry a port (":" and 1 to 65535).
bool isHostAddress(QByteArrayView value);

// For a value of digits, dots and slashes: false when an octet before the first "/" exceeds 255
// or a prefix after a "/" exceeds 32. Other shapes are left to the validation.
bool isAreaInRange(QByteArrayView value);

// "BASE64=" followed by Base64 whose first decoded bytes are the PNG signature, with a length
// that Base64 can have. Decodes only the first 12 characters.
bool isPngBase64(QByteArrayView value);

// True when the value holds a UTF-8 sequence of a character from Latin-1, Latin Extended-A or the
// general punctuation and currency blocks: UTF-8 text read as code page bytes ("Ĺ™" for "ř").
bool looksLikeMojibake(QByteArrayView value);

} // namespace ValueChecks
