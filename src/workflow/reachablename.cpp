/*
 * Gives Qt and the core a path to the file: its own text when that reaches the file, otherwise a
 * symbolic link in a temporary folder that lives as long as this object.
 */
#include "reachablename.h"

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

ReachableName::ReachableName(const FilePath &file)
    : m_path(file.text())
    , m_text(file.text()) {
    if (file.textReachesFile())
        return;
    // QTemporaryDir makes its folder with mode 0700: no one else can swap the link.
    auto folder = std::make_unique<QTemporaryDir>();
    // If any step fails, m_path stays the file's text.
    if (!folder->isValid())
        return;
    const QString link = folder->filePath(QStringLiteral("file"));
    if (::symlink(file.native().constData(), QFile::encodeName(link).constData()) != 0)
        return;
    m_path = link;
    m_folder = std::move(folder);
}

ReachableName::~ReachableName() = default;

QString ReachableName::shown(QString text) const {
    // Skipped when no link was made; otherwise every occurrence of the link's path is put back to
    // the text.
    if (m_path != m_text)
        text.replace(m_path, m_text);
    return text;
}
