#include "cataloguewriter.h"

#include "fileerror.h"
#include "itemlist.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace {

constexpr qsizetype kPiece = 75;
constexpr qsizetype kFlushAt = 1 << 20;

// Collects output and hands it to the device in large writes, each checked to the byte.
class Output {
public:
    explicit Output(QIODevice &device)
        : m_device(device) {}

    void add(QByteArrayView bytes) {
        m_buf.append(bytes);
        if (m_buf.size() >= kFlushAt)
            flush();
    }

    void flush() {
        if (m_buf.isEmpty())
            return;
        errno = 0;
        const qint64 written = m_device.write(m_buf.constData(), m_buf.size());
        if (written != m_buf.size()) {
            // A short write without an error is a full disk in disguise.
            const int error = errno != 0 ? errno : (written >= 0 ? ENOSPC : EIO);
            FileError::raise(error, m_path);
        }
        m_buf.resize(0);
    }

    void setPath(const QString &path) { m_path = path; }

private:
    QIODevice &m_device;
    QByteArray m_buf;
    QString m_path;
};

void writeLine(Output &out, QByteArrayView line, QByteArray &scratch) {
    if (line.isEmpty())
        return;
    static constexpr QByteArrayView crlf("\r\n");
    static constexpr QByteArrayView continued("\\\r\n");

    scratch.resize(0);
    scratch.append(line);
    if (const qsizetype eq = scratch.indexOf('='); eq >= 0)
        scratch[eq] = ':';

    QByteArrayView rest = scratch;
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
