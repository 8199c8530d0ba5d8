#pragma once

#include <QString>

class ItemList;

// Saves a catalogue at a path so that what is at the path stays what it is:
// - a regular file, or a new one, is replaced through a temporary file beside it and a rename,
//   once every byte is on disk; owner, group and permissions are kept where the system allows,
//   and a symbolic link stays a link to the replaced file. A failure leaves the old file as it
//   was, byte for byte.
// - a regular file with several hard links is overwritten in place, so that every name keeps
//   seeing the same file: the output is prepared in full and its room on disk reserved before the
//   first byte changes, so a full disk is found while the old file is still whole.
// - a named pipe, a device, or a file reached through /proc (/dev/stdout, /dev/fd/N) is written
//   to directly, as a stream; a pipe that nobody reads from is an error, never a wait.
// Failures throw AppError with a text that says what happened.
class CatalogueSaver {
public:
    enum class Method { Replace, InPlace, Stream };
    enum class Result { Saved, NeedsInPlace };

    // Looks at what is at path now; nothing is opened yet.
    explicit CatalogueSaver(QString path);

    const QString &path() const { return m_path; }
    Method method() const { return m_method; }

    // Writes items. When the folder takes no temporary file but the existing file is writable,
    // nothing is touched and NeedsInPlace comes back, unless inPlaceAllowed: then the file is
    // overwritten in place like a hard-linked one. Once an in-place write has begun, a failure says
    // that the file may now be incomplete.
    Result save(const ItemList &items, bool inPlaceAllowed = false);

private:
    // False, with nothing touched, when no temporary file can be made beside a writable file.
    bool replace(const ItemList &items);
    void overwriteInPlace(const ItemList &items);
    void stream(const ItemList &items);
    bool existingFileIsWritable() const;

    QString m_path;
    Method m_method = Method::Replace;
    bool m_isDirectory = false;
    bool m_existsAsRegular = false;
    unsigned m_owner = 0;
    unsigned m_group = 0;
    unsigned m_mode = 0;
};
