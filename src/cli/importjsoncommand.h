#pragma once

namespace Cli {

struct Arguments;

// vandrel-cli import-json IN OUT: the JSON that export --format=json writes, read from IN ("-":
// standard input), written to OUT ("-": standard output) as the editor saves a catalogue, byte
// for byte what the writer gives for the catalogue exported. Returns 0, or 2 after saying so
// when OUT's folder takes no temporary file. Throws AppError with the usage for a wrong command
// line, and CliFailure naming the file when IN cannot be read or is not such JSON, or OUT cannot
// be written (OUT is then left as it was).
int importJson(const Arguments &args);

} // namespace Cli
