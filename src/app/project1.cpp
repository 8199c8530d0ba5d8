// Project1: the editor program. Sets the application title, creates the main window Form1 and
// runs the message loop until the window closes. Nothing is saved on the way out.

#include "programinfo.h"
#include "unit1.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // The title names the program on the desktop and captions the error box. It is not set as
    // the display name, which Qt would append to the window's caption.
    QApplication::setApplicationName(ProgramInfo::title());
    QApplication::setApplicationVersion(QStringLiteral(VANDREL_VERSION));
    QGuiApplication::setDesktopFileName(ProgramInfo::desktopId());

    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/pictures/vandrel-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    TForm1 Form1;
    Form1.show();
    return QApplication::exec();
    // Form1's destruction releases the language file.
}
