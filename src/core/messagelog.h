#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class ListObserver;

// A fault found in the catalogue's data, as a record: what is wrong (kind), where (item, row,
// line) and the key and value concerned. text() words it; nothing reads a text back.
struct Fault {
    enum class Kind : quint8 {
        Unspecified,
        // The reader's; line is the file's line. NoColon: value holds the logical line, at which
        // reading stopped. NoName: item is the entry appended as "[UNNAMED]".
        NoColon,
        NoName,
        // The validation's; row is the row concerned, -1 for the whole item. MissingKey, EmptyValue
        // and DuplicateKey name their key; DuplicateKey's row is the earlier of the two rows;
        // BadArea holds the value.
        NoRows,
        MissingKey,
        DuplicateKey,
        EmptyValue,
        BadArea,
        // Warnings about one value of an item: key and value of row.
        BadIcon,
        BadUrl,
        BadHost,
        AreaOutOfRange,
        BadTimestamp,
        Mojibake,
        // Warnings about a NAZEV or IDPOLOZKY value that another item holds too.
        DuplicateName,
        DuplicateId,
        // Notes about the whole catalogue, count the items concerned. UnknownKey names the key,
        // TimestampFormat holds the form the TIMESTAMP values have as value.
        UnknownKey,
        TimestampFormat,
    };

    Kind kind = Kind::Unspecified;
    QByteArray key;
    QByteArray value;
    qsizetype item = -1;
    int row = -1;
    qint64 line = 0;
    qint64 count = 0;

    // The words for the fault, without the log's indentation: "Chybi parametr TYP",
    // "PARSER: Line 7: Blok nema NAZEV". Warnings cut a long value to 80 bytes and "...".
    QByteArray text() const;
    // The fault as the message log holds it: the validation's faults indented by two spaces.
    QByteArray logLine() const;
    // Appends the log line of a fault given by its parts (views, kept by nobody) to out: what
    // logLine() gives for a Fault holding them, without making one.
    static void appendLogLine(QByteArray &out, Kind kind, QByteArrayView key, QByteArrayView value,
                              qint64 line = 0, qint64 count = 0);

    friend bool operator==(const Fault &, const Fault &) = default;
};
// Its members move as bytes: a list of faults grows by moving its memory, not fault by fault.
Q_DECLARE_TYPEINFO(Fault, Q_RELOCATABLE_TYPE);

// Messages for the user, in order: lines are only appended, or the whole log is cleared.
class MessageLog {
public:
    qsizetype count() const { return m_lines.size(); }
    const QByteArray &line(qsizetype index) const { return m_lines.at(index); }
    const QList<QByteArray> &lines() const { return m_lines; }
    // The records of the lines appended as faults, in order.
    const QList<Fault> &faults() const { return m_faults; }

    void append(QByteArray line);
    // Appends fault.logLine() and keeps the record.
    void append(Fault fault);
    // The same, with line already worded as fault.logLine() words it (taken from another log).
    void append(Fault fault, QByteArray line);
    void clear();

    // At most one observer; nullptr detaches it. The observer must outlive its attachment.
    void setObserver(ListObserver *observer) { m_observer = observer; }

private:
    QList<QByteArray> m_lines;
    QList<Fault> m_faults;
    ListObserver *m_observer = nullptr;
};
