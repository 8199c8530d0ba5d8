#pragma once

#include <QStringList>

namespace Cli {

// vandrel-cli import-json IN OUT: the JSON that export --format=json writes, read from IN ("-":
// standard input), written to OUT as the editor saves a catalogue, byte for byte what the writer
// gives for the catalogue exported. Returns 0. Throws AppError with the usage for a wrong command
// line, and with the file's name and the reason when IN cannot be read or is not such JSON, or
// OUT cannot be written (OUT is then left as it was).
int importJson(const QStringList &args);

} // namespace Cli
