#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The editor's command line: vandrel [FILE], --help, --version. Parsed before the window exists;
// --help and --version are answered without a display.
class CommandLine {
public:
    enum class Action {
        Run,   // start the window, loading file when it is not empty
        Print, // print text on stdout and end with status 0
        Fail,  // print text on stderr and end with status 2
    };

    // args as the program got them, the program's name first (QCoreApplication::arguments()).
    // Needs a QCoreApplication with the application's name and version set.
    static CommandLine parse(const QStringList &args);
    // The same from the arguments' bytes as the system gave them: the file then keeps its bytes
    // in nativeFile(), also those that are no valid text.
    static CommandLine parse(const QList<QByteArray> &args);

    // Whether argv asks only for a text (--help, -h, --help-all, --version, -v), so that no
    // display is needed. Looks at plain argv before any application object exists.
    static bool asksForTextOnly(int argc, const char *const *argv);
    // How many of argv's first entries, the program's name included, Qt may take its own options
    // (-platform, -reverse, ...) from: those before "--". After "--", every argument is a file
    // name whatever it looks like.
    static int qtArgumentCount(int argc, const char *const *argv);

    Action action() const { return m_action; }
    const QString &file() const { return m_file; }
    // The file's name as the bytes to hand the system.
    const QByteArray &nativeFile() const { return m_nativeFile; }
    const QString &text() const { return m_text; }

private:
    Action m_action = Action::Run;
    QString m_file;
    QByteArray m_nativeFile;
    QString m_text;
};
