/*
 * Checks where the main window first opens, on screens of several sizes. The fitted-position cases
 * call MessageBoxes::fittedPosition directly on frame and area pairs. The other cases relaunch
 * this same binary with --open-window under a chosen platform and screen. The child shows the form
 * and prints six space-separated numbers: the available area's width and height, then the frame's
 * x, y, width and height. The parent splits that output and compares it with the row. One setup
 * passes an offscreen screen described in a JSON file in a temporary directory; the other starts
 * an X server and a window manager and points the child at them through DISPLAY.
 */
#include "messageboxes.h"
#include "scriptedform.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <cstring>

// Where the main window opens, on screens of several sizes. Each screen is a run of this program
// on the offscreen platform with a screen of that size; the run prints the window's frame.
class TestWindowPosition : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fittedPosition_data();
    void fittedPosition();
    void opensOnTheScreen_data();
    void opensOnTheScreen();
    void opensOnTheScreenUnderAWindowManager();
};

// The rows pin down the rule: the frame keeps its size, and its top-left corner moves only as far
// as needed to bring the frame inside the area. When the frame is larger than the area, the corner
// goes to the area's top-left.
void TestWindowPosition::fittedPosition_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("fitted");

    const QRect area(0, 0, 1600, 1000);
    QTest::newRow("inside") << QRect(394, 564, 844, 400) << area << QPoint(394, 564);
    QTest::newRow("touching the bottom right")
        << QRect(756, 600, 844, 400) << area << QPoint(756, 600);
    // A frame at y 601 with height 400 ends at 1001, past the area's bottom at 1000, so y comes
    // back to 1000 - 400 = 600; x is inside and stays.
    QTest::newRow("one past the bottom") << QRect(394, 601, 844, 400) << area << QPoint(394, 600);
    // 1000 + 844 = 1844 passes 1600, so x becomes 1600 - 844 = 756.
    QTest::newRow("past the right") << QRect(1000, 10, 844, 400) << area << QPoint(756, 10);
    QTest::newRow("past both") << QRect(1000, 900, 844, 400) << area << QPoint(756, 600);
    // The area itself starts at (10, 20), so a frame left of and above it is moved to that corner,
    // not to (0, 0).
    QTest::newRow("above and left of it")
        << QRect(-5, -7, 844, 400) << QRect(10, 20, 1600, 1000) << QPoint(10, 20);
    // The area starts at y 30 and is 970 high, so it ends at 1000; a 500-high frame therefore
    // starts at 1000 - 500 = 500.
    QTest::newRow("area beside a panel")
        << QRect(394, 564, 844, 500) << QRect(0, 30, 1600, 970) << QPoint(394, 500);
    // Too large both ways: the corner goes to the area's (50, 40), and the frame then runs past
    // the right and bottom edges.
    QTest::newRow("larger than the area")
        << QRect(394, 564, 2000, 1200) << QRect(50, 40, 1600, 1000) << QPoint(50, 40);
}

void TestWindowPosition::fittedPosition() {
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, fitted);
    QCOMPARE(MessageBoxes::fittedPosition(frame, area), fitted);
}

void TestWindowPosition::opensOnTheScreen_data() {
    QTest::addColumn<QSize>("screen");
    // A -1 in x or y is turned into the far edge in the test, because the frame's size is only
    // known from the child's output.
    QTest::addColumn<int>("x"); // -1: against the right edge
    QTest::addColumn<int>("y"); // -1: against the bottom edge

    QTest::newRow("1920x1200: fits") << QSize(1920, 1200) << 394 << 564;
    QTest::newRow("1600x1000: too low") << QSize(1600, 1000) << 394 << -1;
    QTest::newRow("1024x768: too low and right") << QSize(1024, 768) << -1 << -1;
    // The frame is wider than 800, so its left edge goes to 0, and the containment check at the
    // end is skipped for this row.
    QTest::newRow("800x600: narrower than the window") << QSize(800, 600) << 0 << -1;
}

