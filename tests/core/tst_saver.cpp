/*
 * Saves a small catalogue with CatalogueSaver to each kind of target the tests can set up, with no
 * injected failures: regular, symbolic-linked and hard-linked files, named pipes, device files,
 * descriptor names, read-only and missing folders, and a directory. targets builds the target from
 * its row, records stat before the save, saves, and checks the outcome, that the kind of thing at
 * the path is unchanged, the bytes at each name, and that no .vandrel- file remains. Two further
 * tests need root and skip otherwise, and the last one checks that FileStamp tells a file
 * rewritten in place from one replaced.
 */
#include "apperror.h"
#include "catalogueformat.h"
#include "cataloguesaver.h"
#include "fileaccessas.h"
#include "filebytes.h"
#include "filestamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <future>

#include <dirent.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Chooses how targets prepares the path: FifoWithoutReader opens no reader, DescriptorLink names
// an open descriptor under /dev/fd, and FolderGone leaves the path's folder unmade.
enum class Target {
    Regular,
    Symlink,
    HardLinked,
    Fifo,
    FifoWithoutReader,
    DevNull,
    DevFull,
    DescriptorLink,
    ReadOnlyFolder,
    FolderGone,
    Directory,
};

// Longer than the new text, so a save that did not cut the file's end would leave old bytes that
// the comparison catches.
const QByteArray kOld = "NAZEV:old\r\nTYP:x\r\nPOPIS:a longer old text than the new one\r\n\r\n";

// Files by the system's bytes, which need not be valid text.
struct stat statOf(const QByteArray &path, bool followLinks = true) {
    // A failed stat or lstat gives mode 0, which no existing file has, so a missing path compares
    // as its own kind.
    struct stat st {};
    if ((followLinks ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) != 0)
        st.st_mode = 0;
    return st;
}

struct stat statOf(const QString &path, bool followLinks = true) {
    return statOf(QFile::encodeName(path), followLinks);
}

} // namespace

Q_DECLARE_METATYPE(Target)

