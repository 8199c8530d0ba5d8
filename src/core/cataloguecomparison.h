#pragma once

#include <QByteArray>
#include <QList>

class ItemList;

// How a newer catalogue differs from an older one, item by item. Items are matched in order by
// their whole records (a longest common subsequence), so one inserted item leaves every later one
// matched and a moved item shows as removed at its old place and added at its new one. Among the
// items left unmatched between two matched ones, an older and a newer item of the same display
// name form one changed item; a single older and a single newer item left between name matches
// form one too (a renamed item). Reading either catalogue changes nothing.
class CatalogueComparison {
public:
    enum class Kind { Added, Removed, Changed };

    // One changed line, old against new; a line only added or only removed has one side.
    struct LineChange {
        bool hasOld = false;
        bool hasNew = false;
        QByteArray oldLine;
        QByteArray newLine;
    };

    struct Entry {
        Kind kind = Kind::Changed;
        qsizetype oldIndex = -1; // in the older catalogue; -1 for an added item
        qsizetype newIndex = -1; // in the newer catalogue; -1 for a removed item
        QByteArray name;         // the newer display name, the older one for a removed item
        QList<LineChange> lines; // for a changed item
    };

    CatalogueComparison(const ItemList &older, const ItemList &newer);

    // In the newer catalogue's order, removed items where they stood.
    const QList<Entry> &entries() const { return m_entries; }
    bool isEqual() const { return m_entries.isEmpty(); }
    qsizetype added() const { return m_added; }
    qsizetype removed() const { return m_removed; }
    qsizetype changed() const { return m_changed; }

    // "N added, N removed, N changed".
    QByteArray summary() const;
    // The summary, then one line per entry, "+ name (item N)", "- name (item N)" or "~ name (item
    // N)" with N counted from 1 in the catalogue that holds it, each changed line of a changed item
    // below it as "    - old" and "    + new".
    QList<QByteArray> toText() const;

private:
    QList<Entry> m_entries;
    qsizetype m_added = 0;
    qsizetype m_removed = 0;
    qsizetype m_changed = 0;
};
