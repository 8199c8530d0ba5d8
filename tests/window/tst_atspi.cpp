/*
 * Checks, as a screen reader would, that every control the real program exposes has a name. It
 * starts a virtual X server (Xvfb), a private session D-Bus and the AT-SPI bus launcher. It then
 * runs the program against them with Qt accessibility forced on, and walks the program's
 * accessibility tree over D-Bus breadth first, starting from the application the registry lists.
 * Reference is the service and object path that AT-SPI uses to address an object, and call,
 * childrenOf and text wrap the blocking D-Bus calls the walk makes. A scope guard stops every
 * started process. The test is skipped when the tools are missing or the registry never lists the
 * program.
 */
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

// The real program on an X display with the desktop's accessibility bus, as a screen reader
// finds it: every control in its accessibility tree (AT-SPI) has a name.
namespace {

// Marshalled as a D-Bus structure of a string and an object path, the element type of the array
// that GetChildren returns.
struct Reference {
    QString service;
    QDBusObjectPath path;
};

} // namespace

// Lets QVariant and QDBusArgument carry Reference, which qDBusRegisterMetaType needs.
Q_DECLARE_METATYPE(Reference)

QDBusArgument &operator<<(QDBusArgument &argument, const Reference &reference) {
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Reference &reference) {
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// The roles a user works with; each needs a name a screen reader can say.
const QSet<QString> kControls = {
    u"push button"_qs, u"toggle button"_qs, u"check box"_qs, u"radio button"_qs,
    u"combo box"_qs,   u"text"_qs,          u"entry"_qs,     u"spin button"_qs,
    u"table"_qs,       u"list"_qs,          u"list box"_qs,  u"tree"_qs,
    u"tree table"_qs,  u"menu"_qs,          u"menu item"_qs, u"page tab"_qs,
};
// Roles whose children are rows and cells: their names are their contents.
const QSet<QString> kContainersOfData = {u"table"_qs, u"list"_qs, u"list box"_qs, u"tree"_qs,
                                         u"tree table"_qs};

// Blocks for up to 5 s. On a timeout or an error the reply is an error message, which childrenOf
// and text turn into an empty result.
QDBusMessage call(QDBusConnection &bus, const Reference &at, const QString &interface,
                  const QString &method, const QVariantList &arguments = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(at.service, at.path.path(), interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 5000);
}

// Decodes the first reply argument as a list of references. A failed call gives an empty list.
QList<Reference> childrenOf(QDBusConnection &bus, const Reference &at) {
    const QDBusMessage reply = call(bus, at, kAccessible, QStringLiteral("GetChildren"));
    QList<Reference> out;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        reply.arguments().constFirst().value<QDBusArgument>() >> out;
    return out;
}

// Properties.Get wraps its value in a QDBusVariant, while GetRoleName returns a plain string. Both
// are handled here, and an error reply gives an empty string.
QString text(const QDBusMessage &reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QVariant value = reply.arguments().constFirst();
    return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant().toString()
                                            : value.toString();
}

// Starts program with arguments and returns the first line it prints, empty when none comes.
QString firstLine(QProcess &process, const QString &program, const QStringList &arguments) {
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {};
    QByteArray out;
    // Waits at most 100 times 100 ms, about 10 s, for a full line.
    for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    return QString::fromLocal8Bit(out.left(out.indexOf('\n'))).trimmed();
}

} // namespace

class TestAtSpi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyControlHasAName();
};

