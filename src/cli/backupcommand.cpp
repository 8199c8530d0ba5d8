#include "backupcommand.h"

#include "clifailure.h"
#include "commands.h"
#include "savebackup.h"

#include <QFile>

namespace Cli {

void refuseInterruptedSave(const QByteArray &file) {
    if (file == "-")
        return;
    const QString name = QFile::decodeName(file);
    if (QFile::encodeName(name) != file)
        return;
    std::optional<QString> backup;
    forFile(file, [&] { backup = SaveBackup::find(name); });
    if (backup)
        throw CliFailure{file,
                         QStringLiteral("a save of this file was interrupted; its previous content "
                                        "is in %1 (\"vandrel-cli restore FILE\" puts it back, "
                                        "--ignore-backup goes on without it)")
                             .arg(*backup),
                         0};
}

int restore(const Arguments &args) {
    if (args.files.size() != 1) {
        printError("usage: vandrel-cli restore FILE");
        return ExitFailure;
    }
    const QByteArray &file = args.files.first();
    const QString name = QFile::decodeName(file);
    if (file == "-") {
        printError("restore puts a file back; standard input has no backup");
        return ExitFailure;
    }
    if (QFile::encodeName(name) != file)
        throw CliFailure{file,
                         QStringLiteral("Cannot use a file name that is not valid in the "
                                        "system's encoding"),
                         0};
    SaveBackup::restore(name);
    return ExitOk;
}

} // namespace Cli
