#pragma once

#include <QByteArray>
#include <QString>

// A file's name twice: as a person reads it, and as the bytes the system knows it by. A name that
// came from the system (the command line) keeps its bytes even where they are no valid text, so
// that the file it names is the one read and written. Both forms are absolute: made so against
// the current folder, "." and ".." taken out by the letters, a symbolic link kept as the user's
// name for its file.
class FilePath {
public:
    FilePath() = default;
    // A name typed or chosen in a dialog; its bytes are the text's in the system's encoding.
    static FilePath fromText(const QString &path);
    // A name as the system's bytes (the command line); its text shows them as well as it can.
    static FilePath fromNative(const QByteArray &path);

    const QString &text() const { return m_text; }
    const QByteArray &native() const { return m_native; }
    bool isEmpty() const { return m_native.isEmpty(); }
    // Whether text() leads the system to the same bytes, so that a name that is text reaches the
    // file (Qt's file classes take no other).
    bool textReachesFile() const;

    friend bool operator==(const FilePath &, const FilePath &) = default;

private:
    QString m_text;
    QByteArray m_native;
};
