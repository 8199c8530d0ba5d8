#include "catalogueimport.h"

#include "codepage.h"
#include "itemlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace CatalogueImport {

namespace {

constexpr QLatin1StringView kDecoding("windows-1250");
constexpr char kCtrlZ = 26;

QString itemError(qsizetype item, const QString &what) {
    return QStringLiteral("item %1: %2").arg(item + 1).arg(what);
}

// text for a message: quoted, with its control characters spelled out, so that a key holding a
// line break cannot break the message's own line.
QString shown(QStringView text) {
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

// What in bytes the reader would not give back: a line break ends the line (and may start a new
// one, or a new item), a Ctrl-Z ends the line's text and, after a line, the whole input.
QString breakIn(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (c == '\r' || c == '\n')
            return QStringLiteral("a line break");
        if (c == kCtrlZ)
            return QStringLiteral("a Ctrl-Z");
    }
    return {};
}

// Why the line key=value would not read back as itself once written, or an empty string. The
// writer keeps a final "\" of the value (it doubles it and ends the line with an empty one) and
// splits long lines where it likes, so neither needs a check here.
QString lineError(const QString &keyText, const QByteArray &key, const QByteArray &value) {
    const QString which = QStringLiteral("the key ") + shown(keyText);
    if (const QString what = breakIn(key); !what.isEmpty())
        return which + QStringLiteral(" holds ") + what;
    if (key.contains(':'))
        return which + QStringLiteral(" holds \":\"");
    if (key.contains('='))
        return which + QStringLiteral(" holds \"=\"");
    if (const QString what = breakIn(value); !what.isEmpty())
        return QStringLiteral("the value of ") + shown(keyText) + QStringLiteral(" holds ") + what;
    return {};
}

} // namespace

QString readJson(QByteArrayView json, ItemList &items) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("not JSON at byte %1: %2")
            .arg(parseError.offset)
            .arg(parseError.errorString());
    const QJsonObject root = document.object();
    const QJsonValue decoding = root.value(QLatin1StringView("decoding"));
    if (!document.isObject() || !root.value(QLatin1StringView("items")).isArray() ||
        (!decoding.isUndefined() &&
         decoding.toString().compare(kDecoding, Qt::CaseInsensitive) != 0))
        return QStringLiteral("not an export of a catalogue: an object with \"items\" and the "
                              "decoding \"%1\" was expected")
            .arg(kDecoding);

    const QJsonArray list = root.value(QLatin1StringView("items")).toArray();
    ItemRecord::Builder record;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.at(i).isArray())
            return itemError(i, QStringLiteral("not an array of lines"));
        const QJsonArray lines = list.at(i).toArray();
        // An item without lines is written as a lone empty line, which reads back as nothing.
        if (lines.isEmpty())
            return itemError(i, QStringLiteral("has no lines; it would not read back"));
        QByteArray name = QByteArrayLiteral("[UNNAMED]");
        for (qsizetype l = 0; l < lines.size(); ++l) {
            const QJsonArray pair = lines.at(l).toArray();
            if (!lines.at(l).isArray() || pair.size() != 2 || !pair.at(0).isString() ||
                !pair.at(1).isString()) {
                // A line without a value would be written without ":", where reading stops.
                if (pair.size() == 1 && pair.at(0).isString())
                    return itemError(i, QStringLiteral("line %1 %2 has no value; it would not "
                                                       "read back")
                                            .arg(l + 1)
                                            .arg(shown(pair.at(0).toString())));
                return itemError(i, QStringLiteral("line %1 is not [key, value]").arg(l + 1));
            }
            const QString keyText = pair.at(0).toString();
            const std::optional<QByteArray> key = CodePage::fromUnicode(keyText);
            const std::optional<QByteArray> value = CodePage::fromUnicode(pair.at(1).toString());
            if (!key || !value)
                return itemError(i, QStringLiteral("line %1 has a character that %2 cannot hold")
                                        .arg(l + 1)
                                        .arg(kDecoding));
            if (const QString wrong = lineError(keyText, *key, *value); !wrong.isEmpty())
                return itemError(
                    i, QStringLiteral("line %1: %2; it would not read back").arg(l + 1).arg(wrong));
            if (*key == QByteArrayView("NAZEV"))
                name = *value;
            record.appendKeyValue(*key, *value);
        }
        items.append(std::move(name), record.take());
    }
    return {};
}

} // namespace CatalogueImport
