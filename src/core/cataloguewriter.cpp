#include "cataloguewriter.h"

#include "fileerror.h"
#include "itemlist.h"

#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr qsizetype kPiece = 75;
constexpr qsizetype kFlushAt = 1 << 20;

// Collects output and hands it to the device in large writes, each checked to the byte.
class Output {
public:
    explicit Output(QIODevice &device)
        : m_device(device) {}

    void add(QByteArrayView bytes) {
        if (bytes.isEmpty())
            return;
        if (m_used + bytes.size() > m_capacity && !grow(m_used + bytes.size())) {
            flush();
            if (bytes.size() > m_capacity) {
                writeOut(bytes.data(), bytes.size());
                return;
            }
        }
        std::memcpy(m_buf.get() + m_used, bytes.data(), size_t(bytes.size()));
        m_used += bytes.size();
    }

    void flush() {
        if (m_used > 0)
            writeOut(m_buf.get(), m_used);
        m_used = 0;
    }

private:
    // Makes room for needed bytes while the buffer is below its full size, so that small
    // catalogues get a small buffer. Returns whether they fit.
    bool grow(qsizetype needed) {
        if (m_capacity >= kFlushAt)
            return false;
        const qsizetype capacity =
            std::min(kFlushAt, std::max({needed, m_capacity * 2, qsizetype(4096)}));
        if (needed > capacity)
            return false;
        std::unique_ptr<char[]> bigger(new char[size_t(capacity)]);
        if (m_used > 0)
            std::memcpy(bigger.get(), m_buf.get(), size_t(m_used));
        m_buf = std::move(bigger);
        m_capacity = capacity;
        return true;
    }

    void writeOut(const char *data, qsizetype size) {
        errno = 0;
        const qint64 written = m_device.write(data, size);
        if (written != size) {
            // A short write without an error is a full disk in disguise.
            const int error = errno != 0 ? errno : (written >= 0 ? ENOSPC : EIO);
            FileError::raise(error);
        }
    }

    QIODevice &m_device;
    std::unique_ptr<char[]> m_buf;
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
};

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
            out.add(line.first(eq));
            out.add(":");
            out.add(line.sliced(eq + 1));
            out.add(crlf);
            return;
        }
        scratch.resize(0);
        scratch.append(line);
        scratch[eq] = ':';
        rest = scratch;
    }

    while (rest.size() > kPiece) {
        out.add(rest.first(kPiece));
        out.add(continued);
        rest = rest.sliced(kPiece);
    }
    out.add(rest);
    if (rest.back() == '\\') {
        // Escape the text's own final "\" and end the continuation with an empty line.
        out.add(continued);
    }
    out.add(crlf);
}

void writeItems(Output &out, const ItemList &items) {
    QByteArray scratch;
    for (qsizetype i = 0; i < items.count(); ++i) {
        const ItemRecord &record = items.record(i);
        for (qsizetype l = 0; l < record.count(); ++l)
            writeLine(out, record.lineView(l), scratch);
        out.add("\r\n");
    }
    out.flush();
}

} // namespace

void WriteCatalogue(QIODevice &device, const ItemList &items) {
    Output out(device);
    writeItems(out, items);
}
