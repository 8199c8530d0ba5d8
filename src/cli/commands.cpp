/*
 * Carries out the command line's commands. run settles file locks and interrupted saves,
 * dispatches to a command, and turns any failure into one stderr line with exit status 2. Work on
 * a named file goes through forFile, which rewraps an AppError or out-of-memory as a CliFailure
 * carrying the path as given. Work on stdout goes through writingOut, which names standard output
 * instead. Commands read with readInput into the process-long list from catalogueUntilExit, write
 * with writeCatalogue, and take their status from statusOf. printFailure and printError build each
 * message line, and writeError sends it to stderr while swallowing its own failure.
 */
#include "commands.h"

#include "apperror.h"
#include "backupcommand.h"
#include "bufferedoutput.h"
#include "catalogueexport.h"
#include "cataloguereader.h"
#include "cataloguesaver.h"
#include "cataloguewriter.h"
#include "clifailure.h"
#include "codepage.h"
#include "diffcommand.h"
#include "exportcommand.h"
#include "fileerror.h"
#include "importjsoncommand.h"
#include "inputfile.h"
#include "itemlist.h"
#include "messagelog.h"
#include "setcommand.h"
#include "standarddescriptors.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <unistd.h>

namespace Cli {

namespace {

// Used as the path of failures and messages about an output of "-", so such a failure reads
// "standard output: ...".
const QByteArray kStandardOutput = QByteArrayLiteral("standard output");

// Checks only the number of files; when it differs from wanted, the usage is printed and true
// returned. For example, dump with two files prints "usage: vandrel-cli dump FILE".
bool wrongArguments(const Arguments &args, qsizetype wanted, const char *usage) {
    if (args.files.size() == wanted)
        return false;
    printError(QByteArray("usage: vandrel-cli ") + usage);
    return true;
}

// Writes bytes to stderr as they are; a failure there has nowhere to be reported.
void writeError(QByteArrayView bytes) {
    // An AppError from the buffered write is dropped, because reporting it would itself need
    // stderr.
    try {
        BufferedOutput err(STDERR_FILENO);
        err.append(bytes);
        err.flush();
    } catch (const AppError &) {
    }
}

// The C library's wording of the error number, appended by printFailure after texts that begin
// "I/O error".
QByteArray systemReason(int error) {
    return QByteArray(std::strerror(error));
}

} // namespace

ReadOutcome readInput(const QByteArray &arg, ItemList &items, MessageLog &log) {
    ReadOutcome outcome;
    // The file is opened inside forFile. A failure to open or read it therefore becomes a
    // CliFailure naming "standard input" for "-", or the argument's bytes otherwise.
    forFile(inputName(arg), [&] {
        InputFile file = arg == "-" ? InputFile::standardInput() : InputFile::open(arg);
        outcome = ReadCatalogue(file, items, log);
    });
    return outcome;
}

int statusOf(const ReadOutcome &outcome, const MessageLog &log) {
    // A stop outranks reported messages: a read that stopped early and also logged messages gives
    // 3, not 1. Only no stop and an empty log give 0.
    return outcome.stoppedEarly() ? ExitStoppedEarly : log.count() == 0 ? ExitOk : ExitReported;
}

QByteArray noBackupText(const QByteArray &out) {
    // The saver words it; the name goes in as the bytes given, which its text may not carry.
    static const QString kPlace = QStringLiteral("\x01");
    // The saver's text is built around the placeholder "\x01", whose bytes are then replaced by
    // out. A name that is not UTF-8 therefore prints as the bytes given, never passing through
    // QString.
    return CatalogueSaver::noBackupText(kPlace).toUtf8().replace(kPlace.toUtf8(), out);
}

// For "-", the items go straight to stdout without a saver, so saved stays true and only a throw
// signals failure. A named file goes through CatalogueSaver, and its notes are printed prefixed
// with out even when the save succeeded.
bool writeCatalogue(const QByteArray &out, const ItemList &items, bool inPlace) {
    bool saved = true;
    if (out == "-") {
        forFile(kStandardOutput, [&] {
            QFile stdOut;
            // The descriptor is written unbuffered and left open when stdOut is destroyed. If Qt
            // refuses to open it, the failure is raised as EBADF, so it reads as a bad descriptor.
            if (!stdOut.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered,
                             QFileDevice::DontCloseHandle))
                FileError::raise(EBADF);
            WriteCatalogue(stdOut, items);
        });
        return saved;
    }
    forFile(out, [&] {
        CatalogueSaver saver(out);
        saved = saver.save(items, inPlace) == CatalogueSaver::Result::Saved;
        for (const QString &note : saver.notes())
            printError(out + ": " + note.toUtf8());
    });
    return saved;
}

QByteArray inputName(const QByteArray &arg) {
    return arg == "-" ? QByteArrayLiteral("standard input") : arg;
}

