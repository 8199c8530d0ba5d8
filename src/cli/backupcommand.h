#pragma once

#include <QByteArray>

namespace Cli {

struct Arguments;

// Throws CliFailure naming file and its backup when an interrupted save of the catalogue file
// (a name as the bytes given; "-" has none) left a backup beside it: reading the file as it is,
// or saving over it, would pass over the content the backup holds.
void refuseInterruptedSave(const QByteArray &file);

// vandrel-cli restore FILE: puts the backup an interrupted save of FILE left back over FILE.
// Returns 0, or 2 with the reason printed when there is no backup or it cannot be put back.
int restore(const Arguments &args);

} // namespace Cli
