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
// Saves through CatalogueSaver: a regular file is replaced only once every byte was written and
// flushed, and on failure is left as it was; a hard-linked file is overwritten in place, a pipe or
// a device written as a stream. A folder that takes no temporary file is refused ("File access
// denied") with the file untouched. Failures throw AppError with the file error text.
void WriteCatalogue(const QString &path, const ItemList &items);

// The same onto an open device. Throws AppError on the first write that does not take every byte.
void WriteCatalogue(QIODevice &device, const ItemList &items);
