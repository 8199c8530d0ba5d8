// vandrel-cli: reads, checks and rewrites catalogue files for scripts and CI.

#include "clifailure.h"
#include "commands.h"
#include "standarddescriptors.h"

#include <QCoreApplication>

#include <csignal>

namespace {

// Printed whole on stdout by -h or --help.
const char kHelp[] =
    "Usage: vandrel-cli COMMAND [FILES...]\n"
    "Reads, checks and rewrites catalogue (DEU) files.\n"
    "\n"
    "Commands:\n"
    "  dump FILE                  Print FILE's items and the reader's messages as JSON.\n"
    "  rewrite [--partial] [--in-place] IN OUT\n"
    "                             Read IN and write its items to OUT as the editor saves them.\n"
    "                             OUT \"-\" writes to standard output. When the read stopped\n"
    "                             early, OUT is not written unless --partial is given. When\n"
    "                             OUT's folder takes no temporary file, OUT is overwritten in\n"
    "                             place only with --in-place.\n"
    "  check [--warnings|--json] FILE...\n"
    "                             Validate every item of each FILE; print the messages. The\n"
    "                             status is the worst of all the files.\n"
    "                             --warnings adds the warnings after each item's messages;\n"
    "                             --json prints every problem as one JSON object a line.\n"
    "  types                      Print the item types offered for TYP, one a line.\n"
    "  diff OLD NEW               Compare the items of OLD and NEW (exit 0 equal, 1 differ).\n"
    "  export --format=csv|json FILE\n"
    "                             Print FILE's items as CSV or JSON (UTF-8).\n"
    "  import-json IN OUT         Write the JSON of export to OUT as a catalogue (OUT \"-\":\n"
    "                             standard output). A line that would not read back as itself (a\n"
    "                             line break or Ctrl-Z in it, \":\" or \"=\" in a key) is refused\n"
    "                             and OUT left alone.\n"
    "  restore FILE               Put back the content that an interrupted save of FILE kept in\n"
    "                             its backup beside FILE when FILE is damaged, and remove the\n"
    "                             backup; a save that finished keeps its content.\n"
    "  set [--match REGEX] [--in names|keys|values|all]\n"
    "      (--key K --value V | --rename OLD NEW | --remove K) IN OUT\n"
    "                             Make one change to the items of IN and write them to OUT as\n"
    "                             rewrite does: set K to V (adding K where it is missing),\n"
    "                             rename OLD to NEW, or remove K, in every item or in those\n"
    "                             whose names, keys, values or all REGEX matches (ignoring\n"
    "                             case). \"N items, M lines changed\" goes to standard error.\n"
    "A FILE, IN, OLD or NEW of \"-\" reads standard input, an OUT of \"-\" writes standard\n"
    "output. File names are passed to the system as the bytes given. Only regular files are\n"
    "read.\n"
    "A catalogue file with a backup beside it, left by an interrupted save, is looked at\n"
    "first: when the save had finished, or had not begun, the backup is removed; when the\n"
    "file is damaged, it is neither read nor written: the backup is named and the status\n"
    "is 2. A file that another program is saving is waited for up to 3 seconds.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help.\n"
    "  -v, --version  Show the version.\n"
    "  --ignore-backup\n"
    "                 Read or write a catalogue file although an interrupted save left a\n"
    "                 backup of it (the backup stays).\n"
    "\n"
    "Exit status:\n"
    "  0  all is well\n"
    "  1  the reader or the validation reported something (e.g. a block without NAZEV),\n"
    "     or diff found differences\n"
    "  2  a file could not be read or written, output failed, the command line is wrong,\n"
    "     a catalogue file was damaged by an interrupted save or is being saved by another\n"
    "     program, or restore failed\n"
    "  3  a read stopped early at a line without \":\"; the rest of the file was not read\n"
    "     (rewrite then leaves OUT alone unless --partial is given)\n";

} // namespace

