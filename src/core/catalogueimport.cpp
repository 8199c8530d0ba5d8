/*
 * Rebuilds catalogue items from the exported JSON. The document must be an object with an "items"
 * array and, if it says so, the decoding below. Each line's key and value are turned into code
 * page bytes and checked with ReadsBack, so that writing the catalogue gives the same bytes again.
 * Each finished record is appended under the name ReadsBack::nameOf gives it. The first problem
 * found ends the read and is returned as text; items appended before it stay.
 */
#include "catalogueimport.h"

#include "codepage.h"
#include "itemlist.h"
#include "readsback.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace CatalogueImport {

namespace {

// The only decoding accepted, compared ignoring case; a document without "decoding" is taken as
// using it.
constexpr QLatin1StringView kDecoding("windows-1250");

// Item numbers in messages count from 1.
QString itemError(qsizetype item, const QString &what) {
    return QStringLiteral("item %1: %2").arg(item + 1).arg(what);
}

} // namespace

QString readJson(QByteArrayView json, ItemList &items) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("not JSON at byte %1: %2")
            .arg(parseError.offset)
            .arg(parseError.errorString());
    // Taken before the object check: a document that is not an object gives an empty object here,
    // which the check then refuses.
    const QJsonObject root = document.object();
    const QJsonValue decoding = root.value(QLatin1StringView("decoding"));
    if (!document.isObject() || !root.value(QLatin1StringView("items")).isArray() ||
        (!decoding.isUndefined() &&
         decoding.toString().compare(kDecoding, Qt::CaseInsensitive) != 0))
        return QStringLiteral("not an export of a catalogue: an object with \"items\" and the "
                              "decoding \"%1\" was expected")
            .arg(kDecoding);

    const QJsonArray list = root.value(QLatin1StringView("items")).toArray();
    // One builder serves all items; take() hands each finished item's lines to its record.
    ItemRecord::Builder record;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.at(i).isArray())
            return itemError(i, QStringLiteral("not an array of lines"));
        const QJsonArray lines = list.at(i).toArray();
        // An item without lines is written as a lone empty line, which reads back as nothing.
        if (lines.isEmpty())
            return itemError(i, QStringLiteral("has no lines; it would not read back"));
        for (qsizetype l = 0; l < lines.size(); ++l) {
            // Read before the shape check: a line that is not an array gives an empty pair, which
            // then fails the size test.
            const QJsonArray pair = lines.at(l).toArray();
            if (!lines.at(l).isArray() || pair.size() != 2 || !pair.at(0).isString() ||
                !pair.at(1).isString()) {
                // A line without a value would be written without ":", where reading stops.
                if (pair.size() == 1 && pair.at(0).isString())
                    return itemError(i, QStringLiteral("line %1 %2 has no value; it would not "
                                                       "read back")
                                            .arg(l + 1)
                                            .arg(ReadsBack::quoted(pair.at(0).toString())));
                return itemError(i, QStringLiteral("line %1 is not [key, value]").arg(l + 1));
            }
            // Empty when a character has no byte in the code page.
            const std::optional<QByteArray> key = CodePage::fromUnicode(pair.at(0).toString());
            const std::optional<QByteArray> value = CodePage::fromUnicode(pair.at(1).toString());
            if (!key || !value)
                return itemError(i, QStringLiteral("line %1 has a character that %2 cannot hold")
                                        .arg(l + 1)
                                        .arg(kDecoding));
            if (const QString wrong = ReadsBack::lineProblem(*key, *value); !wrong.isEmpty())
                return itemError(
                    i, QStringLiteral("line %1: %2; it would not read back").arg(l + 1).arg(wrong));
            record.appendKeyValue(*key, *value);
        }
        ItemRecord made = record.take();
        // Named as the reader would name it, so that a written and reread catalogue gets the same
        // names.
        QByteArray name = ReadsBack::nameOf(made);
        items.append(std::move(name), std::move(made));
    }
    return {};
}

} // namespace CatalogueImport
