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
#include <array>
#include <cstring>

namespace CatalogueExport {

namespace {

// Text is written a slice at a time, so that a value of hundreds of MB never needs a second copy
// of itself.
constexpr qsizetype kSlice = 1 << 16;

// What each byte of the code page becomes in the output, in a slot of fixed width, so that a
// byte is written with one fixed-size copy and no branch: the slot's bytes, then how many of
// them count. The widest form, JSON's "\u00XX", takes 6.
class ByteForms {
public:
    static constexpr qsizetype kWidest = 6;
    static constexpr qsizetype kSlot = 8;

    void set(unsigned char byte, QByteArrayView form) {
        Q_ASSERT(form.size() <= kWidest);
        std::memcpy(m_slots[byte].data(), form.data(), size_t(form.size()));
        m_sizes[byte] = static_cast<unsigned char>(form.size());
    }

    // Writes the forms of text's bytes at out, which needs room for writeRoom(text.size()) bytes;
    // returns the end of what was written.
    char *write(char *out, QByteArrayView text) const {
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            std::memcpy(out, m_slots[b].data(), kSlot);
            out += m_sizes[b];
        }
        return out;
    }
    static qsizetype writeRoom(qsizetype bytes) { return kWidest * bytes + kSlot; }

    // Writes the forms of text to out a slice at a time.
    void append(BufferedOutput &out, QByteArrayView text) const {
        while (!text.isEmpty()) {
            const QByteArrayView slice = text.first(std::min(text.size(), kSlice));
            text = text.sliced(slice.size());
            out.commit(write(out.reserve(writeRoom(slice.size())), slice));
        }
    }

private:
    std::array<std::array<char, kSlot>, 256> m_slots{};
    std::array<unsigned char, 256> m_sizes{};
};

// The code page's character for byte in UTF-8.
QByteArray utf8Of(unsigned char byte) {
    return QString(QChar(CodePage::toUnicode(byte))).toUtf8();
}

// JSON: the code page's escaped forms.
const ByteForms &jsonForms() {
    static const ByteForms forms = [] {
        ByteForms made;
        for (int b = 0; b < 256; ++b) {
            QByteArray form;
            const char c = static_cast<char>(b);
            CodePage::appendJsonString(form, QByteArrayView(&c, 1));
            made.set(static_cast<unsigned char>(b), form);
        }
        return made;
    }();
    return forms;
}

// CSV: each byte's character in UTF-8; in a quoted cell a quote is doubled.
struct CsvForms {
    ByteForms plain;
    ByteForms quoted;
    // Whether a byte obliges the cell to be quoted: a comma, a quote, CR or LF.
    std::array<unsigned char, 256> quotes{};
};

const CsvForms &csvForms() {
    static const CsvForms forms = [] {
        CsvForms made;
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            const QByteArray utf8 = utf8Of(byte);
            made.plain.set(byte, utf8);
            made.quoted.set(byte, utf8 == "\"" ? QByteArray("\"\"") : utf8);
            made.quotes[byte] = (b == ',' || b == '"' || b == '\r' || b == '\n') ? 1 : 0;
        }
        return made;
    }();
    return forms;
}

// A cell of CSV: the values of one key in an item, joined with LF.
void appendCsvCell(BufferedOutput &out, const QList<QByteArrayView> &values) {
    const CsvForms &forms = csvForms();
    unsigned char quoted = values.size() > 1 ? 1 : 0;
    for (const QByteArrayView value : values) {
        for (const char c : value)
            quoted |= forms.quotes[static_cast<unsigned char>(c)];
    }
    if (quoted == 0) {
        forms.plain.append(out, values.isEmpty() ? QByteArrayView() : values.first());
        return;
    }
    out.append('"');
    for (qsizetype v = 0; v < values.size(); ++v) {
        if (v > 0)
            out.append('\n');
        forms.quoted.append(out, values.at(v));
    }
    out.append('"');
}

// The key of a record's line, for a lookup: the record's own bytes, no copy of them.
QByteArray keyInPlace(QByteArrayView line) {
    const QByteArrayView key = ItemRecord::keyOf(line);
    return QByteArray::fromRawData(key.data(), key.size());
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
            const QByteArray key = keyInPlace(record.lineView(l));
            if (!seen.contains(key)) {
                // Only a new column's name is copied.
                seen.insert(QByteArray(key.constData(), key.size()));
                columns.append(QByteArray(key.constData(), key.size()));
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
        appendCsvCell(out, {QByteArrayView(columns.at(c))});
    }
    out.append("\r\n");

    // A cell's values are views into the record, written as they stand.
    QList<QList<QByteArrayView>> cells(columns.size());

    QList<qsizetype> used;
    for (qsizetype i = 0; i < items.count(); ++i) {
        const ItemRecord &record = items.record(i);
        for (qsizetype l = 0; l < record.count(); ++l) {
            const QByteArrayView line = record.lineView(l);
            const qsizetype c = columnOf.value(keyInPlace(line));
            if (cells[c].isEmpty())
                used.append(c);
            cells[c].append(ItemRecord::valueOf(line));
        }
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (c > 0)
                out.append(',');
            if (!cells[c].isEmpty())
                appendCsvCell(out, cells[c]);
        }
        out.append("\r\n");
        for (const qsizetype c : used)
            cells[c].clear();
        used.clear();
    }
    out.flush();
}

void appendJsonString(BufferedOutput &out, QByteArrayView text) {
    out.append('"');
    jsonForms().append(out, text);
    out.append('"');
}

void appendUtf8(BufferedOutput &out, QByteArrayView text) {
    csvForms().plain.append(out, text);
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
                appendJsonString(out, line);
            } else {
                appendJsonString(out, line.first(equals));
                out.append(',');
                appendJsonString(out, line.sliced(equals + 1));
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
