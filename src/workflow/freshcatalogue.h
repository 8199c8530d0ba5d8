#pragma once

#include "cataloguereader.h"
#include "filepath.h"
#include "filestamp.h"
#include "itemlist.h"
#include "messagelog.h"

#include <QString>

#include <optional>

// A catalogue read from a file into a list of its own, so that it takes the open catalogue's
// place only once it is known to be one.
struct FreshCatalogue {
    enum class Source { CatalogueFile, ExportJson };
    // What a file may be to be taken.
    enum class Accept {
        CatalogueOrExport, // a catalogue file, or JSON in the export's form (a file dropped)
        ExportOnly,        // JSON in the export's form (Import JSON)
    };

    Source source = Source::CatalogueFile;
    ItemList items;
    MessageLog log;      // the reader's messages
    ReadOutcome outcome; // where the reader stopped (a catalogue file)
    // The file's stamp, taken before reading; none when it was not on disk.
    std::optional<FileStamp> stamp;
    // Why the file is not taken, for a person ("a PNG picture", what is wrong with the JSON, "the
    // read stopped at line 1, before the first item"); empty when it is. items is then empty.
    QString refusal;

    // Reads file by its bytes (FilePath::native()). A PNG picture (by its name or its first
    // bytes) is refused; a file that begins as JSON does ("{" or "[") is taken only as the
    // export's JSON, imported as CatalogueImport::readJson() imports it; anything else only when
    // it reads as a catalogue up to its first complete item at least. Throws AppError with
    // the file error text when the file cannot be read. Memory: a JSON file whole, as Qt holds it.
    static FreshCatalogue read(const FilePath &file, Accept accept);
};
