#include "diffcommand.h"

#include "apperror.h"
#include "bufferedoutput.h"
#include "cataloguecomparison.h"
#include "cataloguereader.h"
#include "codepage.h"
#include "itemlist.h"
#include "messagelog.h"

#include <cstdio>
#include <unistd.h>

namespace Cli {

namespace {

void printProblem(const QString &text) {
    const QByteArray line = "vandrel-cli: " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

} // namespace

int diff(const QStringList &files) {
    if (files.size() != 2) {
        printProblem(QStringLiteral("usage: vandrel-cli diff OLD NEW"));
        return DiffFileError;
    }
    ItemList older;
    ItemList newer;
    bool stopped = false;
    for (int side = 0; side < 2; ++side) {
        const QString &path = files.at(side);
        MessageLog log;
        try {
            const ReadOutcome outcome = ReadCatalogue(path, side == 0 ? older : newer, log);
            if (outcome.stoppedEarly()) {
                stopped = true;
                printProblem(QStringLiteral("%1: read only up to line %2; the rest is not compared")
                                 .arg(path)
                                 .arg(outcome.stopLine));
            }
        } catch (const AppError &error) {
            printProblem(QStringLiteral("%1: %2").arg(path, error.text()));
            return DiffFileError;
        }
    }

    const CatalogueComparison comparison(older, newer);
    try {
        BufferedOutput out(STDOUT_FILENO);
        for (const QByteArray &line : comparison.toText()) {
            out.append(CodePage::toUnicode(line).toUtf8());
            out.append('\n');
        }
        out.flush();
    } catch (const AppError &error) {
        printProblem(QStringLiteral("cannot write to standard output: ") + error.text());
        return DiffFileError;
    }
    if (stopped)
        return DiffReadStopped;
    return comparison.isEqual() ? DiffEqual : DiffDiffer;
}

} // namespace Cli
