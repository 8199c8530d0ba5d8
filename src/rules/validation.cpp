#include "validation.h"

#include "catalogueterms.h"
#include "codepage.h"
#include "itemrecord.h"
#include "messagelog.h"

#include <QVarLengthArray>

#include <cstring>

namespace {

// A row split at its first "="; without one, key and value are both empty. The tag holds the
// key's length and its first bytes, so that most keys compare as one integer.
struct Row {
    QByteArrayView key;
    QByteArrayView value;
    quint64 tag = 0;
};

constexpr qsizetype kTagBytes = 6;

constexpr quint64 tagOf(QByteArrayView key) {
    quint64 tag = quint64(key.size()) << 48;
    for (qsizetype i = 0; i < key.size() && i < kTagBytes; ++i)
        tag |= quint64(static_cast<unsigned char>(key[i])) << (8 * i);
    return tag;
}

Row split(QByteArrayView line) {
    // Keys are short: a plain scan beats a library call here.
    const char *begin = line.data();
    const char *end = begin + line.size();
    const char *eq = begin;
    while (eq != end && *eq != '=')
        ++eq;
    if (eq == end)
        return {};
    const QByteArrayView key(begin, eq - begin);
    return {key, QByteArrayView(eq + 1, end - eq - 1), tagOf(key)};
}

bool sameKey(const Row &a, const Row &b) {
    if (a.tag != b.tag)
        return false;
    const qsizetype size = a.key.size();
    return size <= kTagBytes || std::memcmp(a.key.data() + kTagBytes, b.key.data() + kTagBytes,
                                            size_t(size - kTagBytes)) == 0;
}

QByteArray joined(QByteArrayView before, QByteArrayView middle, QByteArrayView after = {}) {
    QByteArray text;
    text.reserve(before.size() + middle.size() + after.size());
    text.append(before).append(middle).append(after);
    return text;
}

// Most items have about a dozen rows; they are split once, on the stack.
using Lines = QVarLengthArray<QByteArrayView, 64>;
using Rows = QVarLengthArray<Row, 64>;

// Over a large catalogue each line's first byte is a cache miss; asking for all of them before
// reading any lets the misses overlap instead of queueing one behind the other.
Rows splitAll(const Lines &lines) {
#if defined(__GNUC__)
    for (const QByteArrayView line : lines)
        __builtin_prefetch(line.data());
#endif
    Rows rows;
    rows.reserve(lines.size());
    for (const QByteArrayView line : lines)
        rows.append(split(line));
    return rows;
}

bool validateRows(const Rows &rows, MessageLog &log) {
    static const Row kIcon = split("ICON=");
    static const Row kArea = split("OBLAST=");

    const qsizetype n = rows.size();
    bool ok = n > 0;
    if (n == 0) {
        log.append(QByteArrayLiteral("  Vybec nic tam neni..."));
    } else {
        for (const QByteArrayView required : CatalogueTerms::RequiredKeys) {
            bool found = false;
            for (const Row &row : rows) {
                if (row.key.size() == required.size() &&
                    CodePage::equalsIgnoreCase(row.key, required)) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                log.append(joined("  Chybi parametr ", required));
                ok = false;
            }
        }
        for (qsizetype i = 0; i < n; ++i) {
            const Row &row = rows[i];
            if (!sameKey(row, kIcon)) {
                for (qsizetype j = i + 1; j < n; ++j) {
                    if (sameKey(row, rows[j])) {
                        log.append(joined("  Duplicitni parametr ", row.key,
                                          " - v zaznamu muze byt jen jednou"));
                        ok = false;
                    }
                }
            }
            if (!row.value.isEmpty()) {
                // The area is checked whatever came before, so that a bad one is always reported.
                if (sameKey(row, kArea))
                    ok = CheckArea(row.value, log) && ok;
            } else {
                log.append(joined("  Parametr ", row.key, " je nulovy"));
                ok = false;
            }
        }
    }
    if (ok)
        log.append(QByteArrayLiteral("  Check OK"));
    return ok;
}

} // namespace

bool ValidateGrid(const QList<QByteArray> &rows, MessageLog &log) {
    Lines lines;
    lines.reserve(rows.size());
    for (const QByteArray &line : rows)
        lines.append(line);
    return validateRows(splitAll(lines), log);
}

bool ValidateGrid(const ItemRecord &rows, MessageLog &log) {
    Lines lines;
    lines.reserve(rows.count());
    for (qsizetype i = 0; i < rows.count(); ++i)
        lines.append(rows.lineView(i));
    return validateRows(splitAll(lines), log);
}

bool CheckArea(QByteArrayView value, MessageLog &log) {
    for (const char c : value) {
        // "." (46), "/" (47) and "0" to "9" (48 to 57) are one run of codes.
        if (c < '.' || c > '9') {
            log.append(joined("  Spatny format oblasti: ", value));
            return false;
        }
    }
    return true;
}