void forFile(QByteArrayView path, const std::function<void()> &work) {
    try {
        work();
    } catch (const AppError &error) {
        const QByteArray given = path.toByteArray();
        // shown is the name as Qt decodes it to text. alias is filled only when that differs from
        // the raw bytes, so printFailure can swap the decoded form back to the bytes given.
        const QByteArray shown = QFile::decodeName(given).toUtf8();
        throw CliFailure{given, error.text(), error.systemError(),
                         shown == given ? QByteArray() : shown};
    } catch (const std::bad_alloc &) {
        // Out-of-memory carries no system error number, so printFailure adds no system reason to
        // it.
        throw CliFailure{path.toByteArray(), QStringLiteral("Out of memory"), 0};
    }
}

void printFailure(const CliFailure &failure) {
    // A text that already starts with the file's name (the saver's often do) is not named twice.
    QByteArray reason = failure.text.toUtf8();
    // Other names and then the file's own alias are turned back into raw bytes first. The
    // startsWith test below then compares raw bytes with raw bytes.
    for (const auto &[shown, bytes] : failure.names)
        reason.replace(shown, bytes);
    if (!failure.alias.isEmpty())
        reason.replace(failure.alias, failure.path);
    const qsizetype n = failure.path.size();
    // A ':' or ' ' must follow the path. For path "x.deu", the text "x.deu: locked" is printed as
    // it stands, "locked" becomes "x.deu: locked", and a path "a" never matches a text "abc: ...".
    const bool named = reason.startsWith(failure.path) && reason.size() > n &&
                       (reason[n] == ':' || reason[n] == ' ');
    QByteArray text = named ? reason : failure.path + ": " + reason;
    // The system's reason is added only for a positive number and a text beginning "I/O error".
    // For example, systemError 28 appends the strerror wording in parentheses.
    if (failure.systemError > 0 && failure.text.startsWith(u"I/O error"))
        text += " (" + systemReason(failure.systemError) + ')';
    printError(text);
}

void printError(QByteArrayView text) {
    QByteArray line;
    // The whole line is built first so it reaches stderr in a single buffered write. The extra 16
    // bytes cover the 13-byte prefix and the line end.
    line.reserve(text.size() + 16);
    line.append("vandrel-cli: ").append(text).append('\n');
    writeError(line);
}

// Unlike forFile, this catches only AppError. An out-of-memory here reaches run's own
// std::bad_alloc handler.
void writingOut(const std::function<void()> &work) {
    try {
        work();
    } catch (const AppError &error) {
        throw CliFailure{kStandardOutput, error.text(), error.systemError()};
    }
}

void writeOut(QByteArrayView bytes) {
    writingOut([&] {
        BufferedOutput out(STDOUT_FILENO);
        out.append(bytes);
        out.flush();
    });
}

ItemList &catalogueUntilExit() {
    // The pointer is never deleted, and clear() empties whatever an earlier call filled. Every
    // caller in a run therefore gets the same list, empty.
    static ItemList *const items = new ItemList;
    items->clear();
    return *items;
}

int dump(const Arguments &args) {
    if (wrongArguments(args, 1, "dump FILE"))
        return ExitFailure;
    ItemList &items = catalogueUntilExit();
    MessageLog log;
    // The reader's messages go into the JSON's "messages" array, not to stderr. Items read before
    // an early stop are still dumped.
    const ReadOutcome outcome = readInput(args.files.first(), items, log);

    // Streamed by hand: a catalogue of 100 MB would take many times that as a QJsonDocument.
    writingOut([&] {
        BufferedOutput out(STDOUT_FILENO);
        out.append("{\"items\":[");
        for (qsizetype i = 0; i < items.count(); ++i) {
            // Every element after the first opens with a comma, so the array never ends with a
            // trailing comma.
            out.append(i == 0 ? "{\"name\":" : ",{\"name\":");
            CatalogueExport::appendJsonString(out, items.name(i));
            out.append(",\"lines\":[");
            const ItemRecord &record = items.record(i);
            for (qsizetype l = 0; l < record.count(); ++l) {
                if (l > 0)
                    out.append(',');
                CatalogueExport::appendJsonString(out, record.lineView(l));
            }
            out.append("]}");
        }
        out.append("],\"messages\":[");
        for (qsizetype m = 0; m < log.count(); ++m) {
            if (m > 0)
                out.append(',');
            CatalogueExport::appendJsonString(out, log.line(m));
        }
        out.append("]}\n");
        out.flush();
    });
    // The status depends only on the read. A failed write has already thrown out of writingOut by
    // the time this line is reached.
    return statusOf(outcome, log);
}

