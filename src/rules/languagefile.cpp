/*
 * Reads the language file's section and entry names into memory, indexed by case-folded section
 * name, and finds the file beside the program or in its installed data folder. parse() does the
 * work on bytes. read() supplies them from disk, treating a missing file as empty.
 */
#include "languagefile.h"

#include "apperror.h"
#include "blanks.h"
#include "codepage.h"
#include "wholefile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>

LanguageFile LanguageFile::parse(QByteArrayView bytes) {
    // Text after the first NUL is dropped before any line is split.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes = bytes.first(nul);

    LanguageFile file;
    qsizetype current = -1; // the section that lines belong to
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        const QByteArrayView line = trimBlanks(bytes.sliced(pos, end - pos));
        pos = end;
        // A CR directly followed by LF is one line end, while a lone CR or LF each end a line. So
        // "a\r\r\nb" gives the lines a, an empty line, then b.
        if (pos < bytes.size()) {
            const bool crlf =
                bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n';
            pos += crlf ? 2 : 1;
        }

        if (line.isEmpty() || line.front() == ';')
            continue;
        // At least two bytes are needed, so "[" alone is no section. The name inside is trimmed,
        // so "[ Menu ]" opens Menu.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const QByteArrayView name = trimBlanks(line.sliced(1, line.size() - 2));
            const QByteArray folded = foldedName(name);
            const auto known = file.m_index.constFind(folded);
            if (known != file.m_index.cend()) {
                // The later section counts: it starts again where the earlier one stood.
                current = *known;
                file.m_sections[current].entries.clear();
            } else {
                current = file.m_sections.size();
                file.m_sections.append(Section{name.toByteArray(), {}});
                file.m_index.insert(folded, current);
            }
            continue;
        }
        if (current < 0)
            continue;
        const qsizetype eq = line.indexOf('=');
        // A line without "=" still adds an entry with an empty name, so entryNames() counts it.
        file.m_sections[current].entries.append(eq < 0 ? QByteArray()
                                                       : trimBlanks(line.first(eq)).toByteArray());
    }
    return file;
}

LanguageFile LanguageFile::read(const QString &path) {
    QByteArray bytes;
    const int error = WholeFile::read(path, bytes, MaxBytes);
    // ENOENT and ENOTDIR mean nothing is at that path (or a part of it is not a folder), which
    // gives an empty file, not an error.
    if (error == ENOENT || error == ENOTDIR)
        return LanguageFile();
    if (error != 0) {
        throw AppError(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(QFileInfo(path).absoluteFilePath(), WholeFile::reason(error)));
    }
    return parse(bytes);
}

QList<QByteArray> LanguageFile::entryNames(QByteArrayView section) const {
    const qsizetype index = indexOfSection(section);
    return index < 0 ? QList<QByteArray>() : m_sections.at(index).entries;
}

qsizetype LanguageFile::indexOfSection(QByteArrayView name) const {
    return m_index.value(foldedName(name), -1);
}

// The same folding serves parse() and the lookups, so section names match in any case.
QByteArray LanguageFile::foldedName(QByteArrayView name) {
    QByteArray folded(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i)
        folded[i] = char(CodePage::foldCase(uchar(name[i])));
    return folded;
}

// /proc/self/exe links to the running executable; the folder of its canonical path is the
// program's folder.
QString ProgramDirectory() {
    // Without an application object Qt cannot say; the kernel can.
    QString folder =
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
    if (!folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    return folder;
}

LanguageFile OpenLanguageFile() {
    // Beside the program first; an installed program keeps it in its data folder,
    // <prefix>/share/vandrel beside <prefix>/bin.
    const QString beside = ProgramDirectory() + QStringLiteral("vandrel.lng");
    const QString installed = ProgramDirectory() + QStringLiteral("../share/vandrel/vandrel.lng");
    // The installed path is read only when nothing is beside the program and it exists. Otherwise
    // reading the missing beside path gives an empty LanguageFile.
    if (!QFileInfo::exists(beside) && QFileInfo::exists(installed))
        return LanguageFile::read(QFileInfo(installed).absoluteFilePath());
    return LanguageFile::read(beside);
}
