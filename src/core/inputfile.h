#pragma once

#include <QByteArray>
#include <QtGlobal>

// A file open for reading a catalogue: a regular file, opened so that nothing else (a named pipe
// without a writer, a device) can block or feed it, or standard input, whatever that is. Closes
// the descriptor it opened.
class InputFile {
public:
    // Opens nativePath, the bytes given to the system as they are. Throws AppError with the file
    // error text: "File access denied" for a folder, "Not a regular file" for a pipe, a device or
    // a socket (links are followed).
    static InputFile open(const QByteArray &nativePath);
    // Standard input; read to its end with no size limit but memory.
    static InputFile standardInput();

    InputFile(InputFile &&other) noexcept;
    InputFile &operator=(InputFile &&) = delete;
    InputFile(const InputFile &) = delete;
    ~InputFile();

    // Bytes left to read when known (a regular file), else -1.
    qint64 size() const { return m_size; }
    const QByteArray &nativePath() const { return m_path; }

    // Reads up to max bytes; returns 0 at the end. Throws AppError on a read error.
    qsizetype read(char *dst, qsizetype max);

private:
    InputFile(int fd, bool owned, qint64 size, QByteArray path);

    int m_fd = -1;
    bool m_owned = false;
    qint64 m_size = -1;
    QByteArray m_path;
};
