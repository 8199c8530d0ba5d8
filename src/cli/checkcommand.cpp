#include "commands.h"

#include "cataloguereader.h"
#include "codepage.h"
#include "itemlist.h"
#include "languagefile.h"
#include "messagelog.h"
#include "validation.h"
#include "valuesources.h"

#include <array>

namespace Cli {

namespace {

// Code page bytes to UTF-8 without a QString in between: ASCII runs are copied as they are, every
// other byte through a table of its UTF-8 form.
class Utf8Table {
public:
    Utf8Table() {
        for (int b = 0x80; b < 0x100; ++b) {
            const char16_t ch = CodePage::toUnicode(static_cast<unsigned char>(b));
            Form &form = m_high[size_t(b - 0x80)];
            if (ch < 0x800) {
                form.bytes[0] = char(0xC0 | (ch >> 6));
                form.bytes[1] = char(0x80 | (ch & 0x3F));
                form.size = 2;
            } else {
                form.bytes[0] = char(0xE0 | (ch >> 12));
                form.bytes[1] = char(0x80 | ((ch >> 6) & 0x3F));
                form.bytes[2] = char(0x80 | (ch & 0x3F));
                form.size = 3;
            }
        }
    }

    void append(QByteArray &out, QByteArrayView text) const {
        const char *p = text.data();
        const char *end = p + text.size();
        while (p < end) {
            const char *run = p;
            while (p < end && static_cast<unsigned char>(*p) < 0x80)
                ++p;
            out.append(run, p - run);
            for (; p < end && static_cast<unsigned char>(*p) >= 0x80; ++p) {
                const Form &form = m_high[static_cast<unsigned char>(*p) - 0x80];
                out.append(form.bytes, form.size);
            }
        }
    }

private:
    struct Form {
        char bytes[3] = {};
        qsizetype size = 0;
    };
    std::array<Form, 128> m_high;
};

const Utf8Table &utf8() {
    static const Utf8Table table;
    return table;
}

// Output gathered in one buffer and written in large pieces.
class Output {
public:
    Output() { m_buffer.reserve(kFlushAt + 4096); }
    ~Output() { flush(); }

    // text (code page bytes) as one UTF-8 line.
    void line(QByteArrayView prefix, QByteArrayView text) {
        m_buffer.append(prefix);
        utf8().append(m_buffer, text);
        m_buffer.append('\n');
        if (m_buffer.size() >= kFlushAt)
            flush();
    }
    void line(QByteArrayView text) { line({}, text); }
    // A line already in UTF-8.
    void utf8Line(QByteArrayView prefix, QByteArrayView text) {
        m_buffer.append(prefix).append(text).append('\n');
    }

    void flush() {
        writeOut(m_buffer);
        m_buffer.resize(0);
    }

private:
    static constexpr qsizetype kFlushAt = 1 << 20;
    QByteArray m_buffer;
};

// Prints the reader's messages, then each item's headline and validation lines. Returns whether
// nothing was reported and every item passed.
bool checkFile(const QString &path, Output &out) {
    ItemList items;
    MessageLog log;
    ReadCatalogue(path, items, log);
    bool clean = log.count() == 0;
    for (const QByteArray &message : log.lines())
        out.line(message);

    MessageLog itemLog;
    for (qsizetype i = 0; i < items.count(); ++i) {
        out.line("== ", items.name(i));
        itemLog.clear();
        clean = ValidateGrid(items.record(i), itemLog) && clean;
        for (const QByteArray &message : itemLog.lines())
            out.line(message);
    }
    return clean;
}

} // namespace

int check(const QStringList &files) {
    if (files.isEmpty()) {
        printError(QStringLiteral("usage: vandrel-cli check FILE..."));
        return ExitFailure;
    }
    // A file that cannot be read ends the command, as it ends a Load in the editor; what was
    // printed for the files before it stays.
    Output out;
    bool clean = true;
    for (const QString &path : files) {
        if (files.size() > 1)
            out.utf8Line("## ", path.toUtf8());
        clean = checkFile(path, out) && clean;
    }
    return clean ? ExitOk : ExitReported;
}

int types(const QStringList &args) {
    if (!args.isEmpty()) {
        printError(QStringLiteral("usage: vandrel-cli types"));
        return ExitFailure;
    }
    Output out;
    for (const QByteArray &type : TypePickList(OpenLanguageFile()))
        out.line(type);
    return ExitOk;
}

} // namespace Cli
