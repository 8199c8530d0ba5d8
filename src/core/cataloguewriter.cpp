#include "cataloguewriter.h"

#include "bufferedoutput.h"
#include "itemlist.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype kPiece = 75;
// A long line is written this many pieces at a time straight into the output's buffer.
constexpr qsizetype kPiecesAtOnce = 1024;
using Output = BufferedOutput;

constexpr QByteArrayView kCrLf("\r\n");
constexpr QByteArrayView kContinued("\\\r\n");

void writeLine(Output &out, QByteArrayView line) {
    if (line.isEmpty())
        return;
    const qsizetype eq = line.indexOf('=');
    if (line.size() <= kPiece && line.back() != '\\') {
        // The common short line.
        if (eq >= 0) {
            out.append(line.first(eq));
            out.append(':');
            out.append(line.sliced(eq + 1));
        } else {
            out.append(line);
        }
        out.append(kCrLf);
        return;
    }

    // Pieces of kPiece bytes, each but the last followed by "\" CR LF, taken from the line as it
    // stands: no copy of it, whatever its size.
    qsizetype at = 0;
    while (at < line.size()) {
        const qsizetype pieces = std::min(kPiecesAtOnce, (line.size() - at + kPiece - 1) / kPiece);
        char *to = out.reserve(pieces * (kPiece + kContinued.size()));
        for (qsizetype p = 0; p < pieces; ++p) {
            const qsizetype n = std::min(kPiece, line.size() - at);
            std::memcpy(to, line.data() + at, size_t(n));
            if (eq >= at && eq < at + n)
                to[eq - at] = ':';
            to += n;
            at += n;
            if (at < line.size()) {
                std::memcpy(to, kContinued.data(), size_t(kContinued.size()));
                to += kContinued.size();
            }
        }
        out.commit(to);
    }
    if (line.back() == '\\') {
        // Escape the text's own final "\" and end the continuation with an empty line.
        out.append(kContinued);
    }
    out.append(kCrLf);
}

void writeItems(Output &out, const ItemList &items) {
    for (qsizetype i = 0; i < items.count(); ++i) {
        const ItemRecord &record = items.record(i);
        for (qsizetype l = 0; l < record.count(); ++l)
            writeLine(out, record.lineView(l));
        out.append(kCrLf);
    }
    out.flush();
}

} // namespace

void WriteCatalogue(QIODevice &device, const ItemList &items) {
    Output out(device);
    writeItems(out, items);
}
