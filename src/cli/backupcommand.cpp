/*
 * Handles backups on the command line around SaveBackup and SaveLock. FileLocks holds one lock per
 * named file for its lifetime, settleInterruptedSave inspects a file's leftover backup and reports
 * or throws by its state, and restore runs the restore command. Failures raised inside forFile
 * arrive as CliFailure naming the file. printable puts the given bytes in place of their decoded
 * form in messages, so names that are not valid text print as given.
 */
#include "backupcommand.h"

#include "apperror.h"
#include "clifailure.h"
#include "commands.h"
#include "savebackup.h"
#include "savelock.h"
#include "savesystem.h"

#include <QFile>

namespace Cli {

namespace {

// The texts name files as text shows them; printed, a file is the bytes given.
QByteArray printable(const QString &text, const QByteArray &file) {
    QByteArray bytes = text.toUtf8();
    const QByteArray shown = QFile::decodeName(file).toUtf8();
    // Equal only when the name decodes without loss; otherwise each decoded occurrence in the text
    // is swapped for the raw bytes.
    if (shown != file)
        bytes.replace(shown, file);
    return bytes;
}

} // namespace

FileLocks::FileLocks(const QList<QByteArray> &files) {
    for (const QByteArray &file : files) {
        // Standard input has no file to lock.
        if (file == "-")
            continue;
        forFile(file, [&] {
            m_held.push_back(std::make_unique<SaveLock::Held>(file, QFile::decodeName(file),
                                                              SaveSystem::real()));
        });
    }
}

FileLocks::~FileLocks() = default;

void settleInterruptedSave(const QByteArray &file, bool ignoreBackup) {
    if (file == "-" || ignoreBackup)
        return;
    SaveBackup::Found found;
    forFile(file, [&] { found = SaveBackup::settle(file, SaveSystem::real()); });
    if (!found.foreign.isEmpty())
        printError(file + ": " + found.foreign +
                   " is a file of another program, not a backup of this file; it is left alone");
    // Only Damaged falls through to the throw; every other state returns after any message.
    switch (found.state) {
    case SaveBackup::State::None:
    case SaveBackup::State::Foreign:
    case SaveBackup::State::Untouched:
        return;
    case SaveBackup::State::Complete:
        printError(
            printable(QStringLiteral("The last save of %1 was complete; its backup was removed")
                          .arg(QFile::decodeName(file)),
                      file));
        return;
    case SaveBackup::State::Damaged:
        break;
    }
    const QString shown = QFile::decodeName(found.backup);
    try {
        // The throw goes through forFile so that it comes out as a CliFailure named after the
        // file, which the catch below extends.
        forFile(file, [&] {
            throw AppError(
                QStringLiteral("a save of this file was interrupted and the file is damaged; its "
                               "previous content is in %1 (\"vandrel-cli restore FILE\" puts it "
                               "back, --ignore-backup goes on without it and keeps the backup)")
                    .arg(shown));
        });
    } catch (CliFailure &failure) {
        // The backup is named by its bytes, as the file is.
        failure.names.append({shown.toUtf8(), found.backup});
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
        // The message, on success or error, names the file as text; printable restores its bytes.
        const QString done = SaveBackup::restore(file);
        printError(printable(done, file));
    } catch (const AppError &error) {
        printError(printable(error.text(), file));
        return ExitFailure;
    }
    return ExitOk;
}

} // namespace Cli
