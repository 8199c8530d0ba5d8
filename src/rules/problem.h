#pragma once

#include "messagelog.h"

#include <QByteArray>
#include <QtGlobal>

// One problem of a catalogue: an error (the validation's or the reader's), a warning (never
// blocks anything) or a piece of information. Text is code page bytes, like the message log.
struct Problem {
    enum class Severity { Error, Warning, Information };
    using Kind = Fault::Kind;

    Severity severity = Severity::Error;
    // The fault's words without the log's indentation (Fault::text()).
    QByteArray message;
    // The record's line (the grid row) the problem is about; -1 when it concerns the whole item.
    int row = -1;
    // The file's line number for a reader's message; 0 for the problems of a stored item.
    qint64 line = 0;
    // What is wrong; the key and the value concerned (empty where the kind has none).
    Kind kind = Kind::Unspecified;
    QByteArray key;
    QByteArray value;
    // The items a note about the whole catalogue concerns; 0 otherwise.
    qint64 count = 0;
    // The item a reader's problem is about (Fault::item: the entry appended for a block without a
    // name), -1 for none. The problems of stored items leave it -1: their lists say whose they are.
    qsizetype item = -1;

    // The severity of a kind: the reader's and the validation's faults are errors, the notes
    // about the whole catalogue information, the rest warnings.
    static Severity severityOf(Kind kind) {
        switch (kind) {
        case Kind::Unspecified:
        case Kind::NoColon:
        case Kind::NoName:
        case Kind::NoRows:
        case Kind::MissingKey:
        case Kind::DuplicateKey:
        case Kind::EmptyValue:
        case Kind::BadArea:
            return Severity::Error;
        case Kind::UnknownKey:
        case Kind::TimestampFormat:
            return Severity::Information;
        default:
            return Severity::Warning;
        }
    }

    // The problem a fault record makes.
    static Problem of(const Fault &fault) {
        return {severityOf(fault.kind),
                fault.text(),
                fault.row,
                fault.line,
                fault.kind,
                fault.key,
                fault.value,
                fault.count,
                fault.item};
    }

    friend bool operator==(const Problem &, const Problem &) = default;
};
