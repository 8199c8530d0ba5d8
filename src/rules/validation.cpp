#include "validation.h"

#include "codepage.h"
#include "itemrecord.h"
#include "messagelog.h"

#include <QVarLengthArray>

#include <cstring>

namespace {

// A row split at its first "="; without one, key and value are both empty.
struct Row {
    QByteArrayView key;
    QByteArrayView value;
};

Row split(QByteArrayView line) {
    const void *eq = line.isEmpty() ? nullptr : std::memchr(line.data(), '=', size_t(line.size()));
    if (!eq)
        return {};
    const qsizetype at = static_cast<const char *>(eq) - line.data();
    return {line.first(at), line.sliced(at + 1)};
}

bool sameBytes(QByteArrayView a, QByteArrayView b) {
    return a.size() == b.size() &&
           (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size())) == 0);
}

QByteArray joined(const char *before, QByteArrayView middle, const char *after = nullptr) {
    const qsizetype beforeSize = qsizetype(std::strlen(before));
    const qsizetype afterSize = after ? qsizetype(std::strlen(after)) : 0;
    QByteArray text;
    text.reserve(beforeSize + middle.size() + afterSize);
    text.append(before, beforeSize).append(middle);
    if (after)
        text.append(after, afterSize);
    return text;
}

// Most items have about a dozen rows; they are split once, on the stack.
using Rows = QVarLengthArray<Row, 64>;

bool validateRows(const Rows &rows, MessageLog &log) {
    static constexpr QByteArrayView kRequiredKeys[] = {"NAZEV", "TYP"};
    static constexpr QByteArrayView kIcon("ICON");
    static constexpr QByteArrayView kArea("OBLAST");

    const qsizetype n = rows.size();
    bool ok = n > 0;
    if (n == 0) {
        log.append(QByteArrayLiteral("  Vybec nic tam neni..."));
    } else {
        for (const QByteArrayView required : kRequiredKeys) {
            bool found = false;
            for (const Row &row : rows) {
                if (CodePage::equalsIgnoreCase(row.key, required)) {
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
            if (!sameBytes(row.key, kIcon)) {
                for (qsizetype j = i + 1; j < n; ++j) {
                    if (sameBytes(row.key, rows[j].key)) {
                        log.append(joined("  Duplicitni parametr ", row.key,
                                          " - v zaznamu muze byt jen jednou"));
                        ok = false;
                    }
                }
            }
            if (!row.value.isEmpty()) {
                // The area is checked whatever came before, so that a bad one is always reported.
                if (sameBytes(row.key, kArea))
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
    Rows parts;
    parts.reserve(rows.size());
    for (const QByteArray &line : rows)
        parts.append(split(line));
    return validateRows(parts, log);
}

bool ValidateGrid(const ItemRecord &rows, MessageLog &log) {
    Rows parts;
    parts.reserve(rows.count());
    for (qsizetype i = 0; i < rows.count(); ++i)
        parts.append(split(rows.lineView(i)));
    return validateRows(parts, log);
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
