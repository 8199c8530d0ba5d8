/*
 * Works out one item's problems and its share of the catalogue-wide counts. Errors come from a dry
 * run of the grid validation, and warnings from per-key value checks chosen by classify(). facts()
 * extracts the NAZEV/IDPOLOZKY values, unknown keys and odd TIMESTAMP form that a CatalogueTally
 * sums. checkCatalogue() builds that tally over all items first, because the duplicate warnings of
 * each item need it. listPairs() expands each duplicate-key problem into one problem per pair,
 * optionally capped.
 */
#include "itemchecker.h"

#include "catalogueterms.h"
#include "codepage.h"
#include "itemlist.h"
#include "itemrecord.h"
#include "validation.h"
#include "valuechecks.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace {

// Up to this many unknown keys an item's list is searched; beyond it a set is kept.
constexpr qsizetype kListedKeys = 32;

// The known keys that have value checks of their own; the rest of the 12 are Other.
enum class Key { Unknown, Other, Url, UrlIp, Area, Timestamp, Icon };

// Compares a key with the known ones by length first: most keys differ from most in it.
Key classify(QByteArrayView key) {
    using namespace CatalogueTerms;
    // Each case compares only with known keys of that length, so most unknown keys cost one size
    // test.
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

// Keys compared ignoring letter case, as a record looks them up.
struct FoldedHash {
    // Hashes the folded bytes, so keys that FoldedEqual treats as equal also hash alike, which the
    // set needs.
    size_t operator()(std::string_view key) const {
        size_t hash = 14695981039346656037ull;
        for (const char c : key)
            hash = (hash ^ CodePage::foldCase(static_cast<unsigned char>(c))) * 1099511628211ull;
        return hash;
    }
};
struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const {
        return CodePage::equalsIgnoreCase(QByteArrayView(a.data(), qsizetype(a.size())),
                                          QByteArrayView(b.data(), qsizetype(b.size())));
    }
};

// True only when every byte is '.', '/' or a digit. Other text gets no range check here.
bool isAreaText(QByteArrayView value) {
    for (const char c : value) {
        if (c < '.' || c > '9')
            return false;
    }
    return true;
}

// Copies key and value, so the problem outlives the record's views.
Problem warning(Fault::Kind kind, QByteArrayView key, QByteArrayView value, int row) {
    Fault fault;
    fault.kind = kind;
    fault.key = key.toByteArray();
    fault.value = value.toByteArray();
    fault.row = row;
    return Problem::of(fault);
}

} // namespace

ItemChecker::ItemChecker(const QLocale &locale)
    : m_timestamps(locale) {
}

void ItemChecker::errors(const ItemRecord &record, QList<Problem> &out) const {
    const qsizetype from = out.size();
    errorRuns(record, out);
    listPairs(out, from, -1);
}

void ItemChecker::errorRuns(const ItemRecord &record, QList<Problem> &out) const {
    QList<Fault> faults;
    // When ValidateGridRuns returns true, none of its faults are appended.
    if (ValidateGridRuns(record, faults))
        return;
    for (const Fault &fault : std::as_const(faults))
        out.append(Problem::of(fault));
}

void ItemChecker::listPairs(QList<Problem> &problems, qsizetype from, qint64 shownPairs) {
    QList<Problem> listed;
    qint64 shown = 0;
    qint64 more = 0;
    // Where the pairs not listed are told: after the last error.
    qsizetype moreAt = -1;
    for (qsizetype i = from; i < problems.size(); ++i) {
        Problem &problem = problems[i];
        if (problem.kind == Problem::Kind::DuplicateKey) {
            const qint64 n = repeats(problem);
            // Example with shownPairs 2, a duplicate of count 3 and then a warning: now is 2, so
            // two copies are listed and more is 1. moreAt is 2 after the error, so the result is
            // [dup, dup, morePairs(1), warning]. With -1, every pair is listed and more stays 0.
            const qint64 now = shownPairs < 0 ? n : qBound(qint64(0), shownPairs - shown, n);
            // Count 0 makes each listed copy stand for one pair (repeats() gives 1).
            problem.count = 0;
            for (qint64 k = 0; k < now; ++k)
                listed.append(problem);
            shown += now;
            more += n - now;
        } else {
            listed.append(std::move(problem));
        }
        // moreAt follows the end of the last error listed so far, or 0 while nothing is listed.
        // The note on unlisted pairs therefore goes after those errors and before the warnings
        // that follow them.
        if (listed.isEmpty() || listed.last().severity == Problem::Severity::Error)
            moreAt = listed.size();
    }
    // qMax covers a list whose items so far are all warnings, where moreAt is still -1; the note
    // then goes first.
    if (more > 0)
        listed.insert(qMax(moreAt, qsizetype(0)), morePairs(more));
    problems.resize(from);
    problems.append(std::move(listed));
}

