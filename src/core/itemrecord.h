#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// One item's lines KEY=value, in order, as bytes. The key of a line is the text before its first
// "=", the value everything after it; a line without "=" has an empty key and value. Keys may
// repeat. All lines live in one buffer, so a record costs little beyond its text.
class ItemRecord {
public:
    ItemRecord() = default;
    // A record holding lines, in order.
    static ItemRecord fromLines(const QList<QByteArray> &lines);

    qsizetype count() const { return m_ends.size(); }
    bool isEmpty() const { return m_ends.isEmpty(); }

    // Views stay valid until the record is next changed or destroyed.
    QByteArrayView lineView(qsizetype index) const;
    QByteArray line(qsizetype index) const { return lineView(index).toByteArray(); }
    QByteArray key(qsizetype index) const { return keyOf(lineView(index)).toByteArray(); }
    QByteArray value(qsizetype index) const { return valueOf(lineView(index)).toByteArray(); }

    // First line whose key equals key ignoring letter case (code page folding), or -1.
    qsizetype indexOfKey(QByteArrayView key) const;
    // Value of that line; empty when there is none.
    QByteArray valueOfKey(QByteArrayView key) const;

    void append(QByteArrayView line);
    void clear();
    // Replaces all lines by a copy of other's / of lines, in order.
    void assign(const ItemRecord &other) { *this = other; }
    void assign(const QList<QByteArray> &lines) { *this = fromLines(lines); }

    QList<QByteArray> lines() const;
    // The whole text of the record, lines joined without separators; with lineEnds() it is the
    // record's storage.
    const QByteArray &text() const { return m_text; }

    // Drops spare capacity once a record is complete.
    void squeeze();

    friend bool operator==(const ItemRecord &a, const ItemRecord &b) {
        return a.m_ends == b.m_ends && a.m_text == b.m_text;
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
        // The open record; afterwards none is open.
        ItemRecord take();
        // Drops the open record.
        void discard();

    private:
        QByteArray m_text;
        QList<qsizetype> m_ends;
        bool m_open = false;
    };

private:
    QByteArray m_text;
    QList<qsizetype> m_ends; // end offset of each line in m_text
};
