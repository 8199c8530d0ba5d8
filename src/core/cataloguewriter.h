#pragma once

#include <QString>

class QIODevice;
class ItemList;

// Writes every entry's record as a block of "KEY:value" lines (the first "=" of each record line
// becomes ":"), lines ending in CR LF, each item followed by one empty line. A line longer than 75
// bytes is written in 75-byte pieces, each but the last followed by "\"; a line whose text ends in
// "\" gets one more "\" and an empty line after it, so that it reads back exactly. Display names
// are not written.
//
// The writer only formats; saving at a path is CatalogueSaver's. Throws AppError on the first
// write that does not take every byte.
void WriteCatalogue(QIODevice &device, const ItemList &items);

