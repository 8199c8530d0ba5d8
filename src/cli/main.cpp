// vandrel-cli: reads, checks and rewrites catalogue files for scripts and CI.

#include "clifailure.h"
#include "commands.h"

#include <QCoreApplication>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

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
    "                             Validate every item of each FILE; print the messages.\n"
    "                             --warnings adds the warnings after each item's messages;\n"
    "                             --json prints every problem as one JSON object a line.\n"
    "  types                      Print the item types offered for TYP, one a line.\n"
    "  diff OLD NEW               Compare the items of OLD and NEW (exit 0 equal, 1 differ).\n"
    "  export --format=csv|json FILE\n"
    "                             Print FILE's items as CSV or JSON (UTF-8).\n"
    "  import-json IN OUT         Write the JSON of export (IN \"-\": standard input) to OUT as\n"
    "                             a catalogue.\n"
    "A FILE or IN of \"-\" reads standard input. Only regular files are read.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help.\n"
    "  -v, --version  Show the version.\n"
    "\n"
    "Exit status:\n"
    "  0  all is well\n"
    "  1  the reader or the validation reported something (e.g. a block without NAZEV),\n"
    "     or diff found differences\n"
    "  2  a file could not be read or written, output failed, or the command line is wrong\n"
    "  3  the read stopped early at a line without \":\"; the rest of the file was not read\n"
    "     (rewrite then leaves OUT alone unless --partial is given)\n";

// A standard descriptor that the caller closed is filled with /dev/null, so that no file this
// program opens takes its number; standard output is opened read-only so that writing to it
// still fails rather than vanishing.
void guardStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) {
            const int opened = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
            if (opened >= 0 && opened != fd) {
                ::dup2(opened, fd);
                ::close(opened);
            }
        }
    }
}

} // namespace

int main(int argc, char *argv[]) {
    guardStandardDescriptors();
    // A closed pipe on standard output is reported as an error, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    // File names are passed on as the bytes given, before Qt sees the arguments.
    QList<QByteArray> raw;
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
        for (const QByteArray &arg : raw) {
            if (!optionsEnd && (arg == "-h" || arg == "--help")) {
                Cli::writeOut(kHelp);
                return Cli::ExitOk;
            }
            if (!optionsEnd && (arg == "-v" || arg == "--version")) {
                Cli::writeOut("vandrel-cli " VANDREL_VERSION "\n");
                return Cli::ExitOk;
            }
            if (!optionsEnd && arg == "--") {
                optionsEnd = true;
            } else if (!optionsEnd && arg == "--partial") {
                args.partial = true;
            } else if (!optionsEnd && arg == "--in-place") {
                args.inPlace = true;
            } else if (!optionsEnd && arg == "--warnings") {
                args.warnings = true;
            } else if (!optionsEnd && arg == "--json") {
                args.json = true;
            } else if (!optionsEnd && arg.startsWith("--format=")) {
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
        if ((args.partial || args.inPlace) && command != "rewrite") {
            Cli::printError("--partial and --in-place are options of rewrite; see --help");
            return Cli::ExitFailure;
        }
        if ((args.warnings || args.json) && command != "check") {
            Cli::printError("--warnings and --json are options of check; see --help");
            return Cli::ExitFailure;
        }
        if ((expectFormat || !args.format.isNull()) && command != "export") {
            Cli::printError("--format is an option of export; see --help");
            return Cli::ExitFailure;
        }
        return Cli::run(command, args);
    } catch (const CliFailure &failure) {
        // The help's or the version's own output failed.
        Cli::printFailure(failure);
        return Cli::ExitFailure;
    }
}
