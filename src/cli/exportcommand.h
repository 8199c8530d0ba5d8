#pragma once

class QIODevice;

namespace Cli {

struct Arguments;

// vandrel-cli export --format=csv|json FILE: FILE's items ("-": standard input) as CSV or JSON
// (CatalogueExport) on out, the reader's messages as UTF-8 lines on err. Returns 0, 1 when the
// reader reported something, 3 when the read stopped early at a line without ":" (the items
// before it are exported). Throws AppError with the usage for a wrong command line, and
// CliFailure naming the file when FILE cannot be read or out cannot be written.
int exportCatalogue(const Arguments &args, QIODevice &out, QIODevice &err);
// The same on stdout and stderr.
int exportCatalogue(const Arguments &args);

} // namespace Cli
