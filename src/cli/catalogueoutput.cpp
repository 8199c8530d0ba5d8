#include "catalogueoutput.h"

#include "apperror.h"
#include "cataloguesaver.h"
#include "cataloguewriter.h"
#include "clifailure.h"
#include "commands.h"
#include "fileerror.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace Cli {

namespace {

// A name in text for a name in the system's bytes: a private folder holds a symbolic link to the
// name's folder, and, when the file's own name is not text either, a link to the file through it.
// The saver follows the file's link to the bytes given and makes its temporary file in the real
// folder through the folder's link. Both links and the folder are removed when this goes.
class NativeNameLink {
public:
    explicit NativeNameLink(const QByteArray &target)
        : m_target(target) {
        QByteArray folder =
            qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArrayLiteral("/tmp") : qgetenv("TMPDIR");
        folder += "/vandrel-cli-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr)
            fail(errno);
        m_folder = folder;

        const qsizetype slash = target.lastIndexOf('/');
        QByteArray targetFolder = slash < 0 ? QByteArray(".") : target.first(slash + 1);
        const QByteArray base = target.sliced(slash + 1);
        if (!targetFolder.startsWith('/')) {
            char cwd[PATH_MAX];
            if (::getcwd(cwd, sizeof cwd) == nullptr)
                fail(errno);
            targetFolder = QByteArray(cwd) + '/' + targetFolder;
        }
        m_folderLink = m_folder + "/d";
        if (::symlink(targetFolder.constData(), m_folderLink.constData()) != 0)
            fail(errno);
        m_name = m_folderLink + '/' + base;
        if (QFile::encodeName(QFile::decodeName(base)) != base) {
            m_fileLink = m_folder + "/out";
            if (::symlink(m_name.constData(), m_fileLink.constData()) != 0)
                fail(errno);
            m_name = m_fileLink;
        }
    }
    ~NativeNameLink() { removeAll(); }
    NativeNameLink(const NativeNameLink &) = delete;
    NativeNameLink &operator=(const NativeNameLink &) = delete;

    // The name to give the saver, valid text.
    const QByteArray &name() const { return m_name; }

private:
    [[noreturn]] void fail(int error) {
        removeAll();
        throw CliFailure{m_target, FileError::textForNative(error, m_target), error};
    }
    void removeAll() {
        if (!m_fileLink.isEmpty())
            ::unlink(m_fileLink.constData());
        if (!m_folderLink.isEmpty())
            ::unlink(m_folderLink.constData());
        if (!m_folder.isEmpty())
            ::rmdir(m_folder.constData());
        m_fileLink.clear();
        m_folderLink.clear();
        m_folder.clear();
    }

    QByteArray m_target;
    QByteArray m_folder;
    QByteArray m_folderLink;
    QByteArray m_fileLink;
    QByteArray m_name;
};

bool save(const QString &name, const QByteArray &out, const QByteArray &alias,
          const ItemList &items, bool inPlace) {
    try {
        return CatalogueSaver(name).save(items, inPlace) == CatalogueSaver::Result::Saved;
    } catch (const AppError &error) {
        throw CliFailure{out, error.text(), error.systemError(), alias};
    } catch (const std::bad_alloc &) {
        throw CliFailure{out, QStringLiteral("Out of memory"), 0};
    }
}

} // namespace

bool writeCatalogue(const QByteArray &out, const ItemList &items, bool inPlace) {
    if (out == "-") {
        forFile("standard output", [&] {
            QFile stdOut;
            if (!stdOut.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered,
                             QFileDevice::DontCloseHandle))
                FileError::raise(EBADF);
            WriteCatalogue(stdOut, items);
        });
        return true;
    }
    const QString name = QFile::decodeName(out);
    if (QFile::encodeName(name) == out)
        return save(name, out, {}, items, inPlace);
    const NativeNameLink link(out);
    return save(QFile::decodeName(link.name()), out, link.name(), items, inPlace);
}

} // namespace Cli
