#include "backupcommand.h"

#include "apperror.h"
#include "clifailure.h"
#include "commands.h"
#include "savebackup.h"

#include <QFile>

namespace Cli {

void refuseInterruptedSave(const QByteArray &file) {
    if (file == "-")
        return;
    std::optional<QByteArray> backup;
    forFile(file, [&] { backup = SaveBackup::find(file); });
    if (!backup)
        return;
    const QString shown = QFile::decodeName(*backup);
    try {
        forFile(file, [&] {
            throw AppError(
                QStringLiteral("a save of this file was interrupted; its previous content is "
                               "in %1 (\"vandrel-cli restore FILE\" puts it back, "
                               "--ignore-backup goes on without it)")
                    .arg(shown));
        });
    } catch (CliFailure &failure) {
        // The backup is named by its bytes, as the file is.
        failure.names.append({shown.toUtf8(), *backup});
        throw;
    }
}

int restore(const Arguments &args) {
    if (args.files.size() != 1) {
        printError("usage: vandrel-cli restore FILE");
        return ExitFailure;
    }
    const QByteArray &file = args.files.first();
    if (file == "-") {
        printError("restore puts a file back; standard input has no backup");
        return ExitFailure;
    }
    try {
        SaveBackup::restore(file);
    } catch (const AppError &error) {
        // The texts name the file as text shows it; printed, it is the bytes given.
        QByteArray text = error.text().toUtf8();
        const QByteArray shown = QFile::decodeName(file).toUtf8();
        if (shown != file)
            text.replace(shown, file);
        printError(text);
        return ExitFailure;
    }
    return ExitOk;
}

} // namespace Cli
