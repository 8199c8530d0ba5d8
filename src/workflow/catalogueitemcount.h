#pragma once

#include <QByteArray>
#include <QtGlobal>

// How many entries ReadCatalogue makes of a catalogue file, up to where it stops, counted without
// keeping them: memory stays within a few thousand entries and the longest line, however large
// the file. Throws AppError with the file error text when the file cannot be read.
namespace CatalogueItemCount {

qsizetype ofFile(const QByteArray &native);

} // namespace CatalogueItemCount
