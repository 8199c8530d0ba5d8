#pragma once

#include <QString>
#include <QtGlobal>

class QIODevice;
class InputFile;
class ItemList;
class MessageLog;

// Reads a catalogue file: blocks of "KEY: value" lines separated by empty lines, one entry per
// block appended to items, named by the block's last NAZEV value (or "[UNNAMED]"), and the
// parser's messages appended to log as faults (Fault::Kind::NoColon, NoName, with the file's line).
// Neither is cleared first.
//
// Lines end at LF (a CR before it, and every other CR, is dropped); a Ctrl-Z ends the text of its
// line, and one right after a complete line ends the input; a line ending in "\" continues on the
// next. Reading stops at the first non-empty line without ":".
//
// Memory: the items, plus at most about twice the longest logical line while reading it.
//
// Throws AppError with the file error text when the file cannot be opened or read; entries
// completed before the failure stay in items. std::bad_alloc passes through.

// How a read ended: whole, or stopped at a line without ":" with the rest of the input unread.
struct ReadOutcome {
    qint64 stopLine = 0;     // the line number of the stop, 0 when the whole input was read
    qint64 stopOffset = -1;  // the byte offset at which that logical line starts
    qint64 bytesLeft = -1;   // bytes from stopOffset to the end of the input; -1 when unknown
    qint64 bytesRead = 0;    // the bytes taken from the input, a stop's unused read-ahead included
    quint64 contentHash = 0; // the ContentHash of those bytes
    bool stoppedEarly() const { return stopLine > 0; }
};

// Only a regular file is read (see InputFile::open).
ReadOutcome ReadCatalogue(const QString &path, ItemList &items, MessageLog &log);

// The same from an open file or standard input.
ReadOutcome ReadCatalogue(InputFile &file, ItemList &items, MessageLog &log);

// The same over an open device (tests, pipes).
ReadOutcome ReadCatalogue(QIODevice &device, ItemList &items, MessageLog &log);
