#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class ItemRecord;

// What goes into a catalogue from outside the file (an import, a change on the command line or in
// a dialog, a paste) must read back as itself: once WriteCatalogue() has written it,
// ReadCatalogue() must give the same name, keys and values. The reader splits a line at its first
// ":", trims the blanks (bytes of code 32 or less) around key and value, drops every CR, ends a
// line at LF and its text at a Ctrl-Z, and stops at a line without ":"; the writer writes a record
// line KEY=value as "KEY:value", skips an empty line and ends an item with an empty line.
//
// Each check returns what keeps its text from reading back, in words that name the key (quoted,
// control characters spelled out as \r, \n, \xNN), or an empty string when it reads back.
namespace ReadsBack {

// A key, called noun in the words ("the key", "the new key"): no CR, LF or Ctrl-Z, no ":" or
// "=", no blank at either end. An empty key reads back.
QString keyProblem(QByteArrayView key, QStringView noun = u"the key");
// The value of the line with key: no CR, LF or Ctrl-Z, no blank at either end. An empty value
// reads back; a final "\" too (the writer doubles it).
QString valueProblem(QByteArrayView key, QByteArrayView value);
// The line of key and value: the key's problem, else the value's.
QString lineProblem(QByteArrayView key, QByteArrayView value);
// A record's line KEY=value: as lineProblem(), and a line without "=" does not read back.
QString lineProblem(QByteArrayView line);
// A record: it has lines, and each reads back; the first that does not is named "line N: ...".
QString recordProblem(const ItemRecord &record);

// The name the reader gives record: the value of its last line whose key is exactly NAZEV, or
// "[UNNAMED]" when that value is empty or there is none.
QByteArray nameOf(const ItemRecord &record);
// An entry of a list: its record reads back, and its name is the one the reader gives it.
QString entryProblem(QByteArrayView name, const ItemRecord &record);

// bytes as the words above show them: quoted, control characters spelled out.
QString quoted(QByteArrayView bytes);
QString quoted(QStringView text);

} // namespace ReadsBack