class TestSaver : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each kind of target: what comes of a save, what the target is afterwards, and the old bytes
    // after every failure.
    void targets_data() {
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("inPlaceAllowed");
        QTest::addColumn<QString>("outcome");   // "saved", "needs in place" or the error's start
        QTest::addColumn<QByteArray>("folder"); // a folder made for the file; empty: none
        QTest::addColumn<QByteArray>("name");   // the file's name in it

        // folder defaults to none and file to catalogue.txt; the non-UTF-8 rows override them with
        // raw bytes.
        const auto row = [](const char *name, Target target, bool inPlaceAllowed,
                            const char *outcome, QByteArray folder = {},
                            QByteArray file = "catalogue.txt") {
            QTest::newRow(name) << target << inPlaceAllowed << QString::fromUtf8(outcome) << folder
                                << file;
        };
        row("regular file", Target::Regular, false, "saved");
        row("symbolic link", Target::Symlink, false, "saved");
        row("hard-linked file", Target::HardLinked, false, "saved");
        row("named pipe with a reader", Target::Fifo, false, "saved");
        row("named pipe nobody reads", Target::FifoWithoutReader, false, "No program reads from");
        row("/dev/null", Target::DevNull, false, "saved");
        // /dev/full refuses writes with ENOSPC, shown as 28.
        row("/dev/full", Target::DevFull, false, "I/O error 28");
        row("/dev/fd/N of an open file", Target::DescriptorLink, false, "saved");
        // A read-only folder takes no temporary file, so without consent the save returns the
        // non-Saved result.
        row("read-only folder, not allowed in place", Target::ReadOnlyFolder, false,
            "needs in place");
        row("read-only folder, allowed in place", Target::ReadOnlyFolder, true, "saved");
        // A path through a folder that does not exist ends in Invalid filename, even with consent.
        row("folder gone", Target::FolderGone, true, "Invalid filename");
        // A directory at the name gives File access denied, and the kind check below requires it
        // to stay a directory.
        row("a folder in place of the file", Target::Directory, true, "File access denied");

        // Names that are no UTF-8 are the system's bytes all the way.
        row("regular file, name not UTF-8", Target::Regular, false, "saved", {}, "bad\xff\xfe.txt");
        row("regular file in a folder not UTF-8", Target::Regular, false, "saved", "d\xe9j\xe0");
        row("symbolic link, folder and name not UTF-8", Target::Symlink, false, "saved",
            "d\xe9j\xe0", "caf\xe9.txt");
        row("hard-linked file, folder and name not UTF-8", Target::HardLinked, false, "saved",
            "d\xe9j\xe0", "caf\xe9.txt");
        row("read-only folder not UTF-8, not allowed in place", Target::ReadOnlyFolder, false,
            "needs in place", "d\xe9j\xe0", "caf\xe9.txt");
        row("read-only folder not UTF-8, allowed in place", Target::ReadOnlyFolder, true, "saved",
            "d\xe9j\xe0", "caf\xe9.txt");
        row("folder not UTF-8 gone", Target::FolderGone, true, "Invalid filename", "d\xe9j\xe0");
        row("a folder in place of a file not UTF-8", Target::Directory, true, "File access denied",
            {}, "caf\xe9.txt");
    }

    void targets() {
        QFETCH(Target, target);
        QFETCH(bool, inPlaceAllowed);
        QFETCH(QString, outcome);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);

        QTemporaryDir dir;
        // Others may read and search the temporary dir, which the read-only folder case needs when
        // its save runs inside the FileAccessAs scope.
        QVERIFY(QFile::setPermissions(
            dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ReadOther | QFileDevice::ExeOther));
        QByteArray base = QFile::encodeName(dir.path());
        // FolderGone skips the mkdir, so the row's folder stays missing.
        if (!folder.isEmpty() && target != Target::FolderGone) {
            base += '/' + folder;
            QCOMPARE(::mkdir(base.constData(), 0755), 0);
        }
        const QByteArray file = base + '/' + name;
        QByteArray path = file;
        QByteArray otherName; // a second name of the same file, where there is one
        std::future<QByteArray> reader;
        int descriptor = -1;
        // Closes the /dev/fd row's descriptor on any exit, including an early return from a failed
        // check.
        struct Closer {
            int &fd;
            ~Closer() {
                if (fd >= 0)
                    ::close(fd);
            }
        } closer{descriptor};

        switch (target) {
        case Target::Regular:
            QVERIFY(writeNative(file, kOld));
            break;
        case Target::Symlink:
            QVERIFY(writeNative(file, kOld));
            // The link's own name contains a byte that is not valid UTF-8.
            path = base + "/link\xfe.txt";
            QCOMPARE(::symlink(file.constData(), path.constData()), 0);
            break;
        case Target::HardLinked:
            QVERIFY(writeNative(file, kOld));
            otherName = base + "/other.txt";
            QCOMPARE(::link(file.constData(), otherName.constData()), 0);
            break;
        case Target::Fifo:
        case Target::FifoWithoutReader:
            QCOMPARE(::mkfifo(file.constData(), 0600), 0);
            if (target == Target::Fifo) {
                // The reader opens first, so the writer finds it there.
                const int fd = ::open(file.constData(), O_RDONLY | O_NONBLOCK);
                QVERIFY(fd >= 0);
                // The reader runs on another thread so that the save, on this one, can write while
                // it reads; get() below returns what arrived.
                reader = std::async(std::launch::async, [fd] {
                    // Before a writer comes a read finds end of file; poll waits for the writer's
                    // data and then for its hang-up.
                    QByteArray got;
                    char buf[4096];
                    pollfd waitFor{fd, POLLIN, 0};
                    // A 10-second poll timeout ends the loop, so a save that never writes cannot
                    // hang the test.
                    while (::poll(&waitFor, 1, 10000) > 0) {
                        const ssize_t n = ::read(fd, buf, sizeof buf);
                        if (n > 0)
                            got.append(buf, n);
                        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                            break;
                    }
                    ::close(fd);
                    return got;
                });
            }
            break;
        case Target::DevNull:
            path = "/dev/null";
            break;
        case Target::DevFull:
            if (!QFileInfo::exists(QStringLiteral("/dev/full")))
                QSKIP("no /dev/full here");
            path = "/dev/full";
            break;
        case Target::DescriptorLink: {
            // Like /dev/stdout redirected to a file (">"): the name stands for the descriptor,
            // which is written as it is.
            QVERIFY(writeNative(file, kOld));
            // O_TRUNC empties the file first, so afterwards it must hold just the new text;
            // otherName points at it for that check.
            const int fd = ::open(file.constData(), O_WRONLY | O_TRUNC);
            QVERIFY(fd >= 0);
            descriptor = fd;
            path = "/dev/fd/" + QByteArray::number(fd);
            otherName = file;
            break;
        }
        case Target::ReadOnlyFolder: {
            const QByteArray shared = base + "/shared";
            QCOMPARE(::mkdir(shared.constData(), 0755), 0);
            path = shared + '/' + name;
            QVERIFY(writeNative(path, kOld));
            // Under root the file is given to kNobody; with the folder at 0555 no new name can be
            // made there, so only writing in place can succeed.
            if (::geteuid() == 0)
                QCOMPARE(::chown(path.constData(), kNobody, kNobody), 0);
            QCOMPARE(::chmod(shared.constData(), 0555), 0);
            break;
        }
        case Target::FolderGone:
            // The path runs through a folder that was never made: "gone", or the row's folder,
            // whose mkdir was skipped above.
            path = base + '/' + (folder.isEmpty() ? QByteArray("gone") : folder) + '/' + name;
            break;
        case Target::Directory:
            QCOMPARE(::mkdir(file.constData(), 0755), 0);
            break;
        }

        // Taken after setup: for the /dev/fd row this follows the link to the emptied file, while
        // linkBefore keeps the kind of the name itself.
        const struct stat before = statOf(path);
        const struct stat linkBefore = statOf(path, false);
        const ItemList items = makeItems({{"NAZEV=new", "TYP=y"}});
        const QByteArray expected = writtenBytes(items);

        QString got;
        {
            // Active only for the read-only folder row and only for this block, so the checks
            // below run as before.
            FileAccessAs nobody(target == Target::ReadOnlyFolder);
            try {
                CatalogueSaver saver(path);
                got = saver.save(items, inPlaceAllowed) == CatalogueSaver::Result::Saved
                          ? QStringLiteral("saved")
                          : QStringLiteral("needs in place");
            } catch (const AppError &e) {
                got = e.text();
            }
        }
        QVERIFY2(got.startsWith(outcome), qPrintable(got));

        const struct stat after = statOf(path);
        // What is at the path stays what it is.
        QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        QCOMPARE(statOf(path, false).st_mode & S_IFMT, linkBefore.st_mode & S_IFMT);

        const bool saved = outcome == QLatin1String("saved");
        // Only regular files have bytes to compare; the pipe's bytes are checked through the
        // reader.
        if (S_ISREG(before.st_mode))
            QCOMPARE(nativeBytes(path), saved ? expected : kOld);
        if (target == Target::Fifo)
            QCOMPARE(reader.get(), expected);
        // Where there is a second name, the same inode and link count show that the file was
        // written rather than replaced, and that name must see the new bytes.
        if (!otherName.isEmpty()) {
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_nlink, before.st_nlink);
            QCOMPARE(nativeBytes(otherName), expected);
        }
        const QByteArray parent = path.left(path.lastIndexOf('/'));
        if (target == Target::ReadOnlyFolder) {
            QCOMPARE(after.st_ino, before.st_ino); // overwritten, not replaced
            // Only the file's own name may remain in the read-only folder.
            QCOMPARE(entriesOf(parent), QList<QByteArray>{name});
        }
        // The save must not create the missing folder.
        if (target == Target::FolderGone)
            QVERIFY(statOf(parent).st_mode == 0);
        // No temporary file and no backup is left behind.
        for (const QByteArray &entry : entriesOf(parent))
            QVERIFY2(!entry.contains(".vandrel-"), entry.constData());
    }

    // Root saving another user's file leaves it that user's, with its permissions.
    void keepsOwnerAndGroup() {
        // Only root can give the file to kNobody.
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("theirs.txt"));
        QVERIFY(writeFile(path, kOld));
        QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        const ino_t oldInode = statOf(path).st_ino;

        // With no second name and a writable folder the saver chooses Replace, so the new inode
        // must get the old owner, group and mode.
        CatalogueSaver saver(path);
        QCOMPARE(saver.method(), CatalogueSaver::Method::Replace);
        QCOMPARE(saver.save(makeItems({{"NAZEV=new"}})), CatalogueSaver::Result::Saved);

        const struct stat st = statOf(path);
        QVERIFY(st.st_ino != oldInode); // replaced through a temporary file
        QCOMPARE(st.st_uid, kNobody);
        QCOMPARE(st.st_gid, gid_t(kNobody));
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
    }

    // A full disk is found before a hard-linked file is touched. Needs a small tmpfs, which only a
    // privileged user can mount.
    void fullDiskLeavesHardLinkedFileWhole() {
        QTemporaryDir dir;
        // A 64 KB tmpfs is mounted over the temporary dir; the guard below is declared after dir,
        // so it unmounts before the dir is removed.
        if (::geteuid() != 0 || ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs",
                                        0, "size=64k") != 0)
            QSKIP("cannot mount a small tmpfs here");
        struct Unmount {
            QByteArray path;
            ~Unmount() { ::umount(path.constData()); }
        } unmount{QFile::encodeName(dir.path())};

        const QString path = dir.filePath(QStringLiteral("catalogue.txt"));
        const QString other = dir.filePath(QStringLiteral("other.txt"));
        QVERIFY(writeFile(path, kOld));
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()),
                 0);
        ItemList items;
        // 5000 records, each with a 40-byte POPIS, give a text far beyond 64 KB.
        for (int i = 0; i < 5000; ++i)
            items.append("n", ItemRecord::fromLines({"NAZEV=n" + QByteArray::number(i),
                                                     "POPIS=" + QByteArray(40, 'p')}));
        CatalogueSaver saver(path);
        QCOMPARE(saver.method(), CatalogueSaver::Method::InPlace);
        try {
            saver.save(items);
            QFAIL("a full disk went unnoticed");
        } catch (const AppError &e) {
            // ENOSPC must surface before the file is touched, so both names still hold kOld.
            QCOMPARE(e.text(), QStringLiteral("I/O error 28"));
        }
        QCOMPARE(fileBytes(path), kOld);
        QCOMPARE(fileBytes(other), kOld);
    }

    // The stamp tells a file changed in place or replaced from one left alone.
    void fileStampSeesChanges_data() {
        QTest::addColumn<QByteArray>("folder"); // made for the file; empty: none
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("text names") << QByteArray() << QByteArray("a.txt");
        QTest::newRow("name not UTF-8") << QByteArray() << QByteArray("caf\xe9.txt");
        QTest::newRow("folder not UTF-8") << QByteArray("d\xe9j\xe0") << QByteArray("a.txt");
    }

    void fileStampSeesChanges() {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QTemporaryDir dir;
        QByteArray base = QFile::encodeName(dir.path());
        if (!folder.isEmpty()) {
            base += '/' + folder;
            QCOMPARE(::mkdir(base.constData(), 0755), 0);
        }
        const QByteArray path = base + '/' + name;
        const QByteArray link = base + "/link.txt";
        QVERIFY(writeNative(path, kOld));
        QCOMPARE(::symlink(path.constData(), link.constData()), 0);
        // A stamp equals a fresh stamp of the unchanged file, a link's stamp is the same file, and
        // a missing file gives none.
        const auto stamp = FileStamp::of(path);
        QVERIFY(stamp);
        QCOMPARE(FileStamp::of(path), stamp);
        QVERIFY(FileStamp::of(link)->sameFile(*stamp));
        QVERIFY(!FileStamp::of(base + "/missing.txt"));

        // Rewritten in place: still the same file, but the stamp must differ.
        QVERIFY(writeNative(path, kOld + "more"));
        QVERIFY(FileStamp::of(path)->sameFile(*stamp));
        QVERIFY(FileStamp::of(path) != stamp);

        const QByteArray replacement = base + "/b.txt";
        QVERIFY(writeNative(replacement, kOld));
        // rename puts a different file at the name, so sameFile must be false.
        QCOMPARE(::rename(replacement.constData(), path.constData()), 0);
        QVERIFY(!FileStamp::of(path)->sameFile(*stamp));
    }
};

QTEST_GUILESS_MAIN(TestSaver)
#include "tst_saver.moc"
