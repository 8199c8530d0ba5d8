// carefulreader FILE [--print]: the yardstick for whole-process benchmarks (bench/compare.sh).
// It reads a catalogue the plain careful way: read() in large blocks, memchr for the line ends,
// one pass, and builds the same records as ReadCatalogue: for every block its logical lines as
// key=value bytes (blanks trimmed, CR dropped, Ctrl-Z ending a line or the input, "\" joining
// lines), the display name from the last NAZEV line, the parser's messages, and stops at a line
// without ":". Each record is one allocation (the text, then the end offset of each line, 2, 4 or
// 8 bytes wide), each name another, and all of them stay alive until the process ends, as in a
// program that keeps its catalogue. No Qt, so nothing starts up that need not.
//
// Prints "ITEMS MESSAGES" to standard output; --print prints every entry instead (its name, its
// lines, an empty line), the same text as `readpeak --print`, to check that both read alike.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kCtrlZ = 26;
constexpr size_t kBlock = size_t(1) << 20;

[[noreturn]] void fail(const char *what, const char *path) {
    std::fprintf(stderr, "carefulreader: %s: %s\n", path, what);
    std::exit(2);
}

bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view trim(const char *begin, const char *end) {
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    return std::string_view(begin, size_t(end - begin));
}

// Physical lines from a file read in large blocks. A view stays valid until the next call.
class Input {
public:
    Input(int fd, const char *path)
        : m_fd(fd)
        , m_path(path)
        , m_buf(static_cast<char *>(std::malloc(kBlock)))
        , m_cap(kBlock) {
        if (!m_buf)
            fail("out of memory", path);
    }

    // The next physical line without its LF, its CRs and what follows a Ctrl-Z in it; empty at
    // the end of the input.
    std::string_view next() {
        size_t scanned = 0;
        const char *lf;
        for (;;) {
            lf = static_cast<const char *>(
                std::memchr(m_buf + m_pos + scanned, '\n', m_end - m_pos - scanned));
            if (lf || m_eof)
                break;
            scanned = m_end - m_pos;
            fill();
        }
        const char *begin = m_buf + m_pos;
        const char *end = lf ? lf : m_buf + m_end;
        m_pos = size_t(end - m_buf) + (lf ? 1 : 0);
        if (end > begin && end[-1] == '\r')
            --end;
        if (const void *z = std::memchr(begin, kCtrlZ, size_t(end - begin)))
            end = static_cast<const char *>(z);
        const char *cr = static_cast<const char *>(std::memchr(begin, '\r', size_t(end - begin)));
        if (!cr)
            return std::string_view(begin, size_t(end - begin));
        m_scratch.assign(begin, cr);
        for (const char *p = cr + 1; p < end; ++p)
            if (*p != '\r')
                m_scratch.push_back(*p);
        return m_scratch;
    }

    // Nothing left, or the next byte is a Ctrl-Z.
    bool atEnd() {
        if (m_pos == m_end && !m_eof)
            fill();
        return m_pos == m_end || m_buf[m_pos] == kCtrlZ;
    }

private:
    // Keeps the unread bytes, moved to the front, and reads a block behind them; the buffer
    // doubles only while one line fills it.
    void fill() {
        const size_t kept = m_end - m_pos;
        std::memmove(m_buf, m_buf + m_pos, kept);
        m_pos = 0;
        m_end = kept;
        if (m_cap - m_end < kBlock / 2) {
            m_cap *= 2;
            m_buf = static_cast<char *>(std::realloc(m_buf, m_cap));
            if (!m_buf)
                fail("out of memory", m_path);
        }
        ssize_t got;
        do
            got = ::read(m_fd, m_buf + m_end, m_cap - m_end);
        while (got < 0 && errno == EINTR);
        if (got < 0)
            fail(std::strerror(errno), m_path);
        if (got == 0)
            m_eof = true;
        m_end += size_t(got);
    }

    int m_fd;
    const char *m_path;
    char *m_buf;
    size_t m_cap;
    size_t m_pos = 0;
    size_t m_end = 0;
    bool m_eof = false;
    std::string m_scratch;
};

struct Entry {
    char *name;
    size_t nameSize;
    char *data; // the text, then count end offsets
    size_t textSize;
    size_t count;
};

// The open record: its text and line ends, in buffers used again for every record.
struct Record {
    std::string text;
    std::vector<size_t> ends;
    bool open = false;

