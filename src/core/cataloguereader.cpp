#include "cataloguereader.h"

#include "blanks.h"
#include "fileerror.h"
#include "itemlist.h"
#include "messagelog.h"

#include <QFile>
#include <QIODevice>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kCtrlZ = 26;
constexpr qsizetype kChunk = 1 << 20;

// Fills a buffer chunk by chunk from a source and hands out physical lines as views into it.
// A view stays valid until the next call that reads.
class LineInput {
public:
    // read(dst, max) returns the bytes read, 0 at the end, or throws.
    using Source = std::function<qsizetype(char *, qsizetype)>;

    // sizeHint: the input's size when known, so that small inputs get a small buffer.
    LineInput(Source source, qint64 sizeHint)
        : m_source(std::move(source)) {
        m_buf.resize(sizeHint >= 0 && sizeHint < kChunk ? qsizetype(sizeHint) + 64 : kChunk);
    }

    // The next physical line without its LF; empty at the end of the input.
    QByteArrayView nextLine() {
        qsizetype scanned = 0;
        for (;;) {
            const char *begin = m_buf.constData() + m_pos;
            const qsizetype avail = m_end - m_pos;
            if (const void *lf = std::memchr(begin + scanned, '\n', size_t(avail - scanned))) {
                const qsizetype len = static_cast<const char *>(lf) - begin;
                m_pos += len + 1;
                return QByteArrayView(begin, len);
            }
            if (m_eof) {
                m_pos = m_end;
                return QByteArrayView(begin, avail);
            }
            scanned = avail;
            fill();
        }
    }

    // Bytes of the input handed out so far.
    qint64 offset() const { return m_base + m_pos; }

    // True when nothing is left to read or the next byte is a Ctrl-Z.
    bool atEnd() {
        if (m_pos == m_end && !m_eof)
            fill();
        return m_pos == m_end || m_buf.at(m_pos) == kCtrlZ;
    }

private:
    // Keeps the unread bytes, moved to the front, and reads more behind them.
    void fill() {
        const qsizetype kept = m_end - m_pos;
        if (m_pos > 0) {
            std::memmove(m_buf.data(), m_buf.constData() + m_pos, size_t(kept));
            m_base += m_pos;
            m_pos = 0;
            m_end = kept;
        }
        if (m_buf.size() - m_end < std::min(m_buf.size(), kChunk) / 2)
            m_buf.resize(m_buf.size() * 2);
        const qsizetype got = m_source(m_buf.data() + m_end, m_buf.size() - m_end);
        if (got == 0)
            m_eof = true;
        m_end += got;
    }

    Source m_source;
    QByteArray m_buf;
    qint64 m_base = 0; // input offset of m_buf[0]
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    bool m_eof = false;
};

// The text of a physical line: cut at a Ctrl-Z, every CR dropped. Returns line itself when it
// holds neither; otherwise the text is built in scratch.
QByteArrayView lineText(QByteArrayView line, QByteArray &scratch) {
    if (const void *z = std::memchr(line.data(), kCtrlZ, size_t(line.size())))
        line = line.first(static_cast<const char *>(z) - line.data());
    if (!std::memchr(line.data(), '\r', size_t(line.size())))
        return line;
    scratch.resize(0);
    for (const char c : line) {
        if (c != '\r')
            scratch.append(c);
    }
    return scratch;
}

// inputSize: the whole input's size when known, else -1.
ReadOutcome readLines(LineInput &input, ItemList &items, MessageLog &log, qint64 inputSize) {
    qint64 lineNo = 0;
    QByteArray name;
    ItemRecord::Builder record;
    QByteArray crScratch;
    QByteArray joined;

    for (;;) {
        // One logical line: physical lines ending in "\" continue on the next one.
        const qint64 lineStart = input.offset();
        QByteArrayView logical = lineText(input.nextLine(), crScratch);
        ++lineNo;
        if (!logical.isEmpty() && logical.back() == '\\') {
            joined.resize(0);
            QByteArrayView part = logical;
            while (!part.isEmpty() && part.back() == '\\') {
                joined.append(part.chopped(1));
                part = lineText(input.nextLine(), crScratch);
                ++lineNo;
            }
            joined.append(part);
            logical = joined;
        }

        if (!logical.isEmpty()) {
            const qsizetype colon = logical.indexOf(':');
            if (colon < 0) {
                log.append(QByteArrayLiteral("PARSER: Line ") + QByteArray::number(lineNo) +
                           QByteArrayLiteral(": No \":\", \"") + logical.toByteArray() +
                           QByteArrayLiteral("\" found..."));
                ReadOutcome outcome;
                outcome.stopLine = lineNo;
                outcome.stopOffset = lineStart;
                outcome.bytesLeft =
                    inputSize >= 0 ? std::max<qint64>(0, inputSize - lineStart) : -1;
                return outcome;
            }
            const QByteArrayView key = trimBlanks(logical.first(colon));
            const QByteArrayView value = trimBlanks(logical.sliced(colon + 1));
            if (key == "NAZEV")
                name = value.toByteArray();
            record.appendKeyValue(key, value);
        }

        const bool emptyLine = logical.isEmpty(); // logical may point into the input buffer
        const bool end = input.atEnd();
        if ((emptyLine || end) && record.isOpen()) {
            if (name.isEmpty()) {
                log.append(QByteArrayLiteral("PARSER: Line ") + QByteArray::number(lineNo) +
                           QByteArrayLiteral(": Blok nema NAZEV"));
                name = QByteArrayLiteral("[UNNAMED]");
            }
            items.append(std::move(name), record.take());
            name = QByteArray();
        }
        if (end)
            return {};
    }
}

} // namespace

ReadOutcome ReadCatalogue(const QString &path, ItemList &items, MessageLog &log) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        FileError::raise(errno, path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        FileError::raise(EISDIR, path);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    const qint64 sizeHint = S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
    LineInput input(
        [fd, &path](char *dst, qsizetype max) -> qsizetype {
            for (;;) {
                const ssize_t got = ::read(fd, dst, size_t(max));
                if (got >= 0)
                    return got;
                if (errno != EINTR)
                    FileError::raise(errno, path);
            }
        },
        sizeHint);
    return readLines(input, items, log, sizeHint);
}

ReadOutcome ReadCatalogue(QIODevice &device, ItemList &items, MessageLog &log) {
    const qint64 size = device.isSequential() ? -1 : device.size() - device.pos();
    LineInput input(
        [&device](char *dst, qsizetype max) -> qsizetype {
            for (;;) {
                errno = 0;
                const qint64 got = device.read(dst, max);
                if (got < 0)
                    FileError::raise(errno != 0 ? errno : EIO);
                // A pipe or socket may have nothing yet without being at its end.
                if (got == 0 && device.isSequential() && device.waitForReadyRead(-1))
                    continue;
                return got;
            }
        },
        size);
    return readLines(input, items, log, size);
}
