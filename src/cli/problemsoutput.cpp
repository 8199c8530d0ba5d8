/*
 * Turns the checker's findings on a catalogue into output for the check command. It gives indented
 * warning and note lines per item, note lines for the whole catalogue, and one JSON object per
 * problem. The constructor computes the catalogue-wide tally once and converts the reader's faults
 * into problems. Each later call reuses that tally when asking the checker about an item.
 * writeJson hands every finished line to a callback instead of collecting them.
 */
#include "problemsoutput.h"

#include "codepage.h"
#include "itemchecker.h"
#include "itemlist.h"

namespace Cli {

namespace {

// text (UTF-16) as the body of a JSON string, in UTF-8.
void appendJsonText(QByteArray &out, const QString &text) {
    for (const char c : text.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.append('\\').append(c);
        } else if (b < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out.append("\\u00").append(kHex[b >> 4]).append(kHex[b & 15]);
        } else {
            out.append(c);
        }
    }
}

const char *severityName(Problem::Severity severity) {
    switch (severity) {
    case Problem::Severity::Error:
        return "error";
    case Problem::Severity::Warning:
        return "warning";
    case Problem::Severity::Information:
        return "information";
    }
    // Reached only for a value outside the enum's named cases.
    return "";
}

// Whether problems of kind name a key.
bool hasKey(Problem::Kind kind) {
    // For these kinds the JSON "key" is null; every other kind writes problem.key.
    switch (kind) {
    case Problem::Kind::Unspecified:
    case Problem::Kind::NoColon:
    case Problem::Kind::NoName:
    case Problem::Kind::NoRows:
    case Problem::Kind::TimestampFormat:
        return false;
    default:
        return true;
    }
}

} // namespace

const char *ProblemsOutput::kindName(Problem::Kind kind) {
    using Kind = Problem::Kind;
    // Fixed names for the JSON "kind". A value outside the enum also gives "other", as Unspecified
    // does.
    switch (kind) {
    case Kind::Unspecified:
        return "other";
    case Kind::NoColon:
        return "no-colon";
    case Kind::NoName:
        return "no-name";
    case Kind::NoRows:
        return "no-rows";
    case Kind::MissingKey:
        return "missing-key";
    case Kind::DuplicateKey:
        return "duplicate-key";
    case Kind::EmptyValue:
        return "empty-value";
    case Kind::BadArea:
        return "bad-area";
    case Kind::BadIcon:
        return "bad-icon";
    case Kind::BadUrl:
        return "bad-url";
    case Kind::BadHost:
        return "bad-host";
    case Kind::AreaOutOfRange:
        return "area-out-of-range";
    case Kind::BadTimestamp:
        return "bad-timestamp";
    case Kind::Mojibake:
        return "mojibake";
    case Kind::DuplicateName:
        return "duplicate-name";
    case Kind::DuplicateId:
        return "duplicate-id";
    case Kind::UnknownKey:
        return "unknown-key";
    case Kind::TimestampFormat:
        return "timestamp-format";
    }
    return "other";
}

ProblemsOutput::ProblemsOutput(const ItemList &items, const QList<Fault> &readerFaults)
    : m_items(items)
    , m_tally(m_checker.tallyOf(items)) {
    for (const Fault &fault : readerFaults)
        m_readerProblems.append(ItemChecker::readerProblem(fault));
}

QList<QByteArray> ProblemsOutput::warningLines(qsizetype item) const {
    QList<Problem> problems;
    m_checker.itemProblems(m_items.record(item), m_tally, false, problems);
    QList<QByteArray> lines;
    for (const Problem &problem : std::as_const(problems)) {
        // Errors from the checker are dropped here; only warnings and information become lines,
        // indented two spaces.
        if (problem.severity == Problem::Severity::Warning)
            lines.append("  Warning: " + problem.message);
        else if (problem.severity == Problem::Severity::Information)
            lines.append("  Note: " + problem.message);
    }
    return lines;
}

QList<QByteArray> ProblemsOutput::catalogueLines() const {
    QList<QByteArray> lines;
    for (const Problem &problem : m_tally.notes())
        lines.append("Note: " + problem.message);
    return lines;
}

bool ProblemsOutput::writeJson(const QString &file,
                               const std::function<void(QByteArrayView)> &line) const {
    // The part of each object that names the file is built once and copied at the start of every
    // line.
    QByteArray head = "{\"file\":\"";
    appendJsonText(head, file);
    head.append("\",\"item\":");
    // One buffer for every line.
    QByteArray text;
    bool errors = false;
    // times: how many alike lines the problem stands for (a row's duplicate keys), worded once.
    const auto write = [&](const Problem &problem, qsizetype item, qint64 times = 1) {
        // Once an error has been seen, this stays true for the rest of the call.
        errors = errors || problem.severity == Problem::Severity::Error;
        // text is truncated rather than rebuilt, so its capacity is reused from line to line.
        text.truncate(0);
        text.append(head);
        // An item below zero writes null for both "item" and "name".
        text.append(item < 0 ? QByteArray("null") : QByteArray::number(item));
        text.append(",\"name\":");
        if (item < 0) {
            text.append("null");
        } else {
            text.append('"');
            CodePage::appendJsonString(text, m_items.name(item));
            text.append('"');
        }
        text.append(",\"kind\":\"").append(kindName(problem.kind)).append("\",\"key\":");
        if (hasKey(problem.kind)) {
            text.append('"');
            CodePage::appendJsonString(text, problem.key);
            text.append('"');
        } else {
            text.append("null");
        }
        text.append(",\"line\":");
        text.append(problem.line > 0 ? QByteArray::number(problem.line) : QByteArray("null"));
        text.append(",\"row\":");
        text.append(problem.row >= 0 ? QByteArray::number(problem.row) : QByteArray("null"));
        text.append(",\"severity\":\"").append(severityName(problem.severity));
        text.append("\",\"message\":\"");
        CodePage::appendJsonString(text, problem.message);
        text.append("\"}");
        // The same finished line is passed on times times; a problem with repeats 3 gives three
        // identical lines.
        for (; times > 0; --times)
            line(text);
    };
    for (const Problem &problem : m_readerProblems) {
        // A reader's problem may name the entry it made.
        write(problem, problem.item >= 0 && problem.item < m_items.count() ? problem.item : -1);
    }
    for (const Problem &problem : m_tally.notes())
        write(problem, -1);
    QList<Problem> problems;
    for (qsizetype i = 0; i < m_items.count(); ++i) {
        problems.clear();
        m_checker.itemProblems(m_items.record(i), m_tally, true, problems);
        // A duplicate key stands for one line per pair; they are written as they are worded,
        // and never held.
        for (const Problem &problem : std::as_const(problems))
            write(problem, i, ItemChecker::repeats(problem));
    }
    // True when any problem written was an error, whether it came from the reader, the whole
    // catalogue or an item; warnings alone leave it false.
    return errors;
}

} // namespace Cli
