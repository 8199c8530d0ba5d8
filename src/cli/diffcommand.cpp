/*
 * Runs the diff command. Each side is read into its own list with its own log, and the log is then
 * dropped. Each early stop is reported on stderr, and the comparison's text is printed on stdout
 * in UTF-8. A stop on either side gives status 3, which overrides the equal or differ result.
 */
#include "diffcommand.h"

#include "bufferedoutput.h"
#include "cataloguecomparison.h"
#include "cataloguereader.h"
#include "codepage.h"
#include "commands.h"
#include "itemlist.h"
#include "messagelog.h"

#include <unistd.h>

namespace Cli {

int diff(const Arguments &args) {
    if (args.files.size() != 2) {
        printError("usage: vandrel-cli diff OLD NEW");
        return ExitFailure;
    }
    // Standard input can be read only once, so "-" on both sides is refused before anything is
    // read.
    if (args.files.at(0) == "-" && args.files.at(1) == "-") {
        printError("diff reads standard input once; name a file for OLD or NEW");
        return ExitFailure;
    }
    ItemList older;
    ItemList newer;
    bool stopped = false;
    for (int side = 0; side < 2; ++side) {
        const QByteArray &arg = args.files.at(side);
        MessageLog log;
        const ReadOutcome outcome = readInput(arg, side == 0 ? older : newer, log);
        if (outcome.stoppedEarly()) {
            stopped = true;
            printError(inputName(arg) + ": read only up to line " +
                       QByteArray::number(outcome.stopLine) + "; the rest is not compared");
        }
    }

    const CatalogueComparison comparison(older, newer);
    writingOut([&] {
        BufferedOutput out(STDOUT_FILENO);
        for (const QByteArray &line : comparison.toText()) {
            // Each comparison line is converted from the catalogue's code page to UTF-8 before it
            // is written.
            out.append(CodePage::toUnicode(line).toUtf8());
            out.append('\n');
        }
        out.flush();
    });
    if (stopped)
        return ExitStoppedEarly;
    return comparison.isEqual() ? ExitOk : ExitReported;
}

} // namespace Cli
