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
    return "";
}

// Whether problems of kind name a key.
bool hasKey(Problem::Kind kind) {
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
    : m_items(items) {
    m_problems = ItemChecker().checkCatalogue(items, readerFaults, true, m_itemOf);
    for (const Problem &problem : std::as_const(m_problems))
        m_errors += problem.severity == Problem::Severity::Error;
}

QList<QByteArray> ProblemsOutput::warningLines(qsizetype item) {
    QList<QByteArray> lines;
    while (m_next < m_problems.size() && m_itemOf[m_next] < item)
        ++m_next;
    for (; m_next < m_problems.size() && m_itemOf[m_next] == item; ++m_next) {
        const Problem &problem = m_problems[m_next];
        if (problem.severity == Problem::Severity::Warning)
            lines.append("  Warning: " + problem.message);
        else if (problem.severity == Problem::Severity::Information)
            lines.append("  Note: " + problem.message);
    }
    return lines;
}

QList<QByteArray> ProblemsOutput::catalogueLines() const {
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < m_problems.size() && m_itemOf[i] < 0; ++i) {
        const Problem &problem = m_problems[i];
        if (problem.kind == Problem::Kind::UnknownKey ||
            problem.kind == Problem::Kind::TimestampFormat)
            lines.append("Note: " + problem.message);
    }
    return lines;
}

QList<QByteArray> ProblemsOutput::jsonLines(const QString &file) const {
    QList<QByteArray> lines;
    lines.reserve(m_problems.size());
    for (qsizetype i = 0; i < m_problems.size(); ++i) {
        const Problem &problem = m_problems[i];
        // A reader's problem may name the entry it made.
        const qsizetype item = m_itemOf[i] >= 0                                      ? m_itemOf[i]
                               : problem.item >= 0 && problem.item < m_items.count() ? problem.item
                                                                                     : -1;
        QByteArray line = "{\"file\":\"";
        appendJsonText(line, file);
        line.append("\",\"item\":");
        line.append(item < 0 ? QByteArray("null") : QByteArray::number(item));
        line.append(",\"name\":");
        if (item < 0) {
            line.append("null");
        } else {
            line.append('"');
            CodePage::appendJsonString(line, m_items.name(item));
            line.append('"');
        }
        line.append(",\"kind\":\"").append(kindName(problem.kind)).append("\",\"key\":");
        if (hasKey(problem.kind)) {
            line.append('"');
            CodePage::appendJsonString(line, problem.key);
            line.append('"');
        } else {
            line.append("null");
        }
        line.append(",\"line\":");
        line.append(problem.line > 0 ? QByteArray::number(problem.line) : QByteArray("null"));
        line.append(",\"row\":");
        line.append(problem.row >= 0 ? QByteArray::number(problem.row) : QByteArray("null"));
        line.append(",\"severity\":\"").append(severityName(problem.severity));
        line.append("\",\"message\":\"");
        CodePage::appendJsonString(line, problem.message);
        line.append("\"}");
        lines.append(std::move(line));
    }
    return lines;
}

} // namespace Cli
