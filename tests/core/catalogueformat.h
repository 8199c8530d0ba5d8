#pragma once

// Shared by the core tests: an ItemList written out as text that QCOMPARE can show.

#include "blanks.h"
#include "cataloguereader.h"
#include "cataloguewriter.h"
#include "itemlist.h"
#include "messagelog.h"

#include <QBuffer>

#include <QByteArray>
#include <QList>

// One entry per line: name " | " record lines joined by " ; ".
inline QList<QByteArray> describe(const ItemList &items) {
    QList<QByteArray> out;
    for (qsizetype i = 0; i < items.count(); ++i) {
        QByteArray line = items.name(i) + " | ";
        const ItemRecord &record = items.record(i);
        for (qsizetype l = 0; l < record.count(); ++l) {
            if (l > 0)
                line += " ; ";
            line += record.line(l);
        }
        out.append(line);
    }
    return out;
}

// What the reader makes of bytes.
inline ItemList readItems(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ItemList items;
    MessageLog log;
    ReadCatalogue(buffer, items, log);
    return items;
}

// What the writer makes of items.
inline QByteArray writtenBytes(const ItemList &items) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteCatalogue(buffer, items);
    return buffer.data();
}

inline ItemList makeItems(const QList<QList<QByteArray>> &records) {
    ItemList items;
    for (const QList<QByteArray> &lines : records) {
        const ItemRecord record = ItemRecord::fromLines(lines);
        items.append(record.valueOfKey("NAZEV"), record);
    }
    return items;
}

// What a written record line reads back as: the writer turns the line's first "=" into ":", and
// the reader trims blanks (code 32 and below) around that separator. A line the reader made
// changes only when its key held a "=" next to a blank.
inline QByteArray canonicalLine(const QByteArray &line) {
    const QByteArrayView view(line);
    return trimBlanks(ItemRecord::keyOf(view)).toByteArray() + '=' +
           trimBlanks(ItemRecord::valueOf(view)).toByteArray();
}

// items as they read back after writing: canonical lines, each entry named by its last line whose
// key is exactly NAZEV (a key the reader took as "NAZEV=x" reads back as NAZEV).
inline ItemList canonicalItems(const ItemList &items) {
    ItemList out;
    for (qsizetype i = 0; i < items.count(); ++i) {
        ItemRecord record;
        QByteArray name;
        for (const QByteArray &line : items.record(i).lines()) {
            const QByteArray canonical = canonicalLine(line);
            if (ItemRecord::keyOf(canonical) == "NAZEV")
                name = ItemRecord::valueOf(canonical).toByteArray();
            record.append(canonical);
        }
        out.append(name.isEmpty() ? QByteArray("[UNNAMED]") : name, record);
    }
    return out;
}
