#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// One item's lines KEY=value, in order, as bytes. The key of a line is the text before its first
// "=", the value everything after it; a line without "=" has an empty key and value. Keys may
// repeat. A record is one allocation: the lines' text followed by the end offset of each line, so
// that it costs little beyond its text.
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

        // The open record; afterwards none is open.
        ItemRecord take();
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

    QByteArray m_data;
    qsizetype m_count = 0;
};

Q_DECLARE_TYPEINFO(ItemRecord, Q_RELOCATABLE_TYPE);
