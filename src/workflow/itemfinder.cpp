#include "itemfinder.h"

#include "codepage.h"
#include "itemlist.h"

#include <algorithm>
#include <array>

namespace {

const std::array<unsigned char, 256> &foldTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[size_t(b)] = CodePage::foldCase(static_cast<unsigned char>(b));
        return t;
    }();
    return table;
}

// Whether text holds needle (already folded), comparing folded bytes.
bool holdsFolded(QByteArrayView text, QByteArrayView needle) {
    const qsizetype n = needle.size();
    if (n == 0 || text.size() < n)
        return false;
    const auto &fold = foldTable();
    const auto *t = reinterpret_cast<const unsigned char *>(text.data());
    const auto *w = reinterpret_cast<const unsigned char *>(needle.data());
    const unsigned char first = w[0];
    const qsizetype lastStart = text.size() - n;
    for (qsizetype i = 0; i <= lastStart; ++i) {
        if (fold[t[i]] != first)
            continue;
        qsizetype j = 1;
        while (j < n && fold[t[i + j]] == w[j])
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

} // namespace

ItemFinder::ItemFinder(const ItemList &items)
    : m_items(items) {
}

bool ItemFinder::setQuery(const QString &text, Scope scope, bool regularExpression) {
    m_scope = scope;
    m_regular = regularExpression;
    m_valid = false;
    m_empty = true;
    m_folded.clear();
    m_expression = QRegularExpression();
    if (text.isEmpty())
        return true;
    if (regularExpression) {
        m_expression = QRegularExpression(text, QRegularExpression::CaseInsensitiveOption);
        if (!m_expression.isValid())
            return false;
    } else {
        const std::optional<QByteArray> bytes = CodePage::fromUnicode(text);
        if (!bytes)
            return false;
        m_folded = *bytes;
        for (char &c : m_folded)
            c = char(foldTable()[static_cast<unsigned char>(c)]);
    }
    m_empty = false;
    return true;
}

bool ItemFinder::holds(QByteArrayView text) const {
    if (!m_regular)
        return holdsFolded(text, m_folded);
    return m_expression.match(CodePage::toUnicode(text)).hasMatch();
}

void ItemFinder::search() {
    m_matches.clear();
    m_valid = true;
    if (m_empty)
        return;
    const bool names = m_scope == Scope::Names || m_scope == Scope::All;
    const bool keys = m_scope == Scope::Keys || m_scope == Scope::All;
    const bool values = m_scope == Scope::Values || m_scope == Scope::All;
    for (qsizetype item = 0; item < m_items.count(); ++item) {
        const ItemRecord &record = m_items.record(item);
        int row = -1;
        for (int line = 0; line < record.count() && row < 0; ++line) {
            const QByteArrayView text = record.lineView(line);
            if ((keys && holds(ItemRecord::keyOf(text))) ||
                (values && holds(ItemRecord::valueOf(text))))
                row = line;
        }
        if (row < 0 && names && holds(m_items.name(item)))
            row = int(record.indexOfKey("NAZEV"));
        else if (row < 0)
            continue;
        m_matches.append({item, row});
    }
}

const QList<ItemFinder::Match> &ItemFinder::matches() {
    if (!m_valid)
        search();
    return m_matches;
}

std::optional<qsizetype> ItemFinder::next(qsizetype from) {
    const QList<Match> &all = matches();
    if (all.isEmpty())
        return std::nullopt;
    const auto at = std::upper_bound(all.begin(), all.end(), from,
                                     [](qsizetype item, const Match &m) { return item < m.item; });
    return at == all.end() ? 0 : at - all.begin();
}

std::optional<qsizetype> ItemFinder::previous(qsizetype from) {
    const QList<Match> &all = matches();
    if (all.isEmpty())
        return std::nullopt;
    const auto at = std::lower_bound(all.begin(), all.end(), from,
                                     [](const Match &m, qsizetype item) { return m.item < item; });
    return at == all.begin() ? all.size() - 1 : (at - all.begin()) - 1;
}

qsizetype ItemFinder::positionOf(qsizetype item) {
    const QList<Match> &all = matches();
    const auto at = std::lower_bound(all.begin(), all.end(), item,
                                     [](const Match &m, qsizetype i) { return m.item < i; });
    return at != all.end() && at->item == item ? at - all.begin() : -1;
}
