#pragma once

#include "itemlist.h"

#include <QString>

// Realistic catalogues for the benchmarks: network resources with the known keys, long POPIS
// values and, when withIcons, 30% of items carrying one or two ICON values of 0.3 to 3 KB of
// Base64. The same seed gives the same catalogue.
namespace BenchCatalogue {

ItemList make(qsizetype itemCount, bool withIcons, quint32 seed = 1);

// Writes make(...) to path with the catalogue writer, unless path already exists. Returns path.
QString ensureFile(const QString &path, qsizetype itemCount, bool withIcons);

// Where benchmark files live: $VANDREL_BENCH_DIR, else /dev/shm when it exists, else the temp dir.
QString dataDir();

} // namespace BenchCatalogue
