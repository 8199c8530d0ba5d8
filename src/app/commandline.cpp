/*
 * Reads the editor's command line in two stages. The static argv helpers run before any
 * application object exists, and parse then builds a CommandLine through QCommandLineParser. The
 * byte-list parse decodes each argument, parses the texts, and then finds the file argument again
 * among the bytes, so nativeFile keeps bytes that do not decode as text. Help and version win over
 * errors, and more than one positional argument fails.
 */
#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstring>

namespace {

void describe(QCommandLineParser &parser) {
    parser.setApplicationDescription(
        QStringLiteral("Dorvath, the editor of catalogue (DEU) files.\n"
                       "FILE is loaded at start as File > Load loads it."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The catalogue to load."),
                                 QStringLiteral("[FILE]"));
    parser.addHelpOption();
    parser.addVersionOption();
}

} // namespace

bool CommandLine::asksForTextOnly(int argc, const char *const *argv) {
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // After "--" every argument is a file name, even one spelled like --help.
        if (std::strcmp(arg, "--") == 0)
            return false;
        // Matched exactly, so an abbreviated or joined form is not taken as a text-only request.
        for (const char *option : {"-h", "--help", "-help", "--help-all", "-v", "--version"}) {
            if (std::strcmp(arg, option) == 0)
                return true;
        }
    }
    return false;
}

int CommandLine::qtArgumentCount(int argc, const char *const *argv) {
    for (int i = 1; i < argc; ++i) {
        // Returns the index of "--", so Qt sees the entries before it: {prog, -style, x, --, -f}
        // gives 3.
        if (std::strcmp(argv[i], "--") == 0)
            return i;
    }
    return argc;
}

CommandLine CommandLine::parse(const QStringList &args) {
    QCommandLineParser parser;
    describe(parser);
    CommandLine line;
    const bool parsed = parser.parse(args);
    // Asking for help or the version answers even beside a wrong argument.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        line.m_action = Action::Print;
        line.m_text = parser.helpText();
        return line;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        line.m_action = Action::Print;
        line.m_text = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                    QCoreApplication::applicationVersion());
        return line;
    }
    const QStringList files = parser.positionalArguments();
    if (!parsed || files.size() > 1) {
        line.m_action = Action::Fail;
        line.m_text = QStringLiteral("vandrel: %1\n%2")
                          .arg(parsed ? QStringLiteral("one FILE at most") : parser.errorText(),
                               parser.helpText());
        return line;
    }
    line.m_file = files.value(0);
    // The text form re-encoded; the byte-list parse replaces it with the given bytes when they
    // decode to this name.
    line.m_nativeFile = QFile::encodeName(line.m_file);
    return line;
}

CommandLine CommandLine::parse(const QList<QByteArray> &args) {
    QStringList texts;
    for (const QByteArray &arg : args)
        texts.append(QFile::decodeName(arg));
    CommandLine line = parse(texts);
    // With no file there are no bytes to recover.
    if (line.m_file.isEmpty())
        return line;
    // The one argument that is no option: the first after "--", or the first that does not
    // begin with "-" ("-" itself included), as the parser took it.
    bool optionsEnded = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QByteArray &arg = args.at(i);
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || arg == "-" || !arg.startsWith('-')) {
            // Taken only when its decoding matches the parsed file, so the bytes and the text name
            // the same argument.
            if (QFile::decodeName(arg) == line.m_file)
                line.m_nativeFile = arg;
            break;
        }
    }
    return line;
}
