/*
 * Checks BufferedOutput, which gathers appended bytes in a buffer of a given capacity and passes
 * them to a QIODevice or a file descriptor in as few writes as the pieces allow. RecordingDevice
 * takes the device's place and logs the length of every write it is asked for, so each test can
 * compare the exact sequence of writes with the one expected. It can also accept only a set number
 * of bytes and then write short or fail with a chosen errno. Failing writes must come back as
 * AppError with a text and a system error number. The descriptor tests run the same path against a
 * temporary file, /dev/full and a closed descriptor.
 */
#include "apperror.h"
#include "bufferedoutput.h"
#include "filebytes.h"

#include <QIODevice>
#include <QTemporaryFile>
#include <QTest>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

using Sizes = QList<qint64>;

namespace {

// Records each write it is given; takes limit bytes, then answers a write as told: short
// without an error (a full disk in disguise), or -1 with errorNumber set in errno.
class RecordingDevice : public QIODevice {
public:
    // A limit of -1 means no limit, so a device made with the defaults takes every write whole.
    explicit RecordingDevice(qint64 limit = -1, int errorNumber = 0, bool shortWrite = false)
        : m_limit(limit)
        , m_errorNumber(errorNumber)
        , m_shortWrite(shortWrite) {
        // Unbuffered keeps QIODevice from gathering writes of its own, so each write
        // BufferedOutput makes reaches writeData and is logged.
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // written holds the bytes accepted; writes holds the length of every request, accepted or not.
    QByteArray written;
    Sizes writes;

protected:
    // The device is write-only, so any read fails.
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override {
        // The requested length is logged before the limit is checked, so a failed write also shows
        // in writes.
        writes.append(len);
        qint64 n = len;
        // Example: with limit 5, 4 bytes already taken and a write of 6 asked for, n = 1. With
        // shortWrite set, that one byte is taken and 1 returned; otherwise, or once n is 0, the
        // write fails.
        if (m_limit >= 0 && written.size() + len > m_limit) {
            n = m_limit - written.size();
            if (!m_shortWrite || n == 0) {
                errno = m_errorNumber;
                return -1;
            }
        }
        written.append(data, n);
        return n;
    }

private:
    qint64 m_limit;
    int m_errorNumber;
    bool m_shortWrite;
};

} // namespace

class TestBufferedOutput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gathersPieces_data() {
        QTest::addColumn<qsizetype>("capacity");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<Sizes>("writes");
        // Each row gives the capacity, the pieces appended in order, and the sizes of the writes
        // the device must see, the last of them made by flush().
        QTest::newRow("small pieces in one write")
            << qsizetype(16) << QList<QByteArray>{"abc", "de"} << Sizes{5};
        // Five bytes fill the 5-byte buffer and go out as one write, and "f" follows alone at
        // flush.
        QTest::newRow("a piece that fills the buffer exactly")
            << qsizetype(5) << QList<QByteArray>{"abc", "de", "f"} << Sizes{5, 1};
        // "fghij" would make 10 bytes in 8, so the 5 bytes held are written first, and "fghij"
        // with "k" leave together as 6.
        QTest::newRow("the buffer written when the next piece does not fit")
            << qsizetype(8) << QList<QByteArray>{"abcde", "fghij", "k"} << Sizes{5, 6};
        // The 6-byte piece exceeds the 4-byte capacity: "ab" is written first, then the piece in a
        // write of its own, and "i" at flush.
        QTest::newRow("a piece larger than the buffer written on its own")
            << qsizetype(4) << QList<QByteArray>{"ab", "cdefgh", "i"} << Sizes{2, 6, 1};
        // Even flush() issues no write when nothing is held.
        QTest::newRow("empty pieces write nothing")
            << qsizetype(4) << QList<QByteArray>{"", ""} << Sizes{};
        // Three 3000-byte pieces within a 64 KiB capacity must still leave as a single write of
        // 9000.
        QTest::newRow("past the first size of the buffer")
            << qsizetype(1 << 16)
            << QList<QByteArray>{QByteArray(3000, 'a'), QByteArray(3000, 'b'),
                                 QByteArray(3000, 'c')}
            << Sizes{9000};
    }
    void gathersPieces() {
        QFETCH(qsizetype, capacity);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(Sizes, writes);
        RecordingDevice device;
        BufferedOutput out(device, capacity);
        QByteArray all;
        for (const QByteArray &piece : pieces) {
            out.append(piece);
            all += piece;
            // After every append, bytes written plus bytes held equal all bytes given, so none is
            // lost or doubled along the way.
            QCOMPARE(device.written.size() + out.pending(), all.size());
        }
        out.flush();
        QCOMPARE(out.pending(), 0);
        QCOMPARE(device.written, all);
        QCOMPARE(device.writes, writes);
    }

    void gathersCharacters() {
        RecordingDevice device;
        BufferedOutput out(device, 3);
        for (const char c : QByteArray("abcdefg"))
            out.append(c);
        // With capacity 3, "abc" and "def" have gone out before flush and "g" is still held.
        QCOMPARE(device.writes, Sizes({3, 3}));
        out.flush();
        QCOMPARE(device.written, QByteArray("abcdefg"));
    }

