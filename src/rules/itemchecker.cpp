#include "itemchecker.h"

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

// value as a message shows it: long values cut.
QByteArray shown(QByteArrayView value) {
    if (value.size() <= kShownValue)
        return value.toByteArray();
    return value.first(kShownValue).toByteArray() + "...";
}

bool isKnownKey(QByteArrayView key) {
    static constexpr std::array<QByteArrayView, 12> kKeys = {
        "TYP",    "NAZEV",     "POPIS", "URL",     "URLIP",    "URLINET",
        "OBLAST", "TIMESTAMP", "ICON",  "KONTAKT", "PRIVATNI", "IDPOLOZKY"};
    for (const QByteArrayView known : kKeys) {
        if (key == known)
            return true;
    }
    return false;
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
                return k == QByteArrayView("OBLAST") && v == value;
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
        if (!isKnownKey(key)) {
            out.append({Severity::Information, "Unknown key " + key.toByteArray(), row, 0});
        }
        if (value.isEmpty())
            continue;
        auto warn = [&](QByteArray message) {
            out.append({Severity::Warning, std::move(message), row, 0});
        };
        if (key == QByteArrayView("ICON")) {
            if (!ValueChecks::isPngBase64(value))
                warn("ICON is not Base64 of a PNG picture");
            continue;
        }
        if (key == QByteArrayView("URL") || key == QByteArrayView("URLINET")) {
            if (!ValueChecks::isWellFormedUrl(value))
                warn(key.toByteArray() + " is not a well-formed URL: " + shown(value));
        } else if (key == QByteArrayView("URLIP")) {
            if (!ValueChecks::isHostAddress(value))
                warn("URLIP is not an IPv4/IPv6 address or host name: " + shown(value));
        } else if (key == QByteArrayView("OBLAST")) {
            if (isAreaText(value) && !ValueChecks::isAreaInRange(value))
                warn("OBLAST has an octet above 255 or a prefix above 32: " + shown(value));
        } else if (key == QByteArrayView("TIMESTAMP")) {
            if (!m_timestamps.canRead(value))
                warn("TIMESTAMP cannot be read back in this locale: " + shown(value));
        }
        if (ValueChecks::looksLikeMojibake(value))
            warn(key.toByteArray() + " looks like UTF-8 read as Windows-1250: " + shown(value));
    }
}

QByteArray ItemChecker::uniqueValue(const ItemRecord &record, UniqueKey key, int *row) {
    const qsizetype index =
        record.indexOfKey(key == UniqueKey::Name ? QByteArrayView("NAZEV") : "IDPOLOZKY");
    if (row)
        *row = int(index);
    return index < 0 ? QByteArray() : record.value(index);
}

Problem ItemChecker::duplicateWarning(UniqueKey key, QByteArrayView value, int row) {
    const QByteArray name = key == UniqueKey::Name ? "NAZEV" : "IDPOLOZKY";
    return {Severity::Warning, name + " \"" + shown(value) + "\" is also used by another item", row,
            0};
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
    QHash<QByteArray, int> counts[2];
    for (qsizetype i = 0; i < items.count(); ++i) {
        for (const UniqueKey key : {UniqueKey::Name, UniqueKey::Id}) {
            const QByteArray value = uniqueValue(items.record(i), key);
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
            const QByteArray value = uniqueValue(record, key, &row);
            if (!value.isEmpty() && counts[int(key)].value(value) > 1)
                out.append(duplicateWarning(key, value, row));
        }
        itemOf.resize(out.size(), i);
    }
    return out;
}
