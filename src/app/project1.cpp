// Project1: the editor program. Sets the application title, creates the main window Form1 and
// runs the message loop until the window closes. Nothing is saved on the way out. A FILE on the
// command line is loaded once the window is up, as File > Load loads it.

#include "commandline.h"
#include "programinfo.h"
#include "unit1.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

void setNames() {
    // The title names the program on the desktop and captions the error box. It is not set as
    // the display name, which Qt would append to the window's caption.
    QCoreApplication::setApplicationName(ProgramInfo::title());
    QCoreApplication::setApplicationVersion(QStringLiteral(VANDREL_VERSION));
}

int print(const CommandLine &line) {
    const QByteArray text = line.text().toLocal8Bit();
    std::FILE *stream = line.action() == CommandLine::Action::Print ? stdout : stderr;
    const bool written =
        std::fwrite(text.constData(), 1, size_t(text.size()), stream) == size_t(text.size()) &&
        std::fflush(stream) == 0;
    if (line.action() == CommandLine::Action::Fail)
        return 2;
    if (!written) {
        std::fputs("vandrel: standard output cannot be written\n", stderr);
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    // --help and --version need no display: answered before the GUI application exists.
    if (CommandLine::asksForTextOnly(argc, argv)) {
        QCoreApplication core(argc, argv);
        setNames();
        return print(CommandLine::parse(QCoreApplication::arguments()));
    }

    // Qt sees only the arguments before "--" and takes its own options (-platform, -style, ...)
    // out of them; the rest, "--" included, goes to our parser as it stands.
    const int qtCount = CommandLine::qtArgumentCount(argc, argv);
    std::vector<char *> qtArgv(argv, argv + qtCount);
    qtArgv.push_back(nullptr);
    int qtArgc = qtCount;
    QApplication app(qtArgc, qtArgv.data());
    setNames();
    QGuiApplication::setDesktopFileName(ProgramInfo::desktopId());
    // The arguments as the system's bytes: what Qt left of those before "--" (it took its own
    // options out of qtArgv), then the rest. A file name keeps bytes that are no valid text.
    QList<QByteArray> args;
    for (int i = 0; i < qtArgc; ++i)
        args.append(QByteArray(qtArgv[size_t(i)]));
    for (int i = qtCount; i < argc; ++i)
        args.append(QByteArray(argv[i]));
    const CommandLine line = CommandLine::parse(args);
    if (line.action() != CommandLine::Action::Run)
        return print(line);

    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/pictures/vandrel-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    TForm1 Form1;
    Form1.show();
    if (!line.nativeFile().isEmpty()) {
        // Once the window is up, so that an error box stands over it.
        QTimer::singleShot(0, &Form1, [&Form1, file = FilePath::fromNative(line.nativeFile())] {
            Form1.loadFile(file);
        });
    }
    return QApplication::exec();
    // Form1's destruction releases the language file.
}