int main(int argc, char *argv[]) {
    // Done first, before anything opens a file. The closed standard descriptors are replaced, and
    // refuseClosedStandardTarget can later ask which ones were closed.
    StandardDescriptors::guard();
    // A closed pipe on standard output is reported as an error, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    // File names are passed on as the bytes given, before Qt sees the arguments.
    QList<QByteArray> raw;
    // Copied before QCoreApplication is built, because Qt may remove its own options from argc and
    // argv.
    for (int i = 1; i < argc; ++i)
        raw.append(QByteArray(argv[i]));

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vandrel-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANDREL_VERSION));

    try {
        QByteArray command;
        Cli::Arguments args;
        bool optionsEnd = false;
        bool expectFormat = false;
        // Options may come before or after the command. The first argument that is not an option
        // is the command, and the rest are files.
        for (const QByteArray &arg : raw) {
            // set reads its own options and values, which may begin with "-".
            if (command == "set") {
                args.files.append(arg);
                continue;
            }
            // Help and version return at once, so arguments after them are never checked. For
            // example, "dump --help --bad" prints the help and exits 0.
            if (!optionsEnd && (arg == "-h" || arg == "--help")) {
                Cli::writeOut(kHelp);
                return Cli::ExitOk;
            }
            if (!optionsEnd && (arg == "-v" || arg == "--version")) {
                Cli::writeOut("vandrel-cli " VANDREL_VERSION "\n");
                return Cli::ExitOk;
            }
            // After "--", an argument beginning with "-" is taken as the command or a file.
            if (!optionsEnd && arg == "--") {
                optionsEnd = true;
            } else if (!optionsEnd && arg == "--partial") {
                args.partial = true;
            } else if (!optionsEnd && arg == "--in-place") {
                args.inPlace = true;
            } else if (!optionsEnd && arg == "--ignore-backup") {
                args.ignoreBackup = true;
            } else if (!optionsEnd && arg == "--warnings") {
                args.warnings = true;
            } else if (!optionsEnd && arg == "--json") {
                args.json = true;
            } else if (!optionsEnd && arg.startsWith("--format=")) {
                // Skips the 9 bytes of "--format=", so "--format=csv" gives "csv".
                args.format = arg.sliced(9);
            } else if (!optionsEnd && arg == "--format") {
                expectFormat = true;
            } else if (expectFormat) {
                args.format = arg;
                expectFormat = false;
            } else if (!optionsEnd && arg.startsWith('-') && arg != "-") {
                Cli::printError("unknown option \"" + arg + "\"; see --help");
                return Cli::ExitFailure;
            } else if (command.isEmpty()) {
                command = arg;
            } else {
                args.files.append(arg);
            }
        }
        if (command.isEmpty()) {
            Cli::printError("no command; see --help");
            return Cli::ExitFailure;
        }
        // Each option is accepted only with its own command. The checks run after parsing because
        // an option may come before the command.
        if ((args.partial || args.inPlace) && command != "rewrite") {
            Cli::printError("--partial and --in-place are options of rewrite; see --help");
            return Cli::ExitFailure;
        }
        if ((args.warnings || args.json) && command != "check") {
            Cli::printError("--warnings and --json are options of check; see --help");
            return Cli::ExitFailure;
        }
        // expectFormat still set means --format ended the line without a value.
        if ((expectFormat || !args.format.isNull()) && command != "export") {
            Cli::printError("--format is an option of export; see --help");
            return Cli::ExitFailure;
        }
        // types reads no catalogue and restore works on the backup itself, so the option is
        // refused for both.
        if (args.ignoreBackup && (command == "types" || command == "restore")) {
            Cli::printError("--ignore-backup is an option of the commands that read or write "
                            "catalogue files; see --help");
            return Cli::ExitFailure;
        }
        return Cli::run(command, args);
    } catch (const CliFailure &failure) {
        // The help's or the version's own output failed.
        Cli::printFailure(failure);
        return Cli::ExitFailure;
    }
}
