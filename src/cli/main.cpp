// vandrel-cli: reads, checks and rewrites catalogue files for scripts and CI.

#include "commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vandrel-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANDREL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reads, checks and rewrites catalogue (DEU) files.\n"
        "\n"
        "Commands:\n"
        "  dump FILE        Print FILE's items and the reader's messages as JSON.\n"
        "  rewrite IN OUT   Read IN and write its items to OUT as the editor saves them.\n"
        "  check FILE...    Validate every item of each FILE; print the messages.\n"
        "  types            Print the item types offered for TYP, one a line.\n"
        "\n"
        "Exit status: 0 when all is well, 1 when the reader or the validation reported\n"
        "something, 2 when a file cannot be read or written or the command line is wrong."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("dump, rewrite, check or types"));
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("The command's files."),
                                 QStringLiteral("[files...]"));
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return Cli::ExitFailure;
    }
    const QString command = args.first();
    const QStringList files = args.mid(1);
    return Cli::run(command, files);
}
