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

// A private folder holding one symbolic link to a name in the system's bytes; both are removed
// when it goes.
class NativeNameLink {
public:
    explicit NativeNameLink(const QByteArray &target) {
        QByteArray folder =
            qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArrayLiteral("/tmp") : qgetenv("TMPDIR");
        folder += "/vandrel-cli-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr)
            throw CliFailure{target, FileError::textForNative(errno, folder), errno};
        m_folder = folder;
        QByteArray absolute = target;
        if (!absolute.startsWith('/')) {
            char cwd[PATH_MAX];
            if (::getcwd(cwd, sizeof cwd) == nullptr) {
                const int error = errno;
                ::rmdir(m_folder.constData());
                throw CliFailure{target, FileError::textForNative(error, target), error};
            }
            absolute = QByteArray(cwd) + '/' + target;
        }
        m_link = m_folder + "/out";
        if (::symlink(absolute.constData(), m_link.constData()) != 0) {
            const int error = errno;
            ::rmdir(m_folder.constData());
            throw CliFailure{target, FileError::textForNative(error, target), error};
        }
    }
    ~NativeNameLink() {
        ::unlink(m_link.constData());
        ::rmdir(m_folder.constData());
    }
    NativeNameLink(const NativeNameLink &) = delete;
    NativeNameLink &operator=(const NativeNameLink &) = delete;

    const QByteArray &link() const { return m_link; }

private:
    QByteArray m_folder;
    QByteArray m_link;
};

bool save(const QString &name, const QByteArray &out, const QByteArray &alias,
          const ItemList &items, bool inPlace, SaveSystem &system) {
    try {
        return CatalogueSaver(name, system).save(items, inPlace) == CatalogueSaver::Result::Saved;
    } catch (const AppError &error) {
        throw CliFailure{out, error.text(), error.systemError(), alias};
    } catch (const std::bad_alloc &) {
        throw CliFailure{out, QStringLiteral("Out of memory"), 0};
    }
}

} // namespace

bool writeCatalogue(const QByteArray &out, const ItemList &items, bool inPlace,
                    SaveSystem &system) {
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
        return save(name, out, {}, items, inPlace, system);
    const NativeNameLink link(out);
    return save(QFile::decodeName(link.link()), out, link.link(), items, inPlace, system);
}

bool writeCatalogue(const QByteArray &out, const ItemList &items, bool inPlace) {
    return writeCatalogue(out, items, inPlace, SaveSystem::real());
}

} // namespace Cli
