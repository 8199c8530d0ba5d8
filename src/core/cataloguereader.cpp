#include "cataloguereader.h"

#include "blanks.h"
#include "contenthash.h"
#include "fileerror.h"
#include "inputfile.h"
#include "itemlist.h"
#include "messagelog.h"

#include <QFile>
#include <QIODevice>

#include <cerrno>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char kCtrlZ = 26;
constexpr qsizetype kChunk = 1 << 18;

// The bits set in a mask of at most 16 bits; the popcount instruction where kInstruction, else
// a few inline shifts and adds (never a library call).
template <bool kInstruction> inline __attribute__((always_inline)) int countBits(unsigned mask) {
    if constexpr (kInstruction) {
        return __builtin_popcount(mask);
    } else {
        mask = mask - ((mask >> 1) & 0x5555u);
        mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
        mask = (mask + (mask >> 4)) & 0x0f0fu;
        return int((mask + (mask >> 8)) & 0x1fu);
    }
}

// The first LF in [p, end), or end. Every CR and Ctrl-Z before it is added to specials, so that
// a line holding none of them, or only the CR of its CR LF, needs no second look.
template <bool kInstruction>
inline __attribute__((always_inline)) const char *scanLineEnd(const char *p, const char *const end,
                                                              qsizetype &specials) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const unsigned lfMask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        const unsigned otherMask = unsigned(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, ctrlZ))));
        if (lfMask != 0) {
            const int at = __builtin_ctz(lfMask);
            if (const unsigned before = otherMask & ((1u << at) - 1))
                specials += countBits<kInstruction>(before);
            return p + at;
        }
        if (otherMask != 0)
            specials += countBits<kInstruction>(otherMask);
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\n')
            return p;
        if (*p == '\r' || *p == kCtrlZ)
            ++specials;
    }
    return end;
}

#if defined(__x86_64__) || defined(__i386__)
// The scan compiled for processors with the popcount instruction, chosen once at run time.
__attribute__((target("popcnt"))) const char *
scanLineEndPopcnt(const char *p, const char *const end, qsizetype &specials) {
    return scanLineEnd<true>(p, end, specials);
}

const char *scanLineEndPlain(const char *p, const char *const end, qsizetype &specials) {
    return scanLineEnd<false>(p, end, specials);
}

const bool kHasPopcnt = [] {
    __builtin_cpu_init(); // this runs among the static constructors
    return __builtin_cpu_supports("popcnt") != 0;
}();

const char *findLineEnd(const char *p, const char *const end, qsizetype &specials) {
    return kHasPopcnt ? scanLineEndPopcnt(p, end, specials) : scanLineEndPlain(p, end, specials);
}
#else
const char *findLineEnd(const char *p, const char *const end, qsizetype &specials) {
    return scanLineEnd<true>(p, end, specials);
}
#endif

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

    // The next physical line without its LF; empty at the end of the input. plain tells that it
    // holds neither a CR nor a Ctrl-Z (the CR of a CR LF is already cut off).
    QByteArrayView nextLine(bool &plain) {
        qsizetype scanned = 0;
        qsizetype specials = 0;
        for (;;) {
            const char *begin = m_buf.constData() + m_pos;
            const char *end = m_buf.constData() + m_end;
            const char *lf = findLineEnd(begin + scanned, end, specials);
            if (lf != end || m_eof) {
                const qsizetype len = lf - begin;
                m_pos += lf != end ? len + 1 : len;
                if (specials == 0) {
                    plain = true;
                    return QByteArrayView(begin, len);
                }
                plain = specials == 1 && begin[len - 1] == '\r';
                return QByteArrayView(begin, plain ? len - 1 : len);
            }
            scanned = end - begin;
            fill();
        }
    }

    // Every byte taken from the source so far, hashed as it came.
    const ContentHash &hash() const { return m_hash; }

    // Bytes of the input handed out so far.
    qint64 offset() const { return m_base + m_pos; }

    // True when nothing is left to read or the next byte is a Ctrl-Z.
    bool atEnd() {
        if (m_pos == m_end && !m_eof)
            fill();
        return m_pos == m_end || m_buf.at(m_pos) == kCtrlZ;
    }

private:
    // Keeps the unread bytes, moved to the front, and reads more behind them. The buffer grows
    // (doubling) only while one line fills it.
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
        m_hash.add(QByteArrayView(m_buf.constData() + m_end, got));
        m_end += got;
    }

    Source m_source;
    QByteArray m_buf;
    qint64 m_base = 0; // input offset of m_buf[0]
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    bool m_eof = false;
    ContentHash m_hash;
};

