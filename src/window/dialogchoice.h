#pragma once

#include <QString>

// What a name chosen in a catalogue's file dialog stands for. The dialogs add no suffix
// themselves: a name that names an existing file is that file, whatever it is called.
namespace DialogChoice {

// The open dialog's choice: an existing file (or link) as named; a name that does not exist and
// has no "." in its file name gets "." and suffix, as a typed name without an extension does.
QString opened(const QString &chosen, const QString &suffix);

// The save dialog's choice: the name it started with (the file last loaded or saved) as it is; a
// name the user typed without "." in its file name gets "." and suffix.
QString saved(const QString &chosen, const QString &startName, const QString &suffix);

} // namespace DialogChoice
