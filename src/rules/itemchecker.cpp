#include "itemchecker.h"

#include "catalogueterms.h"
#include "itemlist.h"
#include "itemrecord.h"
#include "messagelog.h"
#include "validation.h"
#include "valuechecks.h"

#include <QHash>

#include <array>

namespace {

using Severity = Problem::Severity;

constexpr qsizetype kShownValue = 80;

// before + value + after in one allocation, a long value cut to kShownValue bytes and "...".
QByteArray message(QByteArrayView before, QByteArrayView value, QByteArrayView after = {}) {
    const bool cut = value.size() > kShownValue;
    if (cut)
        value = value.first(kShownValue);
    QByteArray text;
    text.reserve(before.size() + value.size() + 3 + after.size());
    text.append(before).append(value);
    if (cut)
        text.append("...");
    return text.append(after);
}

QByteArray message(QByteArrayView a, QByteArrayView b, QByteArrayView c, QByteArrayView value) {
    QByteArray start;
    start.reserve(a.size() + b.size() + c.size());
    start.append(a).append(b).append(c);
    return message(start, value);
}

// The known keys that have value checks of their own; the rest of the 12 are Other.
enum class Key { Unknown, Other, Url, UrlIp, Area, Timestamp, Icon };

// Compares a key with the known ones by length first: most keys differ from most in it.
Key classify(QByteArrayView key) {
    using namespace CatalogueTerms;
    auto is = [key](QByteArrayView known) { return key == known; };
    switch (key.size()) {
    case 3:
        return is(TypeKey) ? Key::Other : is(UrlKey) ? Key::Url : Key::Unknown;
    case 4:
        return is(IconKey) ? Key::Icon : Key::Unknown;
    case 5:
        return is(NameKey) || is(DescriptionKey) ? Key::Other
               : is(UrlIpKey)                    ? Key::UrlIp
                                                 : Key::Unknown;
    case 6:
        return is(AreaKey) ? Key::Area : Key::Unknown;
    case 7:
        return is(UrlInetKey) ? Key::Url : is(ContactKey) ? Key::Other : Key::Unknown;
    case 8:
        return is(PrivateKey) ? Key::Other : Key::Unknown;
    case 9:
        return is(TimestampKey) ? Key::Timestamp : is(IdKey) ? Key::Other : Key::Unknown;
    default:
        return Key::Unknown;
    }
}

bool isAreaText(QByteArrayView value) {
    for (const char c : value) {
        if (c < '.' || c > '9')
            return false;
    }
    return true;
}

// The first row at or after from whose line matches; -1 when none.
template <typename Match> int findRow(const ItemRecord &record, int from, Match match) {
    for (int row = qMax(from, 0); row < record.count(); ++row) {
        const QByteArrayView line = record.lineView(row);
        if (match(ItemRecord::keyOf(line), ItemRecord::valueOf(line)))
            return row;
    }
    return -1;
}

} // namespace

ItemChecker::ItemChecker(const QLocale &locale)
    : m_timestamps(locale) {
}

void ItemChecker::errors(const ItemRecord &record, QList<Problem> &out) const {
    MessageLog scratch;
    if (ValidateGrid(record, scratch))
        return;
    // The messages come in row order: each row's duplicates, then its value. Walking the rows
    // alongside them finds the row each one is about.
    static constexpr QByteArrayView kDuplicate = "  Duplicitni parametr ";
    static constexpr QByteArrayView kDuplicateEnd = " - v zaznamu muze byt jen jednou";
    static constexpr QByteArrayView kEmpty = "  Parametr ";
    static constexpr QByteArrayView kEmptyEnd = " je nulovy";
    static constexpr QByteArrayView kArea = "  Spatny format oblasti: ";
    auto laterWithKey = [&record](int row, QByteArrayView key) {
        int n = 0;
        for (int j = row + 1; j < record.count(); ++j)
            n += ItemRecord::keyOf(record.lineView(j)) == key;
        return n;
    };
    int cursor = 0;
    // The row whose duplicates are being reported, and how many of them are still to come.
    int duplicateRow = -1;
    int duplicatesLeft = 0;
    for (const QByteArray &message : scratch.lines()) {
        int row = -1;
        const QByteArrayView text(message);
        if (text.startsWith(kDuplicate) && text.endsWith(kDuplicateEnd)) {
            const QByteArrayView key = text.sliced(kDuplicate.size()).chopped(kDuplicateEnd.size());
            if (duplicatesLeft > 0 && ItemRecord::keyOf(record.lineView(duplicateRow)) == key) {
                row = duplicateRow;
                --duplicatesLeft;
            } else {
                const int from = duplicateRow >= 0 ? qMax(cursor, duplicateRow + 1) : cursor;
                row = findRow(record, from,
                              [key](QByteArrayView k, QByteArrayView) { return k == key; });
                while (row >= 0 && laterWithKey(row, key) == 0)
                    row = findRow(record, row + 1,
                                  [key](QByteArrayView k, QByteArrayView) { return k == key; });
                duplicateRow = row;
                duplicatesLeft = row >= 0 ? laterWithKey(row, key) - 1 : 0;
            }
        } else if (text.startsWith(kEmpty) && text.endsWith(kEmptyEnd)) {
            const QByteArrayView key = text.sliced(kEmpty.size()).chopped(kEmptyEnd.size());
            row = findRow(record, cursor, [key](QByteArrayView k, QByteArrayView v) {
                return k == key && v.isEmpty();
            });
            if (row >= 0)
                cursor = row + 1;
        } else if (text.startsWith(kArea)) {
            const QByteArrayView value = text.sliced(kArea.size());
            row = findRow(record, cursor, [value](QByteArrayView k, QByteArrayView v) {
                return k == CatalogueTerms::AreaKey && v == value;
            });
            if (row >= 0)
                cursor = row + 1;
        }
        if (row >= 0)
            cursor = qMax(cursor, row);
        out.append(Problem{Severity::Error, message, row, 0});
    }
}

