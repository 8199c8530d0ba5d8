#pragma once

#include <QByteArray>
#include <QtGlobal>

// One problem of a catalogue: an error (the validation's or the reader's), a warning (never
// blocks anything) or a piece of information. Text is code page bytes, like the message log.
struct Problem {
    enum class Severity { Error, Warning, Information };

    Severity severity = Severity::Error;
    QByteArray message;
    // The record's line (the grid row) the problem is about; -1 when it concerns the whole item.
    int row = -1;
    // The file's line number for a reader's message; 0 for the problems of a stored item.
    qint64 line = 0;

    friend bool operator==(const Problem &, const Problem &) = default;
};
