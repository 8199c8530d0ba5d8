// libFuzzer target: import-json's reading of JSON never crashes, and every catalogue it accepts
// reads back, once written, as itself: the same items, none lost or added, and no read that stops.

#include "catalogueformat.h"
#include "catalogueimport.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView json(reinterpret_cast<const char *>(data), qsizetype(size));
    ItemList items;
    if (!CatalogueImport::readJson(json, items).isEmpty())
        return 0;

    QBuffer written;
    written.setData(writtenBytes(items));
    written.open(QIODevice::ReadOnly);
    ItemList back;
    MessageLog log;
    const ReadOutcome outcome = ReadCatalogue(written, back, log);
    if (outcome.stoppedEarly() || describe(back) != describe(canonicalItems(items))) {
        std::fprintf(stderr, "an accepted import does not read back as itself\n");
        std::abort();
    }
    return 0;
}
