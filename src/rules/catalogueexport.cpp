#include "catalogueexport.h"

#include "apperror.h"
#include "bufferedoutput.h"
#include "catalogueterms.h"
#include "codepage.h"
#include "itemlist.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>

namespace CatalogueExport {

namespace {

// JSON strings are escaped a slice at a time, so that a value of hundreds of MB never needs a
// second copy of itself.
constexpr qsizetype kJsonSlice = 1 << 16;

void appendCsvCell(BufferedOutput &out, QByteArrayView text) {
    const QByteArray utf8 = CodePage::toUnicode(text).toUtf8();
    const bool quoted =
        utf8.contains(',') || utf8.contains('"') || utf8.contains('\r') || utf8.contains('\n');
    if (!quoted) {
        out.append(utf8);
        return;
    }
    out.append('"');
    for (const char c : utf8) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

void appendJsonText(BufferedOutput &out, QByteArrayView text) {
    out.append('"');
    while (!text.isEmpty()) {
        const QByteArrayView slice = text.first(std::min(text.size(), kJsonSlice));
        text = text.sliced(slice.size());
        char *const room = out.reserve(CodePage::kJsonGrowth * slice.size());
        out.commit(CodePage::writeJsonString(room, slice));
    }
    out.append('"');
}

QString itemError(qsizetype item, const QString &what) {
    return QStringLiteral("item %1: %2").arg(item + 1).arg(what);
}

} // namespace

QList<QByteArray> csvColumns(const ItemList &items) {
    QList<QByteArray> columns = CatalogueTerms::knownKeyList();
    QSet<QByteArray> seen(columns.cbegin(), columns.cend());
    for (qsizetype i = 0; i < items.count(); ++i) {
        const ItemRecord &record = items.record(i);
        for (qsizetype l = 0; l < record.count(); ++l) {
            const QByteArray key = record.key(l);
            if (!seen.contains(key)) {
                seen.insert(key);
                columns.append(key);
            }
        }
    }
    return columns;
}

void writeCsv(QIODevice &device, const ItemList &items) {
    const QList<QByteArray> columns = csvColumns(items);
    QHash<QByteArray, qsizetype> columnOf;
    for (qsizetype c = 0; c < columns.size(); ++c)
        columnOf.insert(columns.at(c), c);

    BufferedOutput out(device);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c > 0)
            out.append(',');
        appendCsvCell(out, columns.at(c));
    }
    out.append("\r\n");

    QList<QByteArray> cells(columns.size());
    QList<bool> filled(columns.size());
    for (qsizetype i = 0; i < items.count(); ++i) {
        const ItemRecord &record = items.record(i);
        std::fill(filled.begin(), filled.end(), false);
        for (qsizetype l = 0; l < record.count(); ++l) {
            const QByteArrayView line = record.lineView(l);
            const qsizetype c = columnOf.value(ItemRecord::keyOf(line).toByteArray());
            if (filled[c])
                cells[c].append('\n');
            else
                cells[c].resize(0);
            cells[c].append(ItemRecord::valueOf(line));
            filled[c] = true;
        }
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (c > 0)
                out.append(',');
            if (filled[c])
                appendCsvCell(out, cells[c]);
        }
        out.append("\r\n");
    }
    out.flush();
}

void writeJson(QIODevice &device, const ItemList &items) {
    BufferedOutput out(device);
    out.append("{\"decoding\":\"");
    out.append(Decoding);
    out.append("\",\"items\":[");
    for (qsizetype i = 0; i < items.count(); ++i) {
        out.append(i == 0 ? "\n[" : ",\n[");
        const ItemRecord &record = items.record(i);
        for (qsizetype l = 0; l < record.count(); ++l) {
            const QByteArrayView line = record.lineView(l);
            out.append(l == 0 ? "[" : ",[");
            const qsizetype equals = line.indexOf('=');
            if (equals < 0) {
                appendJsonText(out, line);
            } else {
                appendJsonText(out, line.first(equals));
                out.append(',');
                appendJsonText(out, line.sliced(equals + 1));
            }
            out.append(']');
        }
        out.append(']');
    }
    out.append("\n]}\n");
    out.flush();
}

QString readJson(QByteArrayView json, ItemList &items) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("not JSON at byte %1: %2")
            .arg(parseError.offset)
            .arg(parseError.errorString());
    const QJsonObject root = document.object();
    const QJsonValue decoding = root.value(QLatin1String("decoding"));
    if (!document.isObject() || !root.value(QLatin1String("items")).isArray() ||
        (!decoding.isUndefined() &&
         decoding.toString().compare(QLatin1String(Decoding), Qt::CaseInsensitive) != 0))
        return QStringLiteral("not an export of a catalogue: an object with \"items\" and the "
                              "decoding \"%1\" was expected")
            .arg(QLatin1String(Decoding));

    const QJsonArray list = root.value(QLatin1String("items")).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.at(i).isArray())
            return itemError(i, QStringLiteral("not an array of lines"));
        const QJsonArray lines = list.at(i).toArray();
        QList<QByteArray> record;
        record.reserve(lines.size());
        for (qsizetype l = 0; l < lines.size(); ++l) {
            const QJsonArray pair = lines.at(l).toArray();
            if (!lines.at(l).isArray() || pair.isEmpty() || pair.size() > 2 ||
                !pair.at(0).isString() || (pair.size() == 2 && !pair.at(1).isString()))
                return itemError(i, QStringLiteral("line %1 is not [key, value]").arg(l + 1));
            const std::optional<QByteArray> key = CodePage::fromUnicode(pair.at(0).toString());
            const std::optional<QByteArray> value =
                pair.size() == 2 ? CodePage::fromUnicode(pair.at(1).toString()) : QByteArray();
            if (!key || !value)
                return itemError(i, QStringLiteral("line %1 has a character that %2 cannot hold")
                                        .arg(l + 1)
                                        .arg(QLatin1String(Decoding)));
            if (pair.size() == 2 && key->contains('='))
                return itemError(i, QStringLiteral("line %1 has a key holding \"=\"").arg(l + 1));
            record.append(pair.size() == 2 ? *key + '=' + *value : *key);
        }
        ItemRecord built = ItemRecord::fromLines(record);
        QByteArray name = QByteArrayLiteral("[UNNAMED]");
        for (qsizetype l = 0; l < built.count(); ++l) {
            if (ItemRecord::keyOf(built.lineView(l)) == CatalogueTerms::NameKey)
                name = built.value(l);
        }
        items.append(std::move(name), std::move(built));
    }
    return {};
}

} // namespace CatalogueExport
