#pragma once

#include <QString>

class QFileDialog;

// What a name chosen in a catalogue's file dialog stands for. The dialogs add no suffix
// themselves: a name that names an existing file is that file, whatever it is called.
namespace DialogChoice {

// The open dialog's choice: an existing file (or link) as named; a name that does not exist and
// has no "." in its file name gets "." and suffix, as a typed name without an extension does.
QString opened(const QString &chosen, const QString &suffix);

// The save dialog's choice: the name it started with (the file last loaded or saved) as it is; a
// name the user typed without "." in its file name gets "." and suffix.
QString saved(const QString &chosen, const QString &startName, const QString &suffix);

// Qt's file dialogs write their folders, history and layout to the user's "QtProject" settings
// as they are destroyed, and read them back when made. Points the user's settings of this
// process at a folder of its own, removed when the process ends, so that no run finds what an
// earlier one chose. Nothing else of the program keeps settings.
void keepNothingBetweenRuns();

// Closes the popups dialog has open: the names completing a typed one. Called as the dialog
// closes, so that nothing of it stays over the window, whatever closed it (Enter in the name field
// leaves that popup open otherwise).
void closePopups(QFileDialog &dialog);

} // namespace DialogChoice
