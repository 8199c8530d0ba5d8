#include "apperror.h"
#include "catalogueformat.h"
#include "cataloguesaver.h"
#include "failingsavesystem.h"
#include "fileaccessas.h"
#include "filebytes.h"
#include "plantedbackup.h"
#include "savebackup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A save's side files and locks as another user, or another program, meets them: what they may
// read, what blocks a save, what a save replaces, and the lock every recovery waits for.

namespace {

const QByteArray kOld = "NAZEV:old\r\nTYP:x\r\nPOPIS:the old text\r\n\r\n";

ItemList newItems() {
    return makeItems({{"NAZEV=new", "TYP=y", "POPIS=" + QByteArray(3000, 'n')}});
}

QString outcomeOf(CatalogueSaver &saver, const ItemList &items) {
    try {
        return saver.save(items) == CatalogueSaver::Result::Saved
                   ? QStringLiteral("saved")
                   : QStringLiteral("needs in place");
    } catch (const AppError &e) {
        return e.text();
    }
}

struct stat statOf(const QByteArray &path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

// Runs work in a child process as the user nobody; its outcome comes back as text.
QString asNobody(const std::function<QString()> &work) {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        QByteArray text = "cannot become nobody";
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)
            text = work().toUtf8();
        (void)!::write(pipe[1], text.constData(), size_t(text.size()));
        ::_exit(0);
    }
    ::close(pipe[1]);
    QByteArray got;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0)
        got.append(buffer, n);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::fromUtf8(got);
}

// Another program holding a file's save lock for a while, in a process of its own.
pid_t holdLock(const QByteArray &path, int milliseconds) {
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.constData(), O_RDONLY);
        if (fd >= 0)
            ::flock(fd, LOCK_EX);
        (void)!::write(ready[1], "x", 1);
        ::usleep(useconds_t(milliseconds) * 1000);
        ::_exit(0);
    }
    char c;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return child;
}

// Records the mode of every side file as it is when its content is synced.
class ModeWatchingSystem : public FailingSaveSystem {
public:
    QList<mode_t> syncedModes;
    int sync(int fd) override {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            syncedModes.append(st.st_mode & 07777);
        return FailingSaveSystem::sync(fd);
    }
};

} // namespace