int rewrite(const Arguments &args) {
    if (wrongArguments(args, 2, "rewrite [--partial] IN OUT"))
        return ExitFailure;
    const QByteArray &in = args.files.at(0);
    const QByteArray &out = args.files.at(1);
    ItemList &items = catalogueUntilExit();
    MessageLog log;
    const ReadOutcome outcome = readInput(in, items, log);
    // In UTF-8 a slice at a time: a message may quote a line of any size. A failure there has
    // nowhere to be reported.
    try {
        BufferedOutput messages(STDERR_FILENO);
        for (const QByteArray &line : log.lines()) {
            CatalogueExport::appendUtf8(messages, line);
            messages.append('\n');
        }
        messages.flush();
    } catch (const AppError &) {
    }
    // This check follows the message printing, so the reader's explanation comes before the
    // refusal. The count of bytes left is added only when it is not negative.
    if (outcome.stoppedEarly() && !args.partial) {
        QByteArray text =
            inputName(in) + ": read only up to line " + QByteArray::number(outcome.stopLine);
        if (outcome.bytesLeft >= 0)
            text += ", " + QByteArray::number(outcome.bytesLeft) + " bytes not read";
        printError(text + "; " + (out == "-" ? kStandardOutput : out) +
                   " not written (--partial writes it anyway)");
        return ExitStoppedEarly;
    }

    // writeCatalogue returns false only when OUT's folder took no temporary file and --in-place
    // was not given, so the message points to that option.
    if (!writeCatalogue(out, items, args.inPlace)) {
        printError(noBackupText(out) + "; " + out +
                   " was not written (--in-place overwrites it in place without a backup)");
        return ExitFailure;
    }
    return statusOf(outcome, log);
}

// The catalogue files that command reads or writes, for the check for an interrupted save.
QList<QByteArray> catalogueFiles(QByteArrayView command, const Arguments &args) {
    // For these commands every file argument is a catalogue.
    if (command == "dump" || command == "rewrite" || command == "check" || command == "diff" ||
        command == "export")
        return args.files;
    // For import-json only OUT is a catalogue, since IN is JSON. With the wrong file count it gets
    // none and leaves the usage error to importJson.
    if (command == "import-json" && args.files.size() == 2)
        return {args.files.at(1)};
    if (command == "restore")
        return args.files;
    // types, set and any unknown command get no files here; set handles its own files in run.
    return {};
}

// A target that names a standard descriptor the caller closed would reach the /dev/null put in
// its place and swallow the catalogue: refused before anything is read or written.
void refuseClosedStandardTarget(const QByteArray &out) {
    // Indexed by the descriptor number that StandardDescriptors::named returns.
    static const char *const names[] = {"standard input", "standard output", "standard error"};
    const std::optional<int> fd = StandardDescriptors::named(out);
    if (fd && StandardDescriptors::wasClosed(*fd))
        throw CliFailure{out,
                         QStringLiteral("%1 is closed (I/O error %2); nothing was written")
                             .arg(QLatin1StringView(names[*fd]))
                             .arg(EBADF),
                         EBADF};
}

int run(QByteArrayView command, const Arguments &args) {
    try {
        if (command == "set") {
            const std::optional<SetRequest> request = parseSet(args);
            if (!request)
                return ExitFailure;
            if (request->help)
                return set(*request);
            // set parses its own arguments, so its target check, locks and backup settling use the
            // parsed in and out. A help request skips all three.
            refuseClosedStandardTarget(request->out);
            // Held from the read to the end of the write, so that no other save lands between.
            const FileLocks locks({request->in, request->out});
            settleInterruptedSave(request->in, request->ignoreBackup);
            settleInterruptedSave(request->out, request->ignoreBackup);
            return set(*request);
        }
        // Only these two commands write their second file, and only with exactly two files;
        // otherwise their own usage check reports the error.
        if ((command == "rewrite" || command == "import-json") && args.files.size() == 2)
            refuseClosedStandardTarget(args.files.at(1));
        const QList<QByteArray> files = catalogueFiles(command, args);
        // A command that writes what it read, or puts a backup back, holds the locks of its files
        // to the end; one that only reads holds each while it settles the file's backup.
        const bool writes =
            command == "rewrite" || command == "import-json" || command == "restore";
        // A command that only reads passes an empty list and holds no lock at this point.
        const FileLocks locks(writes ? files : QList<QByteArray>());
        // restore is left out of the settling because putting the backup back is restore's own
        // work.
        if (command != "restore") {
            for (const QByteArray &file : files)
                settleInterruptedSave(file, args.ignoreBackup);
        }
        if (command == "restore")
            return restore(args);
        if (command == "dump")
            return dump(args);
        if (command == "rewrite")
            return rewrite(args);
        if (command == "check")
            return check(args);
        if (command == "types")
            return types(args);
        if (command == "diff")
            return diff(args);
        if (command == "export")
            return exportCatalogue(args);
        if (command == "import-json")
            return importJson(args);
        printError("unknown command \"" + command.toByteArray() + "\"; see --help");
        return ExitFailure;
    } catch (const CliFailure &failure) {
        printFailure(failure);
    } catch (const AppError &error) {
        printError(error.text().toUtf8());
    } catch (const std::bad_alloc &) {
        printError("Out of memory");
    }
    return ExitFailure;
}

} // namespace Cli
