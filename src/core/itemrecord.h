#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// One item's lines KEY=value, in order, as bytes. The key of a line is the text before its first
// "=", the value everything after it; a line without "=" has an empty key and value. Keys may
// repeat. A record's data is the lines' text followed by the end offset of each line, so that it
// costs little beyond its text; it has an allocation of its own, or lies in a block that many
// records share (an Arena). Either way a copy shares the data and stays valid however long it
// lives.
class ItemRecord {
public:
    ItemRecord() = default;
    // A record holding lines, in order.
    static ItemRecord fromLines(const QList<QByteArray> &lines);

    qsizetype count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // Views stay valid until the record is next changed or destroyed.
    QByteArrayView lineView(qsizetype index) const;
    QByteArray line(qsizetype index) const { return lineView(index).toByteArray(); }
    QByteArray key(qsizetype index) const { return keyOf(lineView(index)).toByteArray(); }
    QByteArray value(qsizetype index) const { return valueOf(lineView(index)).toByteArray(); }

    // First line whose key equals key ignoring letter case (code page folding), or -1.
    qsizetype indexOfKey(QByteArrayView key) const;
    // Value of that line; empty when there is none.
    QByteArray valueOfKey(QByteArrayView key) const;

    // Appends a line; costs time in proportion to the record's line count (build large records
    // with fromLines() or a Builder).
    void append(QByteArrayView line);
    void clear();
    // Replaces all lines by a copy of other's / of lines, in order.
    void assign(const ItemRecord &other) { *this = other; }
    void assign(const QList<QByteArray> &lines) { *this = fromLines(lines); }

    QList<QByteArray> lines() const;
    // The text of all lines joined without separators.
    QByteArrayView text() const { return QByteArrayView(m_data.constData(), textSize()); }

    // Drops spare capacity once a record is complete.
    void squeeze() { m_data.squeeze(); }

    friend bool operator==(const ItemRecord &a, const ItemRecord &b) {
        return a.m_count == b.m_count && a.m_data == b.m_data;
    }

    static QByteArrayView keyOf(QByteArrayView line);
    static QByteArrayView valueOf(QByteArrayView line);

    // Keeps many small byte arrays (records, names) in large shared blocks, so that each costs
    // a copy instead of an allocation of its own, and freeing them costs a few calls. Each array
    // handed out is a QByteArray whose data lies in a block and which holds that block (counted
    // as Qt counts sharing): it stays valid, and copies and changes like any other, however long
    // it lives; a block is freed with its last holder. Arrays too large for a block get an
    // allocation of their own. Not copied: two arenas never write into one block.
    class Arena {
    public:
        Arena() = default;
        Arena(const Arena &) = delete;
        Arena &operator=(const Arena &) = delete;

        // A copy of bytes (followed by a '\0', as in every QByteArray).
        QByteArray copy(QByteArrayView bytes);
        // Later copies go to a new block; the current one lives as long as its arrays.
        void release();

        // Asks the system to back the memory at data with large pages where it can (blocks of
        // many MB that are written once through), a hint without effect on the contents.
        static void adviseLargePages(const void *data, qsizetype size);

    private:
        friend class ItemRecord;
        // Room for size bytes and a '\0' in the current block, or in a new one when they do not
        // fit; nullptr when size is too large for a block.
        char *room(qsizetype size);
        // The size bytes written at at (given by room()) as an array that holds the block.
        QByteArray hold(char *at, qsizetype size);

        QByteArray m_block;
        char *m_begin = nullptr; // m_block's bytes, written only here
        qsizetype m_used = 0;
        qsizetype m_size = 0;
        // Blocks grow with the arena's use: small catalogues take little, large ones few calls.
        static constexpr qsizetype kFirstBlock = qsizetype(1) << 16;
        qsizetype m_nextSize = kFirstBlock;
    };

    // Builds records line by line in reusable buffers and hands each out at its exact size, so
    // that a reader of many records neither reallocates per line nor leaves spare capacity.
    class Builder {
    public:
        bool isOpen() const { return m_open; }
        // Appends the line key=value, opening a record when none is open.
        void appendKeyValue(QByteArrayView key, QByteArrayView value);

        // A line given in pieces: beginLine(), appendPiece() for each piece, then
        // endLineAtColon(), which splits the text at its first ":" into key=value with the blanks
        // around both trimmed and returns the key's size. Without a ":" it returns -1 and the
        // line stays pending (pendingLine()); the next beginLine() or take() drops it.
        void beginLine();
        void appendPiece(QByteArrayView piece) { m_text.append(piece); }
        qsizetype endLineAtColon();
        QByteArrayView pendingLine() const;
        // The line last appended.
        QByteArrayView lastLine() const;
        // The lines appended to the open record so far, and one of them.
        qsizetype lineCount() const { return m_ends.size(); }
        QByteArrayView line(qsizetype index) const;

        // The open record; afterwards none is open.
        ItemRecord take();
        // The same, its data kept in arena's blocks.
        ItemRecord take(Arena &arena);
        // Drops the open record.
        void discard();

    private:
        QByteArray m_text;
        QList<qsizetype> m_ends;
        qsizetype m_lineStart = 0;
        bool m_open = false;
    };

private:
    // Width of an end offset: the fewest bytes (2, 4 or 8) that hold the text's size. The data
    // holds the text, then m_count ends of that width; the width is recognised from the data's
    // size, since text of a wider table never fits a narrower one.
    static int endWidth(quint64 textSize) {
        return textSize <= 0xffffu ? 2 : textSize <= 0xffffffffu ? 4 : 8;
    }
    int width() const {
        const quint64 size = quint64(m_data.size());
        const quint64 count = quint64(m_count);
        return size - 2 * count <= 0xffffu ? 2 : size - 4 * count <= 0xffffffffu ? 4 : 8;
    }
    qsizetype textSize() const { return m_data.size() - width() * m_count; }
    qsizetype endAt(qsizetype index) const;
    static ItemRecord fromParts(QByteArrayView text, const qsizetype *ends, qsizetype count);
    // Writes text, then the table of count ends, at out (size: dataSize()).
    static void writeParts(char *out, QByteArrayView text, const qsizetype *ends, qsizetype count);
    static qsizetype dataSize(qsizetype textSize, qsizetype count) {
        return textSize + count * endWidth(quint64(textSize));
    }

    QByteArray m_data;
    qsizetype m_count = 0;
};

Q_DECLARE_TYPEINFO(ItemRecord, Q_RELOCATABLE_TYPE);
