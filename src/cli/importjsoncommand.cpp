/*
 * Runs import-json. readAll reads the JSON whole into memory, CatalogueImport parses it into an
 * item list, and writeCatalogue writes that list to OUT. Unreadable or unacceptable JSON throws
 * before OUT is touched.
 */
#include "importjsoncommand.h"

#include "apperror.h"
#include "catalogueimport.h"
#include "clifailure.h"
#include "commands.h"
#include "fileerror.h"
#include "inputfile.h"
#include "itemlist.h"

#include <cerrno>

namespace Cli {

namespace {

// Far beyond the export of any catalogue this program can hold in memory.
constexpr qint64 kMaxJsonBytes = qint64(16) << 30;

// The whole of in ("-": standard input), as bytes.
QByteArray readAll(const QByteArray &in) {
    QByteArray bytes;
    forFile(inputName(in), [&] {
        InputFile file = in == "-" ? InputFile::standardInput() : InputFile::open(in);
        if (file.size() > kMaxJsonBytes)
            FileError::raise(EFBIG);
        // A known size reserves one byte more than the file, so the final read that returns 0
        // still has room. A size below zero starts from 64 KiB instead.
        bytes.reserve(qsizetype(file.size() >= 0 ? file.size() + 1 : 1 << 16));
        for (;;) {
            // Each read is given at least 64 KiB of room, by growing the capacity to twice the
            // size plus 64 KiB.
            if (bytes.capacity() - bytes.size() < (1 << 16))
                bytes.reserve(bytes.size() * 2 + (1 << 16));
            const qsizetype room = bytes.capacity() - bytes.size();
            const qsizetype at = bytes.size();
            // The array is grown to its full room before the read and cut back to what arrived, so
            // the data goes straight into bytes.
            bytes.resize(at + room);
            const qsizetype got = file.read(bytes.data() + at, room);
            bytes.resize(at + got);
            if (got == 0)
                break;
            // The limit is checked after every read, so input of unknown size is stopped as soon
            // as it passes 16 GiB.
            if (bytes.size() > kMaxJsonBytes)
                FileError::raise(EFBIG);
        }
    });
    return bytes;
}

} // namespace

int importJson(const Arguments &args) {
    if (args.files.size() != 2)
        throw AppError(QStringLiteral("usage: vandrel-cli import-json IN OUT"));
    const QByteArray &in = args.files.at(0);
    const QByteArray &out = args.files.at(1);

    ItemList items;
    {
        // The JSON lives only inside this block and is freed before the items are written.
        const QByteArray json = readAll(in);
        const QString wrong = CatalogueImport::readJson(json, items);
        if (!wrong.isEmpty())
            throw CliFailure{inputName(in), wrong};
    }
    if (!writeCatalogue(out, items)) {
        printError(noBackupText(out) + "; nothing was written");
        return ExitFailure;
    }
    // Success here means OUT was written; a failed write has already thrown a CliFailure naming
    // OUT.
    return ExitOk;
}

} // namespace Cli
