/*
 * Runs the export command. FILE is read into a local list, its items are written to out as CSV or
 * JSON, and the reader's messages are then written to err as UTF-8 lines. The overload without
 * devices wraps descriptors 1 and 2 in unbuffered QFiles and calls the first.
 */
#include "exportcommand.h"

#include "apperror.h"
#include "bufferedoutput.h"
#include "catalogueexport.h"
#include "cataloguereader.h"
#include "clifailure.h"
#include "commands.h"
#include "itemlist.h"
#include "messagelog.h"

#include <QFile>

namespace Cli {

int exportCatalogue(const Arguments &args, QIODevice &out, QIODevice &err) {
    // Any format other than exactly "csv" or "json", including none at all, is a usage error.
    const bool csv = args.format == "csv";
    if ((!csv && args.format != "json") || args.files.size() != 1)
        throw AppError(QStringLiteral("usage: vandrel-cli export --format=csv|json FILE"));

    ItemList items;
    MessageLog log;
    // Items read before an early stop are still exported, and statusOf then gives 3.
    const ReadOutcome outcome = readInput(args.files.first(), items, log);
    writingOut([&] {
        if (csv)
            CatalogueExport::writeCsv(out, items);
        else
            CatalogueExport::writeJson(out, items);
    });
    // In UTF-8 a slice at a time: a message may quote a line of any size. A failure there has
    // nowhere to be reported.
    try {
        BufferedOutput messages(err);
        for (const QByteArray &line : log.lines()) {
            CatalogueExport::appendUtf8(messages, line);
            messages.append('\n');
        }
        messages.flush();
    } catch (const AppError &) {
    }
    return statusOf(outcome, log);
}

int exportCatalogue(const Arguments &args) {
    QFile out;
    QFile err;
    out.open(1, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(2, QIODevice::WriteOnly | QIODevice::Unbuffered);
    return exportCatalogue(args, out, err);
}

} // namespace Cli
