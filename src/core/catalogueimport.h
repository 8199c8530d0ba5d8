#pragma once

#include <QByteArrayView>
#include <QString>

class ItemList;

// The catalogue from the JSON that the export writes: {"decoding":"windows-1250","items":[...]},
// each item an array of its lines, a line as [key, value]. Text is mapped back to bytes through
// the code page; a character it has no byte for is refused, never replaced.
namespace CatalogueImport {

// Appends the items of json to items, each named as the reader names it (ReadsBack::nameOf()), so
// that WriteCatalogue() gives the bytes it gives for the catalogue exported. Returns an empty
// string, or what is wrong with the item and line it was found in: not JSON or not of that shape,
// or a line that would not read back as itself once written (ReadsBack::lineProblem(), a line
// without a value, an item without lines). Items before it stay.
// Memory: the JSON document as Qt holds it, plus the items.
QString readJson(QByteArrayView json, ItemList &items);

} // namespace CatalogueImport
