#include "commands.h"

#include "bufferedoutput.h"
#include "cataloguereader.h"
#include "clifailure.h"
#include "codepage.h"
#include "itemlist.h"
#include "languagefile.h"
#include "messagelog.h"
#include "problemsoutput.h"
#include "validation.h"
#include "valuesources.h"

#include <QFile>

#include <array>
#include <optional>
#include <unistd.h>

namespace Cli {

namespace {

// Code page bytes to UTF-8 for a terminal, without a QString in between: printable ASCII runs are
// copied as they are, every other byte through a table of its UTF-8 form. Control characters
// (C0, DEL and the C1 controls that the code page keeps) are written as "\xHH" of their byte, so
// that a value can never drive the terminal.
class TerminalText {
public:
    TerminalText() {
        for (int b = 0; b < 0x100; ++b) {
            const char16_t ch = CodePage::toUnicode(static_cast<unsigned char>(b));
            Form &form = m_forms[size_t(b)];
            if (ch < 0x20 || (ch >= 0x7f && ch < 0xa0)) {
                static const char digits[] = "0123456789abcdef";
                form = Form{{'\\', 'x', digits[b >> 4], digits[b & 15]}, 4};
            } else if (ch < 0x80) {
                form = Form{{char(ch)}, 1};
            } else if (ch < 0x800) {
                form = Form{{char(0xC0 | (ch >> 6)), char(0x80 | (ch & 0x3F))}, 2};
            } else {
                form = Form{{char(0xE0 | (ch >> 12)), char(0x80 | ((ch >> 6) & 0x3F)),
                             char(0x80 | (ch & 0x3F))},
                            3};
            }
        }
    }

    void append(BufferedOutput &out, QByteArrayView text) const {
        const char *p = text.data();
        const char *end = p + text.size();
        while (p < end) {
            const char *run = p;
            while (p < end && static_cast<unsigned char>(*p) - 0x20u < 0x5fu)
                ++p;
            out.append(QByteArrayView(run, p - run));
            if (p < end) {
                const Form &form = m_forms[static_cast<unsigned char>(*p++)];
                out.append(QByteArrayView(form.bytes, form.size));
            }
        }
    }

private:
    struct Form {
        char bytes[4] = {};
        qsizetype size = 0;
    };
    std::array<Form, 256> m_forms;
};

const TerminalText &terminalText() {
    static const TerminalText table;
    return table;
}

// Lines for a terminal on stdout, gathered and written in large pieces. A write that the system
// refuses throws AppError.
class Output {
public:
    Output()
        : m_out(STDOUT_FILENO) {}

    // text (code page bytes) as one line.
    void line(QByteArrayView prefix, QByteArrayView text) {
        m_out.append(prefix);
        terminalText().append(m_out, text);
        m_out.append('\n');
    }
    void line(QByteArrayView text) { line({}, text); }
    // bytes as given (a file name), only the control characters escaped.
    void rawLine(QByteArrayView prefix, QByteArrayView bytes) {
        m_out.append(prefix);
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x20 || b == 0x7f)
                terminalText().append(m_out, QByteArrayView(&c, 1));
            else
                m_out.append(c);
        }
        m_out.append('\n');
    }

    void flush() { m_out.flush(); }

private:
    BufferedOutput m_out;
};

// An item's validation lines, straight to the output as they are found.
class ItemLines : public ValidationLines {
public:
    explicit ItemLines(Output &out)
        : m_out(out) {}
    void line(QByteArrayView text) override { m_out.line(text); }

private:
    Output &m_out;
};

// Prints the reader's messages, then each item's headline and validation lines (with
// --warnings its warnings after them), or with --json every problem as JSON. Returns the file's
// exit status.
int checkFile(const QByteArray &arg, const Arguments &args, Output &out) {
    ItemList &items = catalogueUntilExit();
    MessageLog log;
    const ReadOutcome outcome = readInput(arg, items, log);
    if (args.json) {
        const ProblemsOutput problems(items, log.faults());
        const bool errors = problems.writeJson(QFile::decodeName(inputName(arg)),
                                               [&out](QByteArrayView line) { out.rawLine({}, line); });
        const int status = statusOf(outcome, log);
        return status == ExitOk && errors ? ExitReported : status;
    }
    for (const QByteArray &message : log.lines())
        out.line(message);

    std::optional<ProblemsOutput> warnings;
    if (args.warnings) {
        warnings.emplace(items, QList<Fault>());
        for (const QByteArray &line : warnings->catalogueLines())
            out.line(line);
    }
    bool passed = true;
    ItemLines itemLines(out);
    for (qsizetype i = 0; i < items.count(); ++i) {
        out.line("== ", items.name(i));
        passed = ValidateGrid(items.record(i), itemLines) && passed;
        if (warnings) {
            for (const QByteArray &line : warnings->warningLines(i))
                out.line(line);
        }
    }
    const int status = statusOf(outcome, log);
    return status == ExitOk && !passed ? ExitReported : status;
}

} // namespace

int check(const Arguments &args) {
    if (args.files.isEmpty()) {
        printError("usage: vandrel-cli check FILE...");
        return ExitFailure;
    }
    // A file that cannot be read ends the command, as it ends a Load in the editor; what was
    // printed for the files before it stays.
    int status = ExitOk;
    writingOut([&] {
        Output out;
        for (const QByteArray &arg : args.files) {
            if (args.files.size() > 1 && !args.json) {
                out.rawLine("## ", inputName(arg));
                out.flush();
            }
            try {
                status = std::max(status, checkFile(arg, args, out));
            } catch (const CliFailure &) {
                out.flush();
                throw;
            }
        }
        out.flush();
    });
    return status;
}

int types(const Arguments &args) {
    if (!args.files.isEmpty()) {
        printError("usage: vandrel-cli types");
        return ExitFailure;
    }
    const QList<QByteArray> types = TypePickList(OpenLanguageFile());
    writingOut([&] {
        Output out;
        for (const QByteArray &type : types)
            out.line(type);
        out.flush();
    });
    return ExitOk;
}

} // namespace Cli
