#pragma once

#include <QStringList>

namespace Cli {

enum DiffExit { DiffEqual = 0, DiffDiffer = 1, DiffFileError = 2, DiffReadStopped = 3 };

// vandrel-cli diff OLD NEW: prints how NEW differs from OLD, item by item (a summary line, then
// "+ name (item N)", "- name (item N)", "~ name (item N)" with the changed lines below), in UTF-8.
// Returns 0 when they hold the same items, 1 when they differ, 2 when a file cannot be read (or
// the arguments are wrong, or the output cannot be written), 3 when a read stopped early at a line
// without ":" (the comparison is still printed, of the items before that line).
int diff(const QStringList &files);

} // namespace Cli