    void largePieceWrittenWithoutCopy() {
        RecordingDevice device;
        BufferedOutput out(device, 4);
        out.append("abcdefgh");
        // Nothing is held back: the piece goes to the device in one write, without passing through
        // the buffer.
        QCOMPARE(out.pending(), 0);
        QCOMPARE(device.writes, Sizes({8}));
    }

    void reservedRoom_data() {
        QTest::addColumn<qsizetype>("capacity");
        QTest::addColumn<qsizetype>("reserved");
        QTest::addColumn<Sizes>("writes");
        // "abc" is appended, then room is reserved and 4 bytes of it kept; with capacity 8 and 8
        // reserved, "abc" is written first, and 10 reserved over a 4-byte capacity still works.
        QTest::newRow("room in the buffer") << qsizetype(16) << qsizetype(4) << Sizes{7};
        QTest::newRow("room after writing the buffer")
            << qsizetype(8) << qsizetype(8) << Sizes{3, 4};
        QTest::newRow("more than the buffer holds") << qsizetype(4) << qsizetype(10) << Sizes{3, 4};
    }
    void reservedRoom() {
        QFETCH(qsizetype, capacity);
        QFETCH(qsizetype, reserved);
        QFETCH(Sizes, writes);
        RecordingDevice device;
        BufferedOutput out(device, capacity);
        out.append("abc");
        char *p = out.reserve(reserved);
        std::memset(p, 'x', size_t(reserved)); // all of it may be written
        std::memcpy(p, "wxyz", 4);
        // commit() takes the end of the bytes actually used, so only "wxyz" of the reserved room
        // counts.
        out.commit(p + 4);
        QCOMPARE(out.pending() + device.written.size(), 7);
        out.flush();
        QCOMPARE(device.written, QByteArray("abcwxyz"));
        QCOMPARE(device.writes, writes);
    }

    void deviceFailures_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("errorNumber");
        QTest::addColumn<bool>("shortWrite");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("systemError");
        // Capacity 8: "0123" is written as 4 bytes when "456789" does not fit, then 6 at flush, of
        // which this device takes only 1; a further write finds no room and fails with errno 0.
        // This must be reported as ENOSPC.
        QTest::newRow("short write: a full disk")
            << qint64(5) << 0 << true << QStringLiteral("I/O error 28") << ENOSPC;
        QTest::newRow("failure with errno")
            << qint64(0) << EACCES << false << QStringLiteral("File access denied") << EACCES;
        // A failure with errno 0 is reported as EIO.
        QTest::newRow("failure without errno")
            << qint64(0) << 0 << false << QStringLiteral("I/O error 5") << EIO;
    }
    void deviceFailures() {
        QFETCH(qint64, limit);
        QFETCH(int, errorNumber);
        QFETCH(bool, shortWrite);
        QFETCH(QString, text);
        QFETCH(int, systemError);
        RecordingDevice device(limit, errorNumber, shortWrite);
        BufferedOutput out(device, 8);
        try {
            out.append("0123");
            out.append("456789");
            out.flush();
            QFAIL("no error");
        } catch (const AppError &error) {
            QCOMPARE(error.text(), text);
            QCOMPARE(error.systemError(), systemError);
        }
        // What failed is not written again.
        const qsizetype before = device.writes.size();
        out.flush();
        QCOMPARE(device.writes.size(), before);
    }

    void writesToADescriptor() {
        QTemporaryFile file;
        QVERIFY(file.open());
        // Many pieces of every size up to the capacity and beyond it, as a writer gives them.
        QByteArray all;
        {
            BufferedOutput out(file.handle(), 1000);
            for (int i = 0; i < 3000; ++i) {
                // Sizes run over 0 to 1299 in steps of 7, so many pieces exceed the 1000-byte
                // capacity; i = 143 gives 1001.
                const QByteArray piece((i * 7) % 1300, char('a' + i % 26));
                out.append(piece);
                out.append('\n');
                all += piece + '\n';
            }
            out.flush();
        }
        QCOMPARE(fileBytes(file.fileName()), all);
    }

    void descriptorFailures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        // Writes to /dev/full fail with ENOSPC and writes to descriptor -1 with EBADF, each shown
        // by its number.
        QTest::newRow("full disk") << QStringLiteral("/dev/full") << QStringLiteral("I/O error 28");
        QTest::newRow("closed descriptor") << QString() << QStringLiteral("I/O error 9");
    }
    void descriptorFailures() {
        QFETCH(QString, path);
        QFETCH(QString, text);
        int fd = -1;
        if (!path.isEmpty()) {
            fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
            if (fd < 0)
                QSKIP("device not available");
        }
        BufferedOutput out(fd, 16);
        try {
            // Ten bytes fit the 16-byte buffer, so the error can only come from flush().
            out.append("some bytes");
            out.flush();
            QFAIL("no error");
        } catch (const AppError &error) {
            QCOMPARE(error.text(), text);
        }
        if (fd >= 0)
            ::close(fd);
    }
};

QTEST_GUILESS_MAIN(TestBufferedOutput)
#include "tst_bufferedoutput.moc"