// The text of a physical line that is not plain: cut at its first Ctrl-Z, every CR dropped.
QByteArrayView cleanLine(QByteArrayView line, QByteArray &scratch) {
    if (const void *z = std::memchr(line.data(), kCtrlZ, size_t(line.size())))
        line = line.first(static_cast<const char *>(z) - line.data());
    const char *p = line.data();
    const char *const end = p + line.size();
    const void *cr = std::memchr(p, '\r', size_t(end - p));
    if (!cr)
        return line;
    scratch.resize(0);
    while (cr) {
        scratch.append(p, static_cast<const char *>(cr) - p);
        p = static_cast<const char *>(cr) + 1;
        cr = std::memchr(p, '\r', size_t(end - p));
    }
    scratch.append(p, end - p);
    return scratch;
}

// inputSize: the whole input's size when known, else -1.
ReadOutcome readLines(LineInput &input, ItemList &items, MessageLog &log, qint64 inputSize) {
    static constexpr QByteArrayView kName("NAZEV");
    qint64 lineNo = 0;
    // The open record's line holding its name (the last NAZEV line), -1 while it has none.
    qsizetype nameLine = -1;
    ItemRecord::Builder record;
    QByteArray crScratch;

    auto stop = [&](qint64 lineStart, QByteArrayView line) {
        Fault fault;
        fault.kind = Fault::Kind::NoColon;
        fault.value = line.toByteArray();
        fault.line = lineNo;
        log.append(std::move(fault));
        ReadOutcome outcome;
        outcome.stopLine = lineNo;
        outcome.stopOffset = lineStart;
        outcome.bytesLeft = inputSize >= 0 ? std::max<qint64>(0, inputSize - lineStart) : -1;
        outcome.bytesRead = input.hash().length();
        outcome.contentHash = input.hash().value();
        return outcome;
    };
    auto physicalLine = [&] {
        bool plain = true;
        const QByteArrayView line = input.nextLine(plain);
        ++lineNo;
        return plain ? line : cleanLine(line, crScratch);
    };

    for (;;) {
        const qint64 lineStart = input.offset();
        const QByteArrayView line = physicalLine();
        bool emptyLine = line.isEmpty();

        if (!emptyLine && line.back() != '\\') {
            // The common case: a logical line of one physical line, split where it lies.
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                return stop(lineStart, line);
            const QByteArrayView key = trimBlanks(line.first(colon));
            const QByteArrayView value = trimBlanks(line.sliced(colon + 1));
            if (key == kName)
                nameLine = record.lineCount();
            record.appendKeyValue(key, value);
        } else if (!emptyLine) {
            // Physical lines ending in "\" continue on the next one; the pieces are joined in
            // the record's own buffer.
            record.beginLine();
            QByteArrayView part = line;
            while (!part.isEmpty() && part.back() == '\\') {
                record.appendPiece(part.chopped(1));
                part = physicalLine();
            }
            record.appendPiece(part);
            emptyLine = record.pendingLine().isEmpty();
            if (!emptyLine) {
                const qsizetype keySize = record.endLineAtColon();
                if (keySize < 0)
                    return stop(lineStart, record.pendingLine());
                const QByteArrayView added = record.lastLine();
                if (keySize == kName.size() && added.startsWith(kName))
                    nameLine = record.lineCount() - 1;
            }
        }

        const bool end = input.atEnd();
        if ((emptyLine || end) && record.isOpen()) {
            // The name stays in the builder until the entry is made of it.
            QByteArrayView name =
                nameLine < 0 ? QByteArrayView() : record.line(nameLine).sliced(kName.size() + 1);
            if (name.isEmpty()) {
                Fault fault;
                fault.kind = Fault::Kind::NoName;
                fault.item = items.count();
                fault.line = lineNo;
                log.append(std::move(fault));
                name = "[UNNAMED]";
            }
            items.appendBuilt(name, record);
            nameLine = -1;
        }
        if (end) {
            ReadOutcome outcome;
            outcome.bytesRead = input.hash().length();
            outcome.contentHash = input.hash().value();
            return outcome;
        }
    }
}

} // namespace

ReadOutcome ReadCatalogue(const QString &path, ItemList &items, MessageLog &log) {
    InputFile file = InputFile::open(QFile::encodeName(path));
    return ReadCatalogue(file, items, log);
}

ReadOutcome ReadCatalogue(InputFile &file, ItemList &items, MessageLog &log) {
    LineInput input([&file](char *dst, qsizetype max) { return file.read(dst, max); }, file.size());
    return readLines(input, items, log, file.size());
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
