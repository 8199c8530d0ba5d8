// libFuzzer target: the reader never crashes; what it reads comes back the same after the writer
// wrote it and the reader read that again; and, for one input in kChunkedShare, the input handed
// out a few bytes at a time by a sequential device, as a pipe would, reads exactly as the whole
// buffer does (the refill path).

#include "catalogueformat.h"
#include "chunkeddevice.h"

#include <QHashFunctions>

#include <cstdio>
#include <cstdlib>

namespace {

// The chunked pass is the costliest of the passes (a refill every few bytes, and a reader buffer
// of full size for a device of unknown size), so it runs on a share of the inputs, chosen by their
// hash: the reader's own passes keep their rate, and every input has the same chance.
constexpr quint64 kChunkedShare = 16;

struct Read {
    ItemList items;
    QList<QByteArray> log;
    ReadOutcome outcome;
};

Read readFrom(QIODevice &device) {
    Read read;
    MessageLog log;
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    read.outcome = ReadCatalogue(device, read.items, log);
    read.log = log.lines();
    return read;
}

void fail(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(input);
    const Read whole = readFrom(buffer);

    const ItemList second = readItems(writtenBytes(whole.items));
    if (describe(second) != describe(canonicalItems(whole.items)))
        fail("round trip changed the items");

    const quint64 seed = quint64(qHashBits(data, size, 0x5eed));
    if (seed % kChunkedShare != 0)
        return 0;
    ChunkedDevice pipe(input, seed / kChunkedShare);
    const Read chunked = readFrom(pipe);
    if (describe(chunked.items) != describe(whole.items) || chunked.log != whole.log)
        fail("reading in chunks gave other items or messages");
    if (chunked.outcome.stopLine != whole.outcome.stopLine ||
        chunked.outcome.stopOffset != whole.outcome.stopOffset)
        fail("reading in chunks stopped elsewhere");
    return 0;
}