    // The line text[start..] holds "key:value" with blanks: makes it key=value in place. Returns
    // the key's size, or -1 when the line has no ":".
    long endLine(size_t start) {
        char *const line = text.data() + start;
        char *const lineEnd = text.data() + text.size();
        char *colon = static_cast<char *>(std::memchr(line, ':', size_t(lineEnd - line)));
        if (!colon)
            return -1;
        const std::string_view key = trim(line, colon);
        const std::string_view value = trim(colon + 1, lineEnd);
        std::memmove(line, key.data(), key.size());
        line[key.size()] = '=';
        std::memmove(line + key.size() + 1, value.data(), value.size());
        text.resize(start + key.size() + 1 + value.size());
        ends.push_back(text.size());
        return long(key.size());
    }

    // The record at its exact size, in one allocation; afterwards none is open.
    Entry take(std::string_view name) {
        const size_t width = text.size() <= 0xffffu ? 2 : text.size() <= 0xffffffffu ? 4 : 8;
        Entry entry{static_cast<char *>(std::malloc(name.size() + 1)), name.size(),
                    static_cast<char *>(std::malloc(text.size() + width * ends.size() + 1)),
                    text.size(), ends.size()};
        if (!entry.name || !entry.data)
            fail("out of memory", "records");
        std::memcpy(entry.name, name.data(), name.size());
        std::memcpy(entry.data, text.data(), text.size());
        char *out = entry.data + text.size();
        for (const size_t end : ends) {
            if (width == 2) {
                const uint16_t v = uint16_t(end);
                std::memcpy(out, &v, 2);
            } else if (width == 4) {
                const uint32_t v = uint32_t(end);
                std::memcpy(out, &v, 4);
            } else {
                const uint64_t v = end;
                std::memcpy(out, &v, 8);
            }
            out += width;
        }
        text.clear();
        ends.clear();
        open = false;
        return entry;
    }
};

size_t endOf(const Entry &entry, size_t index) {
    const size_t width = entry.textSize <= 0xffffu ? 2 : entry.textSize <= 0xffffffffu ? 4 : 8;
    const char *at = entry.data + entry.textSize + index * width;
    if (width == 2) {
        uint16_t v;
        std::memcpy(&v, at, 2);
        return v;
    }
    if (width == 4) {
        uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    uint64_t v;
    std::memcpy(&v, at, 8);
    return size_t(v);
}

} // namespace

int main(int argc, char *argv[]) {
    const char *path = nullptr;
    bool print = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--print") == 0)
            print = true;
        else
            path = argv[i];
    }
    if (!path) {
        std::fputs("usage: carefulreader FILE [--print]\n", stderr);
        return 2;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(std::strerror(errno), path);

    // Kept to the end of the process, never freed: the catalogue lives as long as the program.
    auto &entries = *new std::vector<Entry>;
    auto &messages = *new std::vector<std::string>;
    Input input(fd, path);
    Record record;
    std::string name;
    long long lineNo = 0;
    static constexpr std::string_view kName("NAZEV");

    for (;;) {
        std::string_view line = input.next();
        ++lineNo;
        bool empty = line.empty();
        if (!empty) {
            const size_t start = record.text.size();
            // A physical line ending in "\" goes on with the next one, without its "\".
            while (!line.empty() && line.back() == '\\') {
                record.text.append(line.data(), line.size() - 1);
                line = input.next();
                ++lineNo;
            }
            record.text.append(line);
            empty = record.text.size() == start;
            if (!empty) {
                const long keySize = record.endLine(start);
                if (keySize < 0) {
                    messages.push_back("PARSER: Line " + std::to_string(lineNo) + ": No \":\", \"" +
                                       record.text.substr(start) + "\" found...");
                    break;
                }
                record.open = true;
                if (size_t(keySize) == kName.size() &&
                    std::memcmp(record.text.data() + start, kName.data(), kName.size()) == 0)
                    name.assign(record.text, start + size_t(keySize) + 1);
            }
        }
        const bool end = input.atEnd();
        if ((empty || end) && record.open) {
            if (name.empty()) {
                messages.push_back("PARSER: Line " + std::to_string(lineNo) + ": Blok nema NAZEV");
                name = "[UNNAMED]";
            }
            entries.push_back(record.take(name));
            name.clear();
        }
        if (end)
            break;
    }
    ::close(fd);

    if (!print) {
        std::printf("%zu %zu\n", entries.size(), messages.size());
        return 0;
    }
    for (const Entry &entry : entries) {
        std::fwrite(entry.name, 1, entry.nameSize, stdout);
        std::fputc('\n', stdout);
        size_t from = 0;
        for (size_t i = 0; i < entry.count; ++i) {
            const size_t to = endOf(entry, i);
            std::fwrite(entry.data + from, 1, to - from, stdout);
            std::fputc('\n', stdout);
            from = to;
        }
        std::fputc('\n', stdout);
    }
    for (const std::string &message : messages)
        std::printf("%s\n", message.c_str());
    return std::fflush(stdout) == 0 ? 0 : 2;
}
