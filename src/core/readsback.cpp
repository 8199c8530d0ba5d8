#include "readsback.h"

#include "blanks.h"
#include "catalogueterms.h"
#include "codepage.h"
#include "itemrecord.h"

namespace ReadsBack {

namespace {

constexpr char kCtrlZ = 26;
constexpr QByteArrayView kUnnamed("[UNNAMED]");

// What of bytes the reader would not give back, in words, or an empty string: a line break ends
// the line (and may start another, or another item), a Ctrl-Z ends the line's text and, after a
// line, the whole input.
QString breakIn(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (c == '\r' || c == '\n')
            return QStringLiteral(" holds a line break");
        if (c == kCtrlZ)
            return QStringLiteral(" holds a Ctrl-Z");
    }
    return {};
}

// Blanks at either end, which the reader trims.
QString blankAtEnd(QByteArrayView bytes) {
    if (!bytes.isEmpty() && isBlank(bytes.front()))
        return QStringLiteral(" begins with a blank");
    if (!bytes.isEmpty() && isBlank(bytes.back()))
        return QStringLiteral(" ends with a blank");
    return {};
}

} // namespace

QString quoted(QStringView text) {
    QString out = QStringLiteral("\"");
    for (const QChar ch : text) {
        if (ch == u'\r')
            out += QLatin1StringView("\\r");
        else if (ch == u'\n')
            out += QLatin1StringView("\\n");
        else if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out + u'"';
}

QString quoted(QByteArrayView bytes) {
    return quoted(CodePage::toUnicode(bytes));
}

QString keyProblem(QByteArrayView key, QStringView noun) {
    // A ":" or "=" moves the split of the line, at the reader's ":" or the record's "=".
    QString wrong = breakIn(key);
    if (wrong.isEmpty() && key.contains(':'))
        wrong = QStringLiteral(" holds \":\"");
    else if (wrong.isEmpty() && key.contains('='))
        wrong = QStringLiteral(" holds \"=\"");
    else if (wrong.isEmpty())
        wrong = blankAtEnd(key);
    return wrong.isEmpty() ? wrong : noun.toString() + u' ' + quoted(key) + wrong;
}

QString valueProblem(QByteArrayView key, QByteArrayView value) {
    QString wrong = breakIn(value);
    if (wrong.isEmpty())
        wrong = blankAtEnd(value);
    return wrong.isEmpty() ? wrong : QStringLiteral("the value of ") + quoted(key) + wrong;
}

QString lineProblem(QByteArrayView key, QByteArrayView value) {
    QString wrong = keyProblem(key);
    return wrong.isEmpty() ? valueProblem(key, value) : wrong;
}

QString lineProblem(QByteArrayView line) {
    if (!line.contains('='))
        return quoted(line) + QStringLiteral(" has no \"=\"");
    return lineProblem(ItemRecord::keyOf(line), ItemRecord::valueOf(line));
}

QString recordProblem(const ItemRecord &record) {
    // An item without lines is written as a lone empty line, which reads back as nothing.
    if (record.isEmpty())
        return QStringLiteral("has no lines");
    for (qsizetype i = 0; i < record.count(); ++i) {
        if (const QString wrong = lineProblem(record.lineView(i)); !wrong.isEmpty())
            return QStringLiteral("line %1: ").arg(i + 1) + wrong;
    }
    return {};
}

QByteArray nameOf(const ItemRecord &record) {
    for (qsizetype i = record.count() - 1; i >= 0; --i) {
        const QByteArrayView line = record.lineView(i);
        if (ItemRecord::keyOf(line) == CatalogueTerms::NameKey && line.contains('=')) {
            const QByteArrayView value = ItemRecord::valueOf(line);
            return (value.isEmpty() ? kUnnamed : value).toByteArray();
        }
    }
    return kUnnamed.toByteArray();
}

QString entryProblem(QByteArrayView name, const ItemRecord &record) {
    if (QString wrong = recordProblem(record); !wrong.isEmpty())
        return wrong;
    if (const QByteArray read = nameOf(record); name != read)
        return QStringLiteral("the name ") + quoted(name) + QStringLiteral(" reads back as ") +
               quoted(read);
    return {};
}

} // namespace ReadsBack
