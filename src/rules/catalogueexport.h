#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class BufferedOutput;
class ItemList;
class QIODevice;

// The catalogue as CSV or JSON for other programs, and the JSON read back. Catalogue text is
// decoded through the code page (Windows-1250, lossless) and written as UTF-8. The writers throw
// AppError with the file error text when out does not take every byte.
namespace CatalogueExport {

// What the JSON names as the decoding of its text.
inline constexpr QByteArrayView Decoding = "windows-1250";

// The CSV columns: the known keys (TYP, NAZEV, POPIS, URL, URLIP, URLINET, OBLAST, TIMESTAMP,
// ICON, KONTAKT, PRIVATNI, IDPOLOZKY) in that order, then every other key in the order first seen.
QList<QByteArray> csvColumns(const ItemList &items);

// RFC 4180: a header row of csvColumns(), then one row per item; rows end in CR LF. An item's
// values of one key are joined with LF in one cell. A cell holding a comma, a quote, CR or LF is
// quoted, its quotes doubled.
void writeCsv(QIODevice &out, const ItemList &items);

// {"decoding":"windows-1250","items":[...]}: each item an array of its lines in order, a line as
// [key, value] split at its first "=", or [line] when it has no "=".
void writeJson(QIODevice &out, const ItemList &items);

// text (code page bytes) as a JSON string in UTF-8, quotes included, as writeJson() writes every
// key and value; written a slice at a time, so a value of any size takes no copy of itself.
void appendJsonString(BufferedOutput &out, QByteArrayView text);

// text (code page bytes) in UTF-8, as the CSV writes it, a slice at a time like
// appendJsonString(): the reader's messages for a person, say, whatever their size.
void appendUtf8(BufferedOutput &out, QByteArrayView text);

// Reads what writeJson() writes into items (appended, named by their NAZEV or "[UNNAMED]"), so
// that WriteCatalogue() gives the bytes it gives for the catalogue exported. Returns an empty
// string, or what is wrong (not JSON, not of that shape, a key holding "=", a character the code
// page has no byte for) with the item it was found in; items read before stay.
QString readJson(QByteArrayView json, ItemList &items);

} // namespace CatalogueExport