void TestWindowPosition::opensOnTheScreen() {
    QFETCH(QSize, screen);
    QFETCH(int, x);
    QFETCH(int, y);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The screen sits at the origin with a device pixel ratio of 1, so the child's printed numbers
    // are in the same pixels as the row's size.
    file.write(QStringLiteral(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": %1,)"
                              R"( "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96,)"
                              R"( "dpr": 1}]})")
                   .arg(screen.width())
                   .arg(screen.height())
                   .toUtf8());
    file.close();

    QProcess run;
    // The child's stderr goes straight to this test's stderr, so stdout carries only the six
    // numbers and warnings cannot break the parsing.
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--open-window"), QStringLiteral("-platform"),
               QStringLiteral("offscreen:configfile=") + config});
    // A child that hangs fails the row after 60 seconds instead of blocking the whole run.
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    const QStringList numbers = QString::fromLatin1(run.readAllStandardOutput()).split(u' ');
    QCOMPARE(numbers.size(), 6);
    const QSize shownOn(numbers[0].toInt(), numbers[1].toInt());
    const QRect frame(numbers[2].toInt(), numbers[3].toInt(), numbers[4].toInt(),
                      numbers[5].toInt());
    // The child's available area must equal the configured size, which shows that it read the
    // screen file.
    QCOMPARE(shownOn, screen);
    // For -1 the frame must touch the right edge: on a 1024-wide screen with a frame w wide, x
    // must be 1024 - w.
    QCOMPARE(frame.x(), x >= 0 ? x : screen.width() - frame.width());
    QCOMPARE(frame.y(), y >= 0 ? y : screen.height() - frame.height());
    // Containment is only checked when the screen is at least as wide as the frame.
    if (screen.width() >= frame.width())
        QVERIFY(QRect(QPoint(), screen).contains(frame));
}

// On a 1600x1000 X display with a window manager that adds a title bar and borders: the window
// moves up only as far as its real frame needs, its frame's bottom on the screen's bottom.
void TestWindowPosition::opensOnTheScreenUnderAWindowManager() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString manager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    // Without both programs the case is skipped, not failed.
    if (xvfb.isEmpty() || manager.isEmpty())
        QSKIP("needs Xvfb and openbox (scripts/setup.sh installs them)");
    QProcess server;
    // Stdout is kept separate because it carries the display number the server writes.
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // With -displayfd 1 the server picks a free display and writes its number, followed by a
    // newline, to stdout. The server does not listen on TCP.
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    QVERIFY(server.waitForStarted());
    QString display;
    // Reads in 100 ms steps, at most 100 times (about ten seconds), until the number's newline has
    // arrived.
    for (int i = 0; i < 100 && !display.endsWith(u'\n'); ++i) {
        server.waitForReadyRead(100);
        display += QString::fromLatin1(server.readAllStandardOutput());
    }
    // A number such as 99 becomes ":99". The size check fails the test when nothing was read.
    display = u':' + display.trimmed();
    QVERIFY(display.size() > 1);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    // Neither child inherits the platform the test itself runs on; the window run names xcb
    // explicitly.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess windowManager;
    windowManager.setProcessEnvironment(environment);
    windowManager.start(manager, {});
    QVERIFY(windowManager.waitForStarted());
    QTest::qWait(500); // the manager takes the screen

    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--open-window"), QStringLiteral("-platform"), QStringLiteral("xcb")});
    // The outcome is stored first so that the manager and then the server are stopped before any
    // verdict can end the test.
    const bool finished = run.waitForFinished(60000);
    windowManager.terminate();
    windowManager.waitForFinished();
    server.terminate();
    server.waitForFinished();
    QVERIFY(finished);
    QCOMPARE(run.exitCode(), 0);
    const QStringList numbers = QString::fromLatin1(run.readAllStandardOutput()).split(u' ');
    QCOMPARE(numbers.size(), 6);
    const QRect frame(numbers[2].toInt(), numbers[3].toInt(), numbers[4].toInt(),
                      numbers[5].toInt());
    QVERIFY2(frame.height() > 481, "the window manager added a frame");
    // The x position is untouched; only the height made the window move.
    QCOMPARE(frame.x(), 394);
    // QRect::bottom() is top + height - 1, so 999 is the last pixel row of the 1000-high screen:
    // the full frame, decorations included, ends exactly there.
    QCOMPARE(frame.bottom(), 999);
}

int main(int argc, char **argv) {
    // The child mode: the test data and test runner are not used in this mode.
    if (argc > 1 && std::strcmp(argv[1], "--open-window") == 0) {
        // One window opened as the program opens it; prints the screen's available size and the
        // window's frame.
        QApplication app(argc, argv);
        FixedClock clock;
        auto w = ScriptedForm::make(clock);
        w->form->show();
        // Lets the show events run before the geometry is read.
        QTest::qWait(10);
        if (QGuiApplication::platformName() == u"xcb"_qs) {
            // A window manager's frame comes once the window is up; the window then moves.
            if (!QTest::qWaitForWindowExposed(w->form.get()))
                return 1;
            QTest::qWait(1000);
        }
        const QRect area = w->form->screen()->availableGeometry();
        const QRect frame = w->form->frameGeometry();
        QTextStream(stdout) << area.width() << ' ' << area.height() << ' ' << frame.x() << ' '
                            << frame.y() << ' ' << frame.width() << ' ' << frame.height();
        // Errors the form collected make the child exit with 1, which fails the parent's exit-code
        // check.
        return w->errors.isEmpty() ? 0 : 1;
    }
    QApplication app(argc, argv);
    TestWindowPosition test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowposition.moc"
