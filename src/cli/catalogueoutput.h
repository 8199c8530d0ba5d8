#pragma once

#include <QByteArray>

class ItemList;

namespace Cli {

// Writes items to out, a name as the bytes given on the command line: "-" is standard output,
// any other name is saved as CatalogueSaver saves it (what is at the name stays what it is). A
// name that the saver's text cannot carry (not UTF-8) is saved all the same, through symbolic
// links in a private temporary folder that lead to the bytes given. Returns false, with nothing
// written, when out's folder takes no temporary file and inPlace is not set. Throws CliFailure
// naming out (or "standard output") when the write fails.
bool writeCatalogue(const QByteArray &out, const ItemList &items, bool inPlace = false);

} // namespace Cli
