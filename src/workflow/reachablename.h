#pragma once

#include "filepath.h"

#include <QString>

#include <memory>

class QTemporaryDir;

// The name to hand Qt and the core for a file: its text where that leads to the file's bytes;
// otherwise a symbolic link to those bytes, in a folder of its own that only this user may enter,
// removed with this object. The core follows links wherever it opens, looks at or saves a file,
// so it reaches the file the user named, and a save replaces that file, never the link.
class ReachableName {
public:
    explicit ReachableName(const FilePath &file);
    ~ReachableName();
    ReachableName(const ReachableName &) = delete;
    ReachableName &operator=(const ReachableName &) = delete;

    const QString &path() const { return m_path; }
    // text with the link's name put back to the file's, for a message that names it.
    QString shown(QString text) const;

private:
    QString m_path;
    QString m_text;
    std::unique_ptr<QTemporaryDir> m_folder;
};
