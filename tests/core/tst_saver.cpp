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

#include <future>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

const QByteArray kOld = "NAZEV:old\r\nTYP:x\r\nPOPIS:a longer old text than the new one\r\n\r\n";

struct stat statOf(const QString &path, bool followLinks = true) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if ((followLinks ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
        st.st_mode = 0;
    return st;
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
        QTest::addColumn<QString>("outcome"); // "saved", "needs in place" or the error's start

        QTest::newRow("regular file") << Target::Regular << false << "saved";
        QTest::newRow("symbolic link") << Target::Symlink << false << "saved";
        QTest::newRow("hard-linked file") << Target::HardLinked << false << "saved";
        QTest::newRow("named pipe with a reader") << Target::Fifo << false << "saved";
        QTest::newRow("named pipe nobody reads")
            << Target::FifoWithoutReader << false << "No program reads from";
        QTest::newRow("/dev/null") << Target::DevNull << false << "saved";
        QTest::newRow("/dev/full") << Target::DevFull << false << "I/O error 28";
        QTest::newRow("/dev/fd/N of an open file") << Target::DescriptorLink << false << "saved";
        QTest::newRow("read-only folder, not allowed in place")
            << Target::ReadOnlyFolder << false << "needs in place";
        QTest::newRow("read-only folder, allowed in place")
            << Target::ReadOnlyFolder << true << "saved";
        QTest::newRow("folder gone") << Target::FolderGone << true << "Invalid filename";
        QTest::newRow("a folder in place of the file")
            << Target::Directory << true << "File access denied";
    }

    void targets() {
        QFETCH(Target, target);
        QFETCH(bool, inPlaceAllowed);
        QFETCH(QString, outcome);

        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(
            dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ReadOther | QFileDevice::ExeOther));
        const QString file = dir.filePath(QStringLiteral("catalogue.txt"));
        QString path = file;
        QString otherName; // a second name of the same file, where there is one
        std::future<QByteArray> reader;
        int descriptor = -1;
        struct Closer {
            int &fd;
            ~Closer() {
                if (fd >= 0)
                    ::close(fd);
            }
        } closer{descriptor};

        switch (target) {
        case Target::Regular:
            QVERIFY(writeFile(file, kOld));
            break;
        case Target::Symlink:
            QVERIFY(writeFile(file, kOld));
            path = dir.filePath(QStringLiteral("link.txt"));
            QVERIFY(QFile::link(file, path));
            break;
        case Target::HardLinked:
            QVERIFY(writeFile(file, kOld));
            otherName = dir.filePath(QStringLiteral("other.txt"));
            QCOMPARE(::link(QFile::encodeName(file).constData(),
                            QFile::encodeName(otherName).constData()),
                     0);
            break;
        case Target::Fifo:
        case Target::FifoWithoutReader:
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
            if (target == Target::Fifo) {
                // The reader opens first, so the writer finds it there.
                const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK);
                QVERIFY(fd >= 0);
                reader = std::async(std::launch::async, [fd] {
                    // Before a writer comes a read finds end of file; poll waits for the writer's
                    // data and then for its hang-up.
                    QByteArray got;
                    char buf[4096];
                    pollfd waitFor{fd, POLLIN, 0};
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
            path = QStringLiteral("/dev/null");
            break;
        case Target::DevFull:
            if (!QFileInfo::exists(QStringLiteral("/dev/full")))
                QSKIP("no /dev/full here");
            path = QStringLiteral("/dev/full");
            break;
        case Target::DescriptorLink: {
            // Like /dev/stdout redirected to a file (">"): the name stands for the descriptor,
            // which is written as it is.
            QVERIFY(writeFile(file, kOld));
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_TRUNC);
            QVERIFY(fd >= 0);
            descriptor = fd;
            path = QStringLiteral("/dev/fd/%1").arg(fd);
            otherName = file;
            break;
        }
        case Target::ReadOnlyFolder: {
            const QString folder = dir.filePath(QStringLiteral("shared"));
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
            path = folder + QStringLiteral("/catalogue.txt");
            QVERIFY(writeFile(path, kOld));
            if (::geteuid() == 0)
                QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                      QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
            break;
        }
        case Target::FolderGone:
            path = dir.filePath(QStringLiteral("gone/catalogue.txt"));
            break;
        case Target::Directory:
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("catalogue.txt")));
            break;
        }

        const struct stat before = statOf(path);
        const struct stat linkBefore = statOf(path, false);
        const ItemList items = makeItems({{"NAZEV=new", "TYP=y"}});
        const QByteArray expected = writtenBytes(items);

        QString got;
        {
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
        if (S_ISREG(before.st_mode))
            QCOMPARE(fileBytes(path), saved ? expected : kOld);
        if (target == Target::Fifo)
            QCOMPARE(reader.get(), expected);
        if (!otherName.isEmpty()) {
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_nlink, before.st_nlink);
            QCOMPARE(fileBytes(otherName), expected);
        }
        if (target == Target::ReadOnlyFolder) {
            QCOMPARE(after.st_ino, before.st_ino); // overwritten, not replaced
            QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files),
                     QStringList{QStringLiteral("catalogue.txt")});
        }
        if (target == Target::FolderGone)
            QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
        // No temporary file is left behind.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::System).size() <= 3);
    }

    // Root saving another user's file leaves it that user's, with its permissions.
    void keepsOwnerAndGroup() {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("theirs.txt"));
        QVERIFY(writeFile(path, kOld));
        QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        const ino_t oldInode = statOf(path).st_ino;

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
        for (int i = 0; i < 5000; ++i)
            items.append("n", ItemRecord::fromLines({"NAZEV=n" + QByteArray::number(i),
                                                     "POPIS=" + QByteArray(40, 'p')}));
        CatalogueSaver saver(path);
        QCOMPARE(saver.method(), CatalogueSaver::Method::InPlace);
        try {
            saver.save(items);
            QFAIL("a full disk went unnoticed");
        } catch (const AppError &e) {
            QCOMPARE(e.text(), QStringLiteral("I/O error 28"));
        }
        QCOMPARE(fileBytes(path), kOld);
        QCOMPARE(fileBytes(other), kOld);
    }

    // The stamp tells a file changed in place or replaced from one left alone.
    void fileStampSeesChanges() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        const QString link = dir.filePath(QStringLiteral("link.txt"));
        QVERIFY(writeFile(path, kOld));
        QVERIFY(QFile::link(path, link));
        const auto stamp = FileStamp::of(path);
        QVERIFY(stamp);
        QCOMPARE(FileStamp::of(path), stamp);
        QVERIFY(FileStamp::of(link)->sameFile(*stamp));
        QVERIFY(!FileStamp::of(dir.filePath(QStringLiteral("missing.txt"))));

        QVERIFY(writeFile(path, kOld + "more"));
        QVERIFY(FileStamp::of(path)->sameFile(*stamp));
        QVERIFY(FileStamp::of(path) != stamp);

        const QString replacement = dir.filePath(QStringLiteral("b.txt"));
        QVERIFY(writeFile(replacement, kOld));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(replacement, path));
        QVERIFY(!FileStamp::of(path)->sameFile(*stamp));
    }
};

QTEST_GUILESS_MAIN(TestSaver)
#include "tst_saver.moc"