void ItemChecker::warnings(const ItemRecord &record, QList<Problem> &out) const {
    for (int row = 0; row < record.count(); ++row) {
        const QByteArrayView line = record.lineView(row);
        const QByteArrayView key = ItemRecord::keyOf(line);
        const QByteArrayView value = ItemRecord::valueOf(line);
        if (key.isEmpty())
            continue;
        const Key kind = classify(key);
        if (kind == Key::Unknown)
            out.append({Severity::Information, message("Unknown key ", key), row, 0});
        if (value.isEmpty())
            continue;
        auto warn = [&](QByteArray text) {
            out.append({Severity::Warning, std::move(text), row, 0});
        };
        switch (kind) {
        case Key::Icon:
            if (!ValueChecks::isPngBase64(value))
                warn("ICON is not Base64 of a PNG picture");
            continue;
        case Key::Url:
            if (!ValueChecks::isWellFormedUrl(value))
                warn(message(key, " is not a well-formed URL: ", {}, value));
            break;
        case Key::UrlIp:
            if (!ValueChecks::isHostAddress(value))
                warn(message("URLIP is not an IPv4/IPv6 address or host name: ", value));
            break;
        case Key::Area:
            if (isAreaText(value) && !ValueChecks::isAreaInRange(value))
                warn(message("OBLAST has an octet above 255 or a prefix above 32: ", value));
            break;
        case Key::Timestamp:
            if (!m_timestamps.canRead(value))
                warn(message("TIMESTAMP cannot be read back in this locale: ", value));
            break;
        case Key::Unknown:
        case Key::Other:
            break;
        }
        if (ValueChecks::looksLikeMojibake(value))
            warn(message(key, " looks like UTF-8 read as Windows-1250: ", {}, value));
    }
}

QByteArrayView ItemChecker::uniqueValue(const ItemRecord &record, UniqueKey key, int *row) {
    const qsizetype index =
        record.indexOfKey(key == UniqueKey::Name ? CatalogueTerms::NameKey : CatalogueTerms::IdKey);
    if (row)
        *row = int(index);
    return index < 0 ? QByteArrayView() : ItemRecord::valueOf(record.lineView(index));
}

Problem ItemChecker::duplicateWarning(UniqueKey key, QByteArrayView value, int row) {
    const QByteArrayView name = key == UniqueKey::Name ? "NAZEV \"" : "IDPOLOZKY \"";
    return {Severity::Warning, message(name, value, "\" is also used by another item"), row, 0};
}

Problem ItemChecker::readerProblem(const QByteArray &message) {
    static constexpr QByteArrayView kLine = "PARSER: Line ";
    qint64 line = 0;
    if (message.startsWith(kLine)) {
        for (qsizetype i = kLine.size();
             i < message.size() && message[i] >= '0' && message[i] <= '9'; ++i)
            line = qMin<qint64>(line * 10 + (message[i] - '0'), Q_INT64_C(1) << 53);
    }
    return {Severity::Error, message, -1, line};
}

QList<Problem> ItemChecker::checkCatalogue(const ItemList &items,
                                           const QList<QByteArray> &readerMessages, bool withErrors,
                                           QList<qsizetype> &itemOf) const {
    QList<Problem> out;
    itemOf.clear();
    for (const QByteArray &message : readerMessages) {
        out.append(readerProblem(message));
        itemOf.append(-1);
    }
    QHash<QByteArrayView, int> counts[2];
    for (qsizetype i = 0; i < items.count(); ++i) {
        for (const UniqueKey key : {UniqueKey::Name, UniqueKey::Id}) {
            const QByteArrayView value = uniqueValue(items.record(i), key);
            if (!value.isEmpty())
                ++counts[int(key)][value];
        }
    }
    for (qsizetype i = 0; i < items.count(); ++i) {
        const ItemRecord &record = items.record(i);
        if (withErrors)
            errors(record, out);
        warnings(record, out);
        for (const UniqueKey key : {UniqueKey::Name, UniqueKey::Id}) {
            int row = -1;
            const QByteArrayView value = uniqueValue(record, key, &row);
            if (!value.isEmpty() && counts[int(key)].value(value) > 1)
                out.append(duplicateWarning(key, value, row));
        }
        itemOf.resize(out.size(), i);
    }
    return out;
}
