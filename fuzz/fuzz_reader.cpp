// libFuzzer target: the reader never crashes, and what it reads comes back the same after the
// writer wrote it and the reader read that again.

#include "catalogueformat.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const ItemList first = readItems(input);
    const ItemList second = readItems(writtenBytes(first));

    if (describe(second) != describe(canonicalItems(first))) {
        std::fprintf(stderr, "round trip changed the items\n");
        std::abort();
    }
    return 0;
}
