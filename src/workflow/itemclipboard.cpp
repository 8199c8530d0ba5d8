/*
 * Puts item entries on the clipboard in two forms and takes them back for a paste. mimeData()
 * writes the catalogue text through the writer, plus an exact binary form under the private type.
 * read() prefers the exact form, else reads the text with the catalogue reader. Either way it
 * keeps entries only when unreadable() reports none that would fail to read back, and its messages
 * say why a form was passed over.
 */
#include "itemclipboard.h"

#include "cataloguereader.h"
#include "cataloguewriter.h"
#include "codepage.h"
#include "messagelog.h"
#include "readsback.h"

#include <QBuffer>
#include <QDataStream>
#include <QMimeData>

namespace {

constexpr quint32 kMagic = 0x56495431; // "VIT1"

QByteArray exactBytes(const QList<ItemList::Entry> &entries) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    // The count goes ahead of the entries so that exactEntries() can bound it before reserving
    // space.
    out << kMagic << qint64(entries.size());
    for (const ItemList::Entry &entry : entries)
        out << entry.name << entry.record.lines();
    return bytes;
}

std::optional<QList<ItemList::Entry>> exactEntries(const QByteArray &bytes) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    qint64 count = 0;
    in >> magic >> count;
    // Each entry takes at least 8 bytes: a count beyond that is no data of ours.
    if (in.status() != QDataStream::Ok || magic != kMagic || count < 0 || count > bytes.size() / 8)
        return std::nullopt;
    QList<ItemList::Entry> entries;
    // Safe to reserve only because count was bounded by bytes.size() / 8 above.
    entries.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        QByteArray name;
        QList<QByteArray> lines;
        in >> name >> lines;
        // One truncated or malformed entry rejects the whole exact form, so read() turns to the
        // text.
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        entries.append({name, ItemRecord::fromLines(lines)});
    }
    return entries;
}

// Why entries would not read back as themselves once written, for the paste's report: the first
// entry that would not, or an empty text.
QByteArray unreadable(const QList<ItemList::Entry> &entries) {
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ItemList::Entry &entry = entries.at(i);
        if (const QString wrong = ReadsBack::entryProblem(entry.name, entry.record);
            !wrong.isEmpty()) {
            const QString text = QStringLiteral("item %1: ").arg(i + 1) + wrong;
            // The message is in the code page when it fits, else in UTF-8.
            return CodePage::fromUnicode(text).value_or(text.toUtf8());
        }
    }
    return {};
}

} // namespace

std::unique_ptr<QMimeData> ItemClipboard::mimeData(const QList<ItemList::Entry> &entries) {
    // An ItemList lets the catalogue writer produce the same text a file would hold.
    ItemList list;
    for (const ItemList::Entry &entry : entries)
        list.append(entry.name, entry.record);
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    WriteCatalogue(text, list);
    auto data = std::make_unique<QMimeData>();
    // The writer's bytes are in the code page; toUnicode() turns them into the text other programs
    // paste.
    data->setText(CodePage::toUnicode(text.data()));
    data->setData(mimeType(), exactBytes(entries));
    return data;
}

ItemClipboard::Read ItemClipboard::read(const QMimeData &data) {
    Read read;
    if (data.hasFormat(mimeType())) {
        if (std::optional<QList<ItemList::Entry>> exact = exactEntries(data.data(mimeType()))) {
            // Taken only as the same entries would come from their text.
            const QByteArray wrong = unreadable(*exact);
            if (wrong.isEmpty()) {
                read.entries = std::move(*exact);
                return read;
            }
            // The exact form is refused as a whole, and the text is tried next when there is one.
            read.messages.append("The items as copied would not read back (" + wrong + ")" +
                                 (data.hasText() ? ", so their text was read" : ""));
        }
    }
    if (!data.hasText())
        return read;
    const QString text = data.text();
    // One character outside the code page spoils the whole text; the message counts from 1, so the
    // third character reads "Character 3".
    const std::optional<QByteArray> bytes = CodePage::fromUnicode(text);
    if (!bytes) {
        const qsizetype at = CodePage::firstUnencodable(text);
        read.messages.append(QStringLiteral("Character %1 of the text has no place in a catalogue")
                                 .arg(at + 1)
                                 .toLatin1());
        return read;
    }
    QBuffer device;
    device.setData(*bytes);
    device.open(QIODevice::ReadOnly);
    ItemList list;
    MessageLog log;
    ReadCatalogue(device, list, log);
    // The reader's messages are kept even when entries were found.
    read.messages.append(log.lines());
    read.entries.reserve(list.count());
    for (qsizetype i = 0; i < list.count(); ++i)
        read.entries.append({list.name(i), list.record(i)});
    // Entries read from the text are also dropped as a whole if any would not read back, leaving
    // only messages.
    if (const QByteArray wrong = unreadable(read.entries); !wrong.isEmpty()) {
        read.entries.clear();
        read.messages.append("The text would not read back (" + wrong + ")");
    }
    return read;
}
