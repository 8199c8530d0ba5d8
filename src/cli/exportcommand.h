#pragma once

#include <QStringList>

class QIODevice;

namespace Cli {

// vandrel-cli export --format=csv|json FILE: FILE's items as CSV or JSON (CatalogueExport) on
// out, the reader's messages as UTF-8 lines on err. Returns 0, or 1 when the reader reported
// something. Throws AppError with the usage for a wrong command line, and with the file's name
// and the reason when FILE cannot be read or out cannot be written.
int exportCatalogue(const QStringList &args, QIODevice &out, QIODevice &err);
// The same on stdout and stderr.
int exportCatalogue(const QStringList &args);

} // namespace Cli