class TestSaveSafety : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Short writes and interrupted ones: every byte still lands where it belongs, in place and
    // replacing, the backup's copy included.
    void shortAndInterruptedWrites_data() {
        QTest::addColumn<bool>("hardLinked");
        QTest::addColumn<qint64>("shortWrites");
        QTest::addColumn<int>("interruptEvery");
        QTest::newRow("in place, 7 bytes a write") << true << qint64(7) << 0;
        QTest::newRow("in place, every third write interrupted") << true << qint64(0) << 3;
        QTest::newRow("in place, both") << true << qint64(100) << 2;
        QTest::newRow("replace, 7 bytes a write") << false << qint64(7) << 0;
        QTest::newRow("replace, every other write interrupted") << false << qint64(0) << 2;
    }

    void shortAndInterruptedWrites() {
        QFETCH(bool, hardLinked);
        QFETCH(qint64, shortWrites);
        QFETCH(int, interruptEvery);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(u"catalogue.deu"_qs));
        const QByteArray other = QFile::encodeName(dir.filePath(u"other.deu"_qs));
        QVERIFY(writeNative(path, kOld));
        if (hardLinked)
            QCOMPARE(::link(path.constData(), other.constData()), 0);
        FailingSaveSystem system;
        system.shortWrites = shortWrites;
        system.interruptEvery = interruptEvery;
        CatalogueSaver saver(path, system);
        QCOMPARE(outcomeOf(saver, newItems()), u"saved"_qs);
        QCOMPARE(nativeBytes(path), writtenBytes(newItems()));
        if (hardLinked)
            QCOMPARE(nativeBytes(other), writtenBytes(newItems()));
        QCOMPARE(SaveBackup::inspect(path).state, SaveBackup::State::None);
    }

    // A side file is this user's alone until it is complete; then it takes the file's mode (or a
    // new file's), so that a catalogue nobody else may read is never readable beside it.
    void sideFilesStayPrivateUntilComplete_data() {
        QTest::addColumn<bool>("hardLinked");
        QTest::addColumn<int>("mode"); // the catalogue's; -1: a new file
        QTest::newRow("replace a 0600 file") << false << 0600;
        QTest::newRow("replace a 0644 file") << false << 0644;
        QTest::newRow("a new file") << false << -1;
        QTest::newRow("in place, the backup of a 0644 file") << true << 0644;
    }

    void sideFilesStayPrivateUntilComplete() {
        QFETCH(bool, hardLinked);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(u"catalogue.deu"_qs));
        if (mode >= 0) {
            QVERIFY(writeNative(path, kOld));
            QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);
        }
        if (hardLinked)
            QCOMPARE(::link(path.constData(),
                            QFile::encodeName(dir.filePath(u"other.deu"_qs)).constData()),
                     0);
        ModeWatchingSystem system;
        CatalogueSaver saver(path, system);
        QCOMPARE(outcomeOf(saver, newItems()), u"saved"_qs);
        QVERIFY(!system.syncedModes.isEmpty());
        // The first sync is of the side file: the temporary file or the backup.
        QCOMPARE(system.syncedModes.first(), mode_t(0600));
        const mode_t mask = ::umask(022);
        ::umask(mask);
        QCOMPARE(statOf(path).st_mode & 07777, mode >= 0 ? mode_t(mode) : mode_t(0666 & ~mask));
    }

    // A file the user may not write is not replaced, although the folder would allow it; root
    // is stopped by a file without any write bit too.
    void readOnlyFileIsKept_data() {
        QTest::addColumn<bool>("hardLinked");
        QTest::newRow("one name") << false;
        QTest::newRow("two names") << true;
    }

    void readOnlyFileIsKept() {
        QFETCH(bool, hardLinked);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(u"catalogue.deu"_qs));
        QVERIFY(writeNative(path, kOld));
        if (hardLinked)
            QCOMPARE(::link(path.constData(),
                            QFile::encodeName(dir.filePath(u"other.deu"_qs)).constData()),
                     0);
        QCOMPARE(::chmod(path.constData(), 0444), 0);
        const ino_t inode = statOf(path).st_ino;
        CatalogueSaver saver(path);
        QCOMPARE(outcomeOf(saver, newItems()), u"File access denied"_qs);
        QCOMPARE(nativeBytes(path), kOld);
        QCOMPARE(statOf(path).st_ino, inode);
        QCOMPARE(statOf(path).st_mode & 07777, mode_t(0444));
    }

    // Another user's file that this user may write, in a folder everyone may write (also a
    // sticky one): overwritten in place, so that its owner stays.
    void anotherOwnersFileKeepsItsOwner_data() {
        QTest::addColumn<mode_t>("folderMode");
        QTest::newRow("open folder") << mode_t(0777);
        QTest::newRow("sticky folder") << mode_t(01777);
    }

    void anotherOwnersFileKeepsItsOwner() {
        QFETCH(mode_t, folderMode);
        if (::geteuid() != 0)
            QSKIP("needs root, to save as a second user");
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        QCOMPARE(::chmod(folder.constData(), folderMode), 0);
        const QByteArray path = folder + "/catalogue.deu";
        QVERIFY(writeNative(path, kOld));
        QCOMPARE(::chmod(path.constData(), 0666), 0);
        // The group is the saver's own: only the owner could not be given a new file.
        QCOMPARE(::chown(path.constData(), 0, kNobody), 0);
        const ino_t inode = statOf(path).st_ino;
        const QString got = asNobody([&] {
            CatalogueSaver saver(path);
            return QString::number(int(saver.method())) + u' ' + outcomeOf(saver, newItems());
        });
        QCOMPARE(got, QString::number(int(CatalogueSaver::Method::InPlace)) + u" saved"_qs);
        QCOMPARE(nativeBytes(path), writtenBytes(newItems()));
        QCOMPARE(statOf(path).st_uid, uid_t(0));
        QCOMPARE(statOf(path).st_ino, inode);
        QCOMPARE(entriesOf(folder), QList<QByteArray>{"catalogue.deu"});
    }

    // Another user's file or link at the backup's name is never read, taken, followed or
    // removed, and blocks no save: the backup goes to the next name.
    void foreignFileAtTheBackupsName_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a file without our header") << u"plain"_qs;
        QTest::newRow("a backup of ours in form, another user's") << u"owner"_qs;
        QTest::newRow("a link to a secret") << u"link"_qs;
    }

    void foreignFileAtTheBackupsName() {
        QFETCH(QString, kind);
        if (kind == u"owner"_qs && ::geteuid() != 0)
            QSKIP("needs root, to plant another user's file");
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(u"catalogue.deu"_qs));
        const QByteArray secret = QFile::encodeName(dir.filePath(u"secret"_qs));
        const QByteArray backup = SaveBackup::pathFor(path);
        QVERIFY(writeNative(path, "NAZEV:damaged"));
        QVERIFY(writeNative(secret, "NAZEV:secret\r\n\r\n"));
        QByteArray planted;
        if (kind == u"plain"_qs) {
            planted = "NAZEV:injected\r\n\r\n";
            QVERIFY(writeNative(backup, planted));
        } else if (kind == u"owner"_qs) {
            planted = backupBytes("NAZEV:injected\r\n\r\n", "NAZEV:x\r\n\r\n");
            QVERIFY(writeNative(backup, planted));
            QCOMPARE(::chown(backup.constData(), kNobody, kNobody), 0);
        } else {
            QCOMPARE(::symlink(secret.constData(), backup.constData()), 0);
        }

        const SaveBackup::Found found = SaveBackup::inspect(path);
        QCOMPARE(found.state, SaveBackup::State::Foreign);
        QCOMPARE(found.foreign, backup);
        try {
            SaveBackup::restore(path);
            QFAIL("restored from another program's file");
        } catch (const AppError &e) {
            QVERIFY2(e.text().contains(u"another program"_qs), qPrintable(e.text()));
        }
        QCOMPARE(nativeBytes(path), QByteArray("NAZEV:damaged"));

        // An in-place save makes its backup under another name and removes only that one.
        QCOMPARE(
            ::link(path.constData(), QFile::encodeName(dir.filePath(u"other.deu"_qs)).constData()),
            0);
        FailingSaveSystem system;
        CatalogueSaver saver(path, system);
        QCOMPARE(outcomeOf(saver, newItems()), u"saved"_qs);
        QVERIFY2(system.indexOf(u"rename "_qs) >= 0 &&
                     system.calls.join(u',').contains(u".catalogue.deu.vandrel-backup-1"_qs),
                 qPrintable(system.calls.join(u", ")));
        QCOMPARE(nativeBytes(path), writtenBytes(newItems()));
        if (kind == u"link"_qs)
            QCOMPARE(nativeBytes(secret), QByteArray("NAZEV:secret\r\n\r\n"));
        else
            QCOMPARE(nativeBytes(backup), planted);
        QVERIFY(statOf(backup).st_mode != 0);
        QVERIFY(statOf(backup + "-1").st_mode == 0);
    }

    // Names up to the system's limit are saved, replaced and in place: side files take short
    // names of their own.
    void longNames_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("hardLinked");
        for (const int length : {236, 240, 250, 255}) {
            QTest::addRow("%d bytes", length) << length << false;
            QTest::addRow("%d bytes, in place", length) << length << true;
        }
    }

    void longNames() {
        QFETCH(int, length);
        QFETCH(bool, hardLinked);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray path = folder + '/' + QByteArray(length - 4, 'n') + ".deu";
        QVERIFY(writeNative(path, kOld));
        if (hardLinked)
            QCOMPARE(::link(path.constData(), (folder + "/other.deu").constData()), 0);
        CatalogueSaver saver(path);
        QCOMPARE(outcomeOf(saver, newItems()), u"saved"_qs);
        QCOMPARE(nativeBytes(path), writtenBytes(newItems()));
        QCOMPARE(entriesOf(folder).size(), hardLinked ? 2 : 1);
        // Its backup's name fits the system too, and is found again.
        QVERIFY(SaveBackup::pathFor(path).mid(folder.size() + 1).size() <= 255);
        QVERIFY(writeNative(SaveBackup::pathFor(path), backupBytes(kOld, "NAZEV:x\r\n\r\n")));
        QCOMPARE(SaveBackup::inspect(path).state, SaveBackup::State::Damaged);
    }

    // A second writer waits for the lock while the first saves, and takes it when it is given
    // back within the wait; a recovery does the same and then finds the save finished.
    void lockIsWaitedFor() {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(u"catalogue.deu"_qs));
        QVERIFY(writeNative(path, kOld));
        const pid_t holder = holdLock(path, 1200);
        QVERIFY(holder > 0);
        QElapsedTimer timer;
        timer.start();
        CatalogueSaver saver(path);
        QCOMPARE(outcomeOf(saver, newItems()), u"saved"_qs);
        QVERIFY2(timer.elapsed() >= 1000, qPrintable(QString::number(timer.elapsed())));
        ::waitpid(holder, nullptr, 0);

        // A backup whose save finished while restore waited: the finished save stays.
        const QByteArray now = nativeBytes(path);
        QVERIFY(writeNative(SaveBackup::pathFor(path), backupBytes(kOld, now)));
        const pid_t saving = holdLock(path, 600);
        const QString said = SaveBackup::restore(path);
        ::waitpid(saving, nullptr, 0);
        QVERIFY2(said.contains(u"was complete"_qs), qPrintable(said));
        QCOMPARE(nativeBytes(path), now);
        QCOMPARE(SaveBackup::inspect(path).state, SaveBackup::State::None);
    }

    // Meeting a held lock, a recovery says the file is being saved, never that a save was
    // interrupted, and touches nothing.
    void heldLockIsNoInterruptedSave() {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(u"catalogue.deu"_qs));
        QVERIFY(writeNative(path, "NAZEV:half"));
        QVERIFY(writeNative(SaveBackup::pathFor(path), backupBytes(kOld, "NAZEV:new\r\n\r\n")));
        const int holder = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        QCOMPARE(::flock(holder, LOCK_EX), 0);
        FailingSaveSystem system;
        for (const auto &attempt :
             {std::function<void()>([&] { SaveBackup::settle(path, system); }),
              std::function<void()>([&] { SaveBackup::restore(path, system); })}) {
            try {
                attempt();
                QFAIL("went on past a held lock");
            } catch (const AppError &e) {
                QCOMPARE(e.text(),
                         QFile::decodeName(path) + u" is being saved by another program"_qs);
            }
        }
        ::close(holder);
        QCOMPARE(nativeBytes(path), QByteArray("NAZEV:half"));
        QCOMPARE(SaveBackup::inspect(path).state, SaveBackup::State::Damaged);
    }

    // What killed saves left (side files nobody holds any more) goes with the next save; a side
    // file that a live save holds stays.
    void leftoversOfKilledSaves() {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray path = folder + "/catalogue.deu";
        QVERIFY(writeNative(path, kOld));
        const QByteArray stale = folder + "/.vandrel-0000000001.tmp";
        const QByteArray live = folder + "/.vandrel-0000000002.tmp";
        const QByteArray fresh = folder + "/.vandrel-0000000003.tmp";
        for (const QByteArray &name : {stale, live, fresh})
            QVERIFY(writeNative(name, "half a catalogue"));
        const timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, stale.constData(), old, 0), 0);
        QCOMPARE(::utimensat(AT_FDCWD, live.constData(), old, 0), 0);
        const pid_t holder = holdLock(live, 3000);
        CatalogueSaver saver(path);
        QCOMPARE(outcomeOf(saver, newItems()), u"saved"_qs);
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        QCOMPARE(entriesOf(folder),
                 (QList<QByteArray>{".vandrel-0000000002.tmp", ".vandrel-0000000003.tmp",
                                    "catalogue.deu"}));
    }
};

QTEST_GUILESS_MAIN(TestSaveSafety)
#include "tst_savesafety.moc"