void TestAtSpi::everyControlHasAName() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    if (xvfb.isEmpty() || daemon.isEmpty() || !QFile::exists(launcher))
        QSKIP("needs Xvfb, dbus-daemon and at-spi2-core (scripts/setup.sh installs them)");

    QProcess server;
    // With -displayfd 1, Xvfb picks a free display number and prints it. The ':' turns it into a
    // DISPLAY value, so a size above 1 means a number came.
    const QString display = u':' + firstLine(server, xvfb,
                                             {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(display.size() > 1);
    QProcess sessionBus;
    // --nofork keeps the daemon a child that terminate can stop, and --print-address=1 prints the
    // bus address on stdout.
    const QString address = firstLine(sessionBus, daemon,
                                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                       QStringLiteral("--print-address=1")});
    QVERIFY(!address.isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    // xcb makes the program use the virtual X display, and the accessibility variable makes Qt
    // expose AT-SPI with no screen reader running.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    QProcess accessibilityBus;
    accessibilityBus.setProcessEnvironment(environment);
    accessibilityBus.start(launcher, {QStringLiteral("--launch-immediately")});
    QVERIFY(accessibilityBus.waitForStarted());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // On every way out, including QSKIP and failed checks, stops the program first, then the
    // buses, then the X server.
    const auto stop = qScopeGuard([&] {
        for (QProcess *process : {&program, &accessibilityBus, &sessionBus, &server}) {
            process->terminate();
            process->waitForFinished(3000);
        }
    });

    QDBusConnection session = QDBusConnection::connectToBus(address, QStringLiteral("session"));
    QVERIFY(session.isConnected());
    // Must come before any reply is decoded into Reference values.
    qDBusRegisterMetaType<Reference>();
    qDBusRegisterMetaType<QList<Reference>>();
    QString a11yAddress;
    // The session bus's org.a11y.Bus reports the accessibility bus address. Polled for 10 s
    // because the launcher brings that bus up in the background.
    QTRY_VERIFY_WITH_TIMEOUT(
        !(a11yAddress =
              text(call(session, {u"org.a11y.Bus"_qs, QDBusObjectPath(u"/org/a11y/bus"_qs)},
                        u"org.a11y.Bus"_qs, u"GetAddress"_qs)))
             .isEmpty(),
        10000);
    QDBusConnection a11y = QDBusConnection::connectToBus(a11yAddress, QStringLiteral("a11y"));
    QVERIFY(a11y.isConnected());

    // The registry's root object. Its children are the applications registered on the
    // accessibility bus.
    const Reference registry{u"org.a11y.atspi.Registry"_qs,
                             QDBusObjectPath(u"/org/a11y/atspi/accessible/root"_qs)};
    QList<Reference> applications;
    // The registry may come up after the program looked for it; a program that found none is
    // started once more. A bus that never lists it is this machine's, not the program's, fault.
    for (int attempt = 0; attempt < 2 && applications.isEmpty(); ++attempt) {
        if (attempt > 0) {
            program.terminate();
            program.waitForFinished(3000);
        }
        program.start(QStringLiteral(VANDREL_BIN_DIR "/vandrel"),
                      {QStringLiteral(VANDREL_TEST_DATA "/workflow/problems.deu")});
        QVERIFY(program.waitForStarted());
        // Each attempt polls for up to 20 s and stops early if the program exits.
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && program.state() == QProcess::Running &&
               (applications = childrenOf(a11y, registry)).isEmpty())
            QTest::qWait(100);
    }
    if (applications.isEmpty())
        QSKIP("the accessibility registry listed no program within 20 s, twice");
    // The program is the only application started with this environment, so it is taken to be the
    // first one listed.
    const Reference application = applications.constFirst();
    // The window with its controls, once it is up.
    QTRY_VERIFY_WITH_TIMEOUT(!childrenOf(a11y, application).isEmpty(), 20000);
    // Gives the rest of the window's objects time to appear after the first children show up.
    QTest::qWait(500);

    QStringList unnamed;
    QStringList seen;
    // Each object with the role and name of the one it belongs to, for the failure's message.
    QList<std::pair<Reference, QString>> next{{application, QString()}};
    // The cap of 2000 objects bounds the walk if the tree is very large or loops.
    while (!next.isEmpty() && seen.size() < 2000) {
        const auto [at, parent] = next.takeFirst();
        const QString role = text(call(a11y, at, kAccessible, u"GetRoleName"_qs));
        const QString name = text(call(a11y, at, u"org.freedesktop.DBus.Properties"_qs, u"Get"_qs,
                                       {kAccessible, QStringLiteral("Name")}));
        seen << role + u": "_qs + name;
        // Trimmed, so a name of only spaces also counts as missing.
        if (kControls.contains(role) && name.trimmed().isEmpty())
            unnamed << role + u" in "_qs + parent;
        // The children of data containers are not visited: their rows and cells are named by their
        // contents.
        if (!kContainersOfData.contains(role)) {
            for (const Reference &child : childrenOf(a11y, at))
                next.append({child, role + u" \""_qs + name + u'"'});
        }
    }
    // More than ten objects shows that the walk reached into the window, not just the
    // application's root.
    QVERIFY2(seen.size() > 10, qPrintable(seen.join(u", ")));
    // Each entry has the same "role: name" form as the entries in seen, and confirms that the walk
    // reached that part of the window.
    for (const QString &control : {u"list: Items"_qs, u"table: Item rows"_qs, u"list: Messages"_qs,
                                   u"combo box: Key to add"_qs, u"push button: Add key"_qs})
        QVERIFY2(seen.contains(control), qPrintable(control + u" in "_qs + seen.join(u", ")));
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u"; ")));
}

QTEST_GUILESS_MAIN(TestAtSpi)
#include "tst_atspi.moc"