Problem ItemChecker::morePairs(qint64 count) {
    Problem problem;
    problem.kind = Problem::Kind::DuplicateKey;
    problem.severity = Problem::Severity::Error;
    problem.count = count;
    // English (US) groups digits as "1,234" whatever the system locale; toLatin1 keeps the ASCII
    // digits and commas.
    problem.message = "Duplicitni parametr: " +
                      QLocale(QLocale::English, QLocale::UnitedStates).toString(count).toLatin1() +
                      " more pairs not listed";
    return problem;
}

void ItemChecker::warnings(const ItemRecord &record, QList<Problem> &out) const {
    for (int row = 0; row < record.count(); ++row) {
        const QByteArrayView line = record.lineView(row);
        const QByteArrayView key = ItemRecord::keyOf(line);
        const QByteArrayView value = ItemRecord::valueOf(line);
        // A line without a key or with an empty value gets no warning here.
        if (key.isEmpty() || value.isEmpty())
            continue;
        auto warn = [&](Fault::Kind kind) { out.append(warning(kind, key, value, row)); };
        switch (classify(key)) {
        case Key::Icon:
            if (!ValueChecks::isPngBase64(value))
                warn(Fault::Kind::BadIcon);
            // continue, not break: an icon's base64 text skips the mojibake check below.
            continue;
        case Key::Url:
            if (!ValueChecks::isUrlValue(value))
                warn(Fault::Kind::BadUrl);
            break;
        case Key::UrlIp:
            if (!ValueChecks::isHostAddress(value))
                warn(Fault::Kind::BadHost);
            break;
        case Key::Area:
            if (isAreaText(value) && !ValueChecks::isAreaInRange(value))
                warn(Fault::Kind::AreaOutOfRange);
            break;
        case Key::Timestamp:
            // A form of another locale is one note for the whole catalogue (facts()).
            if (!m_timestamps.canRead(value) && ValueChecks::timestampShape(value).isEmpty())
                warn(Fault::Kind::BadTimestamp);
            break;
        case Key::Unknown:
        case Key::Other:
            break;
        }
        // Every other key, known or unknown, also gets the mojibake check.
        if (ValueChecks::looksLikeMojibake(value))
            warn(Fault::Kind::Mojibake);
    }
}

