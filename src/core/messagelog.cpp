/*
 * Turns Fault records into the Czech and English lines of the message log, and keeps those lines
 * with an observer told around each change. appendText() is the single wording of every Kind.
 * Fault::text() gives that wording bare, while logLine() and appendLogLine() first indent the
 * validation's kinds by two spaces. MessageLog::append(Fault) words the fault once and stores the
 * record and the line side by side, and the observer's begin and end calls bracket every change of
 * the lines.
 */
#include "messagelog.h"

#include "listobserver.h"

namespace {

using Kind = Fault::Kind;

constexpr qsizetype kShownValue = 80;

// Relies on the enum's order: NoRows through BadArea are the validation's kinds, the ones the log
// indents.
bool isValidation(Kind kind) {
    return kind >= Kind::NoRows && kind <= Kind::BadArea;
}

// 63440 as "63,440".
QByteArray grouped(qint64 n) {
    // Commas go in from the right, so that positions to their left stay unchanged: 1234567 gets
    // one at 4 ("1234,567") and then one at 1 ("1,234,567"). Three digits or fewer get none.
    QByteArray digits = QByteArray::number(n < 0 ? -n : n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, ',');
    return n < 0 ? '-' + digits : digits;
}

QByteArray itemCount(qint64 n) {
    // 1 gives " (1 item)" and 63440 gives " (63,440 items)".
    return " (" + grouped(n) + (n == 1 ? " item)" : " items)");
}

// Appends value, a long one cut to kShownValue bytes and "...".
void appendShown(QByteArray &text, QByteArrayView value) {
    // A 100-byte value becomes its first 80 bytes and "...", 83 bytes in all; a value of 80 bytes
    // stays whole.
    if (value.size() > kShownValue)
        text.append(value.first(kShownValue)).append("...");
    else
        text.append(value);
}

// What a fault says, given by its parts.
struct Parts {
    Kind kind;
    QByteArrayView key;
    QByteArrayView value;
    qint64 line;
    qint64 count;
};

void appendText(QByteArray &text, const Parts &f) {
    // Kinds that return have their whole wording inside the switch; those that break, the
    // single-value warnings, end with their value, shortened, after it.
    switch (f.kind) {
    case Kind::Unspecified:
        text.append(f.value);
        return;
    case Kind::NoColon:
        text.append("PARSER: Line ").append(QByteArray::number(f.line)).append(": No \":\", \"");
        text.append(f.value).append("\" found...");
        return;
    case Kind::NoName:
        text.append("PARSER: Line ").append(QByteArray::number(f.line)).append(": Blok nema NAZEV");
        return;
    case Kind::NoRows:
        text.append("Vybec nic tam neni...");
        return;
    case Kind::MissingKey:
        text.append("Chybi parametr ").append(f.key);
        return;
    case Kind::DuplicateKey:
        text.append("Duplicitni parametr ").append(f.key);
        text.append(" - v zaznamu muze byt jen jednou");
        return;
    case Kind::EmptyValue:
        text.append("Parametr ").append(f.key).append(" je nulovy");
        return;
    case Kind::BadArea:
        text.append("Spatny format oblasti: ").append(f.value);
        return;
    case Kind::BadIcon:
        text.append("ICON is not Base64 of a PNG picture");
        return;
    case Kind::BadUrl:
        text.append(f.key).append(" is not a well-formed URL: ");
        break;
    case Kind::BadHost:
        text.append("URLIP is not an IPv4/IPv6 address or host name: ");
        break;
    case Kind::AreaOutOfRange:
        text.append("OBLAST has an octet above 255 or a prefix above 32: ");
        break;
    case Kind::BadTimestamp:
        text.append("TIMESTAMP cannot be read back in this locale: ");
        break;
    case Kind::Mojibake:
        text.append(f.key).append(" looks like UTF-8 read as Windows-1250: ");
        break;
    case Kind::DuplicateName:
    case Kind::DuplicateId:
        text.append(f.kind == Kind::DuplicateName ? "NAZEV \"" : "IDPOLOZKY \"");
        appendShown(text, f.value);
        text.append("\" is also used by another item");
        return;
    case Kind::UnknownKey:
        text.append("Key ");
        appendShown(text, f.key);
        text.append(" is not a known key").append(itemCount(f.count));
        return;
    case Kind::TimestampFormat:
        text.append("TIMESTAMP values of the form \"");
        appendShown(text, f.value);
        text.append("\" cannot be read back in this locale").append(itemCount(f.count));
        return;
    }
    appendShown(text, f.value);
}

} // namespace

QByteArray Fault::text() const {
    QByteArray out;
    out.reserve(48 + key.size() + value.size());
    appendText(out, Parts{kind, key, value, line, count});
    return out;
}

QByteArray Fault::logLine() const {
    QByteArray out;
    out.reserve(48 + key.size() + value.size());
    appendLogLine(out, kind, key, value, line, count);
    return out;
}

void Fault::appendLogLine(QByteArray &out, Kind kind, QByteArrayView key, QByteArrayView value,
                          qint64 line, qint64 count) {
    if (isValidation(kind))
        out.append("  ");
    appendText(out, Parts{kind, key, value, line, count});
}

void MessageLog::append(QByteArray line) {
    // Taken before the append, so the begin call gets the row the line will occupy, the last one
    // afterwards.
    const qsizetype row = m_lines.size();
    if (m_observer)
        m_observer->beginAppend(row);
    m_lines.append(std::move(line));
    if (m_observer)
        m_observer->endAppend();
}

void MessageLog::append(Fault fault) {
    // Worded from the fault before it goes into the list, so that the stored line and record
    // agree.
    QByteArray line = fault.logLine();
    append(std::move(fault), std::move(line));
}

void MessageLog::append(Fault fault, QByteArray line) {
    // The record goes in before the line, so it is already in faults() when the observer hears of
    // the new line.
    m_faults.append(std::move(fault));
    append(std::move(line));
}

void MessageLog::clear() {
    if (m_observer)
        m_observer->beginClear();
    // Both lists empty between one pair of calls, so the observer sees a single clear.
    m_lines.clear();
    m_faults.clear();
    if (m_observer)
        m_observer->endClear();
}
