#pragma once

#include "itemlist.h"

#include <QString>

// Realistic catalogues for the benchmarks: network resources with the known keys, long POPIS
// values and, when withIcons, 30% of items carrying one or two ICON values of 0.3 to 3 KB of
// Base64. The same seed gives the same catalogue.
namespace BenchCatalogue {

ItemList make(qsizetype itemCount, bool withIcons, quint32 seed = 1);

// Many small items, like a package index: 15 to 25 short lines each (package, version, size,
// maintainer, dependencies, checksums, a one-line description), about 700 bytes an item.
ItemList makeSmall(qsizetype itemCount, quint32 seed = 1);

// Items like a real inventory (default 63,000, about 50 MB): the known keys plus 14 to 34 short
// attribute lines of distinct keys (one item in 50 repeats a key), about 800 bytes an item, a
// fifth of the words Czech text written in UTF-8 (which the code page shows as two or three
// characters each).
ItemList makeReal(qsizetype itemCount, quint32 seed = 1);

// The kinds of benchmark catalogue.
enum class Kind { Icons, Plain, Small, Real };

// Writes the catalogue of that kind to path with the catalogue writer, unless path already exists.
// Returns path.
// Writes items to path as the editor saves them. Throws AppError when that fails.
void save(const QString &path, const ItemList &items);

QString ensureFile(const QString &path, qsizetype itemCount, bool withIcons);
QString ensureFile(const QString &path, qsizetype itemCount, Kind kind);

// Where benchmark files live: $VANDREL_BENCH_DIR, else /dev/shm when it exists, else the temp dir.
QString dataDir();

} // namespace BenchCatalogue