CatalogueTally::ItemFacts ItemChecker::facts(const ItemRecord &record) const {
    CatalogueTally::ItemFacts facts;
    for (const UniqueKey key : {UniqueKey::Name, UniqueKey::Id}) {
        int row = -1;
        // An empty view means the key is missing or its value is empty. Either leaves the fact
        // empty with row -1, so the tally counts nothing for it.
        const QByteArrayView value = uniqueValue(record, key, &row);
        if (!value.isEmpty()) {
            facts.unique[int(key)] = value.toByteArray();
            facts.uniqueRow[int(key)] = row;
        }
    }
    // Each unknown key once, ignoring letter case: a few are looked up in the list, many through a
    // set, so that an item of 100k keys costs what its keys cost.
    std::unordered_set<std::string_view, FoldedHash, FoldedEqual> seen;
    for (int row = 0; row < record.count(); ++row) {
        const QByteArrayView line = record.lineView(row);
        const QByteArrayView key = ItemRecord::keyOf(line);
        if (key.isEmpty())
            continue;
        const Key kind = classify(key);
        if (kind == Key::Unknown) {
            bool fresh;
            // The first 32 unknown keys are searched one by one. When the list reaches 32, the set
            // is filled with them once and from then on used alone. The set holds views, not
            // copies.
            if (facts.unknownKeys.size() < kListedKeys) {
                fresh = std::none_of(facts.unknownKeys.cbegin(), facts.unknownKeys.cend(),
                                     [key](const QByteArray &known) {
                                         return CodePage::equalsIgnoreCase(known, key);
                                     });
            } else {
                if (seen.empty()) {
                    for (const QByteArray &known : std::as_const(facts.unknownKeys))
                        seen.emplace(known.constData(), size_t(known.size()));
                }
                fresh = seen.emplace(key.data(), size_t(key.size())).second;
            }
            if (fresh)
                facts.unknownKeys.append(key.toByteArray());
        } else if (kind == Key::Timestamp && facts.timestampRow < 0) {
            const QByteArrayView value = ItemRecord::valueOf(line);
            if (!value.isEmpty() && !m_timestamps.canRead(value)) {
                QByteArray shape = ValueChecks::timestampShape(value);
                if (!shape.isEmpty()) {
                    facts.timestampShape = std::move(shape);
                    facts.timestampRow = row;
                }
            }
        }
    }
    return facts;
}

QByteArrayView ItemChecker::uniqueValue(const ItemRecord &record, UniqueKey key, int *row) {
    const qsizetype index =
        record.indexOfKey(key == UniqueKey::Name ? CatalogueTerms::NameKey : CatalogueTerms::IdKey);
    // row gets -1 when no line has the key, even though the view is then empty.
    if (row)
        *row = int(index);
    return index < 0 ? QByteArrayView() : ItemRecord::valueOf(record.lineView(index));
}

Problem ItemChecker::duplicateWarning(UniqueKey key, QByteArrayView value, int row) {
    return warning(key == UniqueKey::Name ? Fault::Kind::DuplicateName : Fault::Kind::DuplicateId,
                   key == UniqueKey::Name ? CatalogueTerms::NameKey : CatalogueTerms::IdKey, value,
                   row);
}

QList<Problem> ItemChecker::checkCatalogue(const ItemList &items, const QList<Fault> &readerFaults,
                                           bool withErrors, QList<qsizetype> &itemOf) const {
    QList<Problem> out;
    itemOf.clear();
    // Reader faults and notes are all given -1 by the resize below. Each item's problems then get
    // its index: 2 faults and 1 note give [-1, -1, -1], and item 0 with 2 problems appends [0, 0].
    for (const Fault &fault : readerFaults)
        out.append(readerProblem(fault));
    // The whole tally comes first, because whether an item's NAZEV or IDPOLOZKY repeats depends on
    // every other item.
    const CatalogueTally tally = tallyOf(items);
    out.append(tally.notes());
    itemOf.resize(out.size(), -1);
    for (qsizetype i = 0; i < items.count(); ++i) {
        const qsizetype from = out.size();
        itemProblems(items.record(i), tally, withErrors, out);
        listPairs(out, from, -1);
        itemOf.resize(out.size(), i);
    }
    return out;
}

CatalogueTally ItemChecker::tallyOf(const ItemList &items) const {
    CatalogueTally tally;
    for (qsizetype i = 0; i < items.count(); ++i)
        tally.add(facts(items.record(i)));
    return tally;
}

void ItemChecker::itemProblems(const ItemRecord &record, const CatalogueTally &tally,
                               bool withErrors, QList<Problem> &out) const {
    if (withErrors)
        errorRuns(record, out);
    warnings(record, out);
    for (const UniqueKey key : {UniqueKey::Name, UniqueKey::Id}) {
        int row = -1;
        const QByteArrayView value = uniqueValue(record, key, &row);
        // isDuplicate is false for an empty value, so a missing key never warns. Order is errors,
        // warnings, then NAZEV before IDPOLOZKY.
        if (tally.isDuplicate(key, value))
            out.append(duplicateWarning(key, value, row));
    }
}
