#include "cataloguewriter.h"

#include "bufferedoutput.h"
#include "itemlist.h"

#include <QIODevice>

namespace {

constexpr qsizetype kPiece = 75;
using Output = BufferedOutput;

void writeLine(Output &out, QByteArrayView line, QByteArray &scratch) {
    if (line.isEmpty())
        return;
    static constexpr QByteArrayView crlf("\r\n");
    static constexpr QByteArrayView continued("\\\r\n");

    const qsizetype eq = line.indexOf('=');
    QByteArrayView rest = line;
    if (eq >= 0) {
        if (line.size() <= kPiece && line.back() != '\\') {
            // The common short line, written without a copy.
            out.append(line.first(eq));
            out.append(":");
            out.append(line.sliced(eq + 1));
            out.append(crlf);
            return;
        }
        scratch.resize(0);
        scratch.append(line);
        scratch[eq] = ':';
        rest = scratch;
    }

    while (rest.size() > kPiece) {
        out.append(rest.first(kPiece));
        out.append(continued);
        rest = rest.sliced(kPiece);
    }
    out.append(rest);
    if (rest.back() == '\\') {
        // Escape the text's own final "\" and end the continuation with an empty line.
        out.append(continued);
    }
    out.append(crlf);
}

void writeItems(Output &out, const ItemList &items) {
    QByteArray scratch;
    for (qsizetype i = 0; i < items.count(); ++i) {
        const ItemRecord &record = items.record(i);
        for (qsizetype l = 0; l < record.count(); ++l)
            writeLine(out, record.lineView(l), scratch);
        out.append("\r\n");
    }
    out.flush();
}

} // namespace

void WriteCatalogue(QIODevice &device, const ItemList &items) {
    Output out(device);
    writeItems(out, items);
}
