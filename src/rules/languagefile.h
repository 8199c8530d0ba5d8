#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

// The language file (an INI file) as read once into memory: its sections, each with the names of
// its entries in file order. Only the names are kept; the values are never used.
class LanguageFile {
public:
    LanguageFile() = default; // empty: no sections

    // Lines end at CR LF, LF or a lone CR; a NUL ends the text. Lines are trimmed of bytes 32 and
    // below; empty lines and lines beginning with ";" are skipped. "[name]" opens a section (a
    // name seen before, in any case, starts that section anew); other lines before the first
    // section are ignored. An entry's name is the trimmed text before its first "=", empty
    // without one.
    static LanguageFile parse(QByteArrayView bytes);

    // No sane language file comes near this size; a larger one is refused unread.
    static constexpr qint64 MaxBytes = 64 * 1024 * 1024;

    // Reads path whole. A missing file gives an empty LanguageFile. One that exists but cannot be
    // opened or read, is larger than MaxBytes or is not a regular file (a pipe, a device) throws
    // AppError("Cannot open file \"<full path>\". <reason>").
    static LanguageFile read(const QString &path);

    // The entry names of section, in file order; empty when there is no such section. The
    // section name ignores case.
    QList<QByteArray> entryNames(QByteArrayView section) const;
    bool isEmpty() const { return m_sections.isEmpty(); }

private:
    struct Section {
        QByteArray name;
        QList<QByteArray> entries;
    };
    qsizetype indexOfSection(QByteArrayView name) const;
    static QByteArray foldedName(QByteArrayView name);

    QList<Section> m_sections;
    QHash<QByteArray, qsizetype> m_index; // folded section name to its place in m_sections
};

// The running executable's folder, ending in "/".
QString ProgramDirectory();

// LanguageFile::read of vandrel.lng beside the program; when none is there, of
// ../share/vandrel/vandrel.lng relative to the program's folder (an installed program).
LanguageFile OpenLanguageFile();
