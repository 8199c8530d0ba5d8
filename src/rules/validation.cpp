#include "validation.h"

#include "catalogueterms.h"
#include "codepage.h"
#include "itemrecord.h"
#include "messagelog.h"

#include <QVarLengthArray>

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// A row split at its first "="; without one, key and value are both empty. The tag holds the
// low bits of the key's length and its first bytes, so that most different keys differ in one
// integer; equal tags still need the whole lengths and the rest of the bytes compared.
struct Row {
    QByteArrayView key;
    QByteArrayView value;
    quint64 tag = 0;
};

constexpr qsizetype kTagBytes = 6;
// Up to this many rows, duplicate keys are found by comparing every pair.
constexpr qsizetype kPairwiseRows = 64;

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
    if (a.tag != b.tag || a.key.size() != b.key.size())
        return false;
    const qsizetype size = a.key.size();
    return size <= kTagBytes || std::memcmp(a.key.data() + kTagBytes, b.key.data() + kTagBytes,
                                            size_t(size - kTagBytes)) == 0;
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

// A fault as validateRows finds it: views into the rows, copied only by a report that keeps it.
struct Found {
    Fault::Kind kind;
    QByteArrayView key;
    QByteArrayView value;
    int row = -1;
    // How many alike faults this one stands for: a row's duplicate key is one fault for every
    // later row with its key, all worded the same.
    qsizetype repeats = 1;

    Fault record() const {
        Fault f;
        f.kind = kind;
        f.key = key.toByteArray();
        f.value = value.toByteArray();
        f.row = row;
        return f;
    }
};

bool isArea(QByteArrayView value) {
    for (const char c : value) {
        // "." (46), "/" (47) and "0" to "9" (48 to 57) are one run of codes.
        if (c < '.' || c > '9')
            return false;
    }
    return true;
}

// Hands each fault to report (a callable taking const Found &), in row order; a row's duplicate
// key comes once, with the number of faults it stands for.
template <typename Report> bool validateRows(const Rows &rows, Report report) {
    static const Row kIcon = split("ICON=");
    static const Row kArea = split("OBLAST=");

    const qsizetype n = rows.size();
    if (n == 0) {
        report(Found{Fault::Kind::NoRows, {}, {}});
        return false;
    }
    bool ok = true;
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
            report(Found{Fault::Kind::MissingKey, required, {}});
            ok = false;
        }
    }
    // A row is reported once for every later row with its key. An item of a few dozen rows
    // compares them pairwise; a larger one counts the keys first, so that its cost stays linear.
    std::unordered_map<std::string_view, qsizetype> later;
    const bool counted = n > kPairwiseRows;
    if (counted) {
        later.reserve(size_t(n));
        for (const Row &row : rows) {
            if (!sameKey(row, kIcon))
                ++later[std::string_view(row.key.data(), size_t(row.key.size()))];
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        const Row &row = rows[i];
        if (!sameKey(row, kIcon)) {
            qsizetype duplicates = 0;
            if (counted) {
                duplicates = --later[std::string_view(row.key.data(), size_t(row.key.size()))];
            } else {
                for (qsizetype j = i + 1; j < n; ++j)
                    duplicates += sameKey(row, rows[j]);
            }
            if (duplicates > 0) {
                report(Found{Fault::Kind::DuplicateKey, row.key, {}, int(i), duplicates});
                ok = false;
            }
        }
        if (!row.value.isEmpty()) {
            // The area is checked whatever came before, so that a bad one is always reported.
            if (sameKey(row, kArea) && !isArea(row.value)) {
                report(Found{Fault::Kind::BadArea, row.key, row.value, int(i)});
                ok = false;
            }
        } else {
            report(Found{Fault::Kind::EmptyValue, row.key, {}, int(i)});
            ok = false;
        }
    }
    return ok;
}

bool validateToLog(const Rows &rows, MessageLog &log) {
    const bool ok = validateRows(rows, [&log](const Found &f) {
        // Alike faults share one record and one line: the log holds their bytes once.
        const Fault record = f.record();
        const QByteArray line = record.logLine();
        for (qsizetype k = 0; k < f.repeats; ++k)
            log.append(record, line);
    });
    if (ok)
        log.append(QByteArrayLiteral("  Check OK"));
    return ok;
}

Rows rowsOf(const ItemRecord &record) {
    Lines lines;
    lines.reserve(record.count());
    for (qsizetype i = 0; i < record.count(); ++i)
        lines.append(record.lineView(i));
    return splitAll(lines);
}

} // namespace

bool ValidateGrid(const QList<QByteArray> &rows, MessageLog &log) {
    Lines lines;
    lines.reserve(rows.size());
    for (const QByteArray &line : rows)
        lines.append(line);
    return validateToLog(splitAll(lines), log);
}

bool ValidateGrid(const ItemRecord &rows, MessageLog &log) {
    return validateToLog(rowsOf(rows), log);
}

bool ValidateGrid(const ItemRecord &rows, QList<Fault> &faults) {
    return validateRows(rowsOf(rows), [&faults](const Found &f) {
        const Fault record = f.record();
        for (qsizetype k = 0; k < f.repeats; ++k)
            faults.append(record);
    });
}

bool ValidateGridRuns(const ItemRecord &rows, QList<Fault> &faults) {
    return validateRows(rowsOf(rows), [&faults](const Found &f) {
        Fault record = f.record();
        if (record.kind == Fault::Kind::DuplicateKey)
            record.count = f.repeats;
        faults.append(std::move(record));
    });
}

bool ValidateGrid(const ItemRecord &rows, ValidationLines &out) {
    // One buffer for the words of every line on this thread: a catalogue's worth of lines
    // allocates nothing after the first.
    thread_local QByteArray words;
    const bool ok = validateRows(rowsOf(rows), [&out](const Found &f) {
        words.truncate(0);
        Fault::appendLogLine(words, f.kind, f.key, f.value);
        for (qsizetype k = 0; k < f.repeats; ++k)
            out.line(words);
    });
    if (ok)
        out.line("  Check OK");
    return ok;
}

bool CheckArea(QByteArrayView value, MessageLog &log) {
    if (isArea(value))
        return true;
    log.append(Found{Fault::Kind::BadArea, CatalogueTerms::AreaKey, value}.record());
    return false;
}
