#include "cataloguewriter.h"

#include "fileerror.h"
#include "itemlist.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
        if (m_used + bytes.size() > kFlushAt) {
            flush();
            if (bytes.size() > kFlushAt) {
                writeOut(bytes.data(), bytes.size());
                return;
            }
        }
        if (!m_buf)
            m_buf = std::make_unique<char[]>(size_t(kFlushAt));
        std::memcpy(m_buf.get() + m_used, bytes.data(), size_t(bytes.size()));
        m_used += bytes.size();
    }

    void flush() {
        if (m_used > 0)
            writeOut(m_buf.get(), m_used);
        m_used = 0;
    }

    void setPath(const QString &path) { m_path = path; }

private:
    void writeOut(const char *data, qsizetype size) {
        errno = 0;
        const qint64 written = m_device.write(data, size);
        if (written != size) {
            // A short write without an error is a full disk in disguise.
            const int error = errno != 0 ? errno : (written >= 0 ? ENOSPC : EIO);
            FileError::raise(error, m_path);
        }
    }

    QIODevice &m_device;
    std::unique_ptr<char[]> m_buf; // made on the first add: an empty catalogue needs none
    qsizetype m_used = 0;
    QString m_path;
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

void WriteCatalogue(const QString &path, const ItemList &items) {
    const QFileInfo info(path);
    if (info.isDir())
        FileError::raise(EISDIR, path);

    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        FileError::raise(errno != 0 ? errno : EIO, path);

    Output out(file);
    out.setPath(path);
    try {
        writeItems(out, items);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    errno = 0;
    if (!file.commit())
        FileError::raise(errno != 0 ? errno : EIO, path);
}
