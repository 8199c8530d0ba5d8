#pragma once

#include "itemlist.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QMimeData;

// Entries on the clipboard: as catalogue text in the writer's format (text/plain, the code page
// shown as characters), and exactly, names and records byte for byte, under MimeType.
class ItemClipboard {
public:
    static QString mimeType() { return QStringLiteral("application/x-vandrel-items"); }

    static std::unique_ptr<QMimeData> mimeData(const QList<ItemList::Entry> &entries);

    // What a paste of some clipboard data takes: the exact entries when it holds them and each
    // reads back as itself (ReadsBack::entryProblem()), else the entries its text reads as when
    // each of those does, with the reader's messages and why entries were not taken.
    struct Read {
        QList<ItemList::Entry> entries;
        QList<QByteArray> messages;
    };
    static Read read(const QMimeData &data);
};
