/*
 * Sorts a file by its name and first bytes, then fills a FreshCatalogue from the JSON importer or
 * from ReadCatalogue. readInto() appends an InputFile's bytes to a buffer in chunks, and
 * beginsAsJson() looks at the first character that is not a blank. For a dropped file only a head
 * is read at first, so a catalogue file is never held whole just to learn it is not JSON.
 */
#include "freshcatalogue.h"

#include "catalogueimport.h"
#include "inputfile.h"

#include <QByteArrayView>

namespace {

constexpr QByteArrayView kPngSignature("\x89PNG\r\n\x1a\n", 8);
// Enough to see past a byte-order mark and leading blanks to a JSON document's first character.
constexpr qsizetype kHeadSize = 4096;

// Up to max more bytes of file appended to bytes; all that is left when max is -1.
void readInto(InputFile &file, QByteArray &bytes, qsizetype max) {
    // Chunks are the file's size up to 1 MiB, or 65536 bytes when the size is not known. max caps
    // the buffer's whole size, not one read: with head empty and max 4096, a 10 MB file gives one
    // read of 4096 bytes, and the next want is 0.
    qsizetype chunk = file.size() > 0 ? qsizetype(std::min<qint64>(file.size(), 1 << 20)) : 65536;
    if (max >= 0)
        chunk = std::min(chunk, max);
    else if (file.size() > 0)
        bytes.reserve(bytes.size() + qsizetype(file.size()));
    for (;;) {
        const qsizetype want = max >= 0 ? std::min(chunk, max - bytes.size()) : chunk;
        if (want <= 0)
            return;
        const qsizetype at = bytes.size();
        bytes.resize(at + want);
        const qsizetype got = file.read(bytes.data() + at, want);
        // Drops the part the read did not fill; a read of 0 bytes ends the loop.
        bytes.resize(at + got);
        if (got == 0)
            return;
    }
}

bool beginsAsJson(QByteArrayView head) {
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    for (const char c : head) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        return c == '{' || c == '[';
    }
    return false;
}

} // namespace

FreshCatalogue FreshCatalogue::read(const FilePath &file, Accept accept) {
    FreshCatalogue fresh;
    const QByteArray &native = file.native();
    fresh.stamp = FileStamp::of(native);
    QByteArray head;
    {
        InputFile input = InputFile::open(native);
        // Import JSON needs the whole file; a drop reads only the head first.
        readInto(input, head, accept == Accept::ExportOnly ? -1 : kHeadSize);
        if (accept == Accept::CatalogueOrExport) {
            if (head.startsWith(kPngSignature) ||
                file.text().endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
                fresh.refusal = QStringLiteral("a PNG picture");
                return fresh;
            }
            // The rest is appended to the head from where the first read stopped.
            if (beginsAsJson(head))
                readInto(input, head, -1);
        }
    }
    // For Import JSON any file goes to the importer, and its refusal text is what the caller sees.
    if (accept == Accept::ExportOnly || beginsAsJson(head)) {
        fresh.source = Source::ExportJson;
        fresh.refusal = CatalogueImport::readJson(head, fresh.items);
        if (!fresh.refusal.isEmpty())
            fresh.items.clear();
        return fresh;
    }
    // The head is freed, and the first InputFile has closed at the end of its block before the
    // file is opened again.
    head.clear();
    // Read from the start, so that the reader sees and hashes every byte as Load's does.
    InputFile input = InputFile::open(native);
    fresh.outcome = ReadCatalogue(input, fresh.items, fresh.log);
    // Items read before an early stop are kept; only a read that gave none is refused, and its
    // messages are dropped with it.
    if (fresh.items.count() == 0 && fresh.outcome.stoppedEarly()) {
        fresh.refusal = QStringLiteral("the read stopped at line %1, before the first item")
                            .arg(fresh.outcome.stopLine);
        fresh.log.clear();
    }
    return fresh;
}
