/*
 * Tests the value sources against fixed inputs. TimestampSeconds turns a local QDateTime into
 * whole seconds. MakeTimestamp builds the "seconds time date" text from a clock and a locale.
 * PickListFor fills a list for a key from a language file. ImportIcon reads a file into a
 * "BASE64=" value or throws AppError with a message. SteppingClock makes every clock reading
 * predictable, and initTestCase fixes the process zone before any row runs, so every expected
 * figure depends on that zone.
 */
#include "apperror.h"
#include "clock.h"
#include "hostilefile.h"
#include "languagefile.h"
#include "valuesources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <sys/stat.h>

using Lines = QList<QByteArray>;

namespace {

// Starts at a fixed local time and moves on by step at every reading.
class SteppingClock final : public Clock {
public:
    // With the default step of 0 every reading is the same moment; with 1000 each reading is one
    // second after the last.
    explicit SteppingClock(QDateTime start, qint64 stepMs = 0)
        : m_next(std::move(start))
        , m_stepMs(stepMs) {}
    QDateTime now() const override {
        // The first reading returns start itself, and the clock moves on only after the current
        // value is taken.
        const QDateTime current = m_next;
        m_next = m_next.addMSecs(m_stepMs);
        return current;
    }

private:
    // Mutable because Clock::now() is const but each reading must advance the clock.
    mutable QDateTime m_next;
    qint64 m_stepMs;
};

// Built without a zone, so the moment is in local time and follows the TZ set in initTestCase.
QDateTime local(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

} // namespace

class TestValueSources : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void timestampSeconds_data();
    void timestampSeconds();
    void makeTimestamp_data();
    void makeTimestamp();
    void makeTimestampReadsTheClockForEachPart();
    void pickListFor_data();
    void pickListFor();
    void importIcon_data();
    void importIcon();
    void importIconErrors_data();
    void importIconErrors();
    void importIconRefuses_data();
    void importIconRefuses();
};

// A zone away from UTC, with summer time: the figure must come from the wall clock, not from UTC,
// and no zone name may reach the time text.
void TestValueSources::initTestCase() {
    // tzset makes the C library reread TZ, so this must run before any row converts a time.
    qputenv("TZ", "Europe/Prague");
    ::tzset();
}

void TestValueSources::timestampSeconds_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<qint64>("seconds");

    // The figure counts the wall clock as if it were UTC: 2005-01-01 00:00 is 1104537600, and 12
    // hours (43200) more gives 1104580800, with no zone offset taken off.
    QTest::newRow("2005 example") << local(2005, 1, 1, 12, 0, 0) << qint64(1104580800);
    QTest::newRow("summer time is in the figure")
        << local(2005, 7, 1, 12, 0, 0) << qint64(1120219200);
    QTest::newRow("epoch") << local(1970, 1, 1, 0, 0, 0) << qint64(0);
    QTest::newRow("after 2038") << local(2100, 1, 1, 0, 0, 0) << qint64(4102444800);
    // Milliseconds round to the nearest second; .499 drops, .501 rises.
    QTest::newRow("below a half") << local(2005, 1, 1, 12, 0, 0, 499) << qint64(1104580800);
    QTest::newRow("above a half") << local(2005, 1, 1, 12, 0, 0, 501) << qint64(1104580801);
    // An exact half goes to the even second: 0.5 gives ...800, and 1.5 gives ...802.
    QTest::newRow("half to even, down") << local(2005, 1, 1, 12, 0, 0, 500) << qint64(1104580800);
    QTest::newRow("half to even, up") << local(2005, 1, 1, 12, 0, 1, 500) << qint64(1104580802);
    // Days times 86400 in floating point lands beside these halves and rounds the wrong way.
    QTest::newRow("half the float way misses, 2.5")
        << local(2005, 1, 1, 12, 0, 2, 500) << qint64(1104580802);
    QTest::newRow("half the float way misses, 3.5")
        << local(2005, 1, 1, 12, 0, 3, 500) << qint64(1104580804);
    // Times before 1970 give negative figures, and halves still go to even: -0.5 gives 0 and -1.5
    // gives -2.
    QTest::newRow("a second before 1970") << local(1969, 12, 31, 23, 59, 59) << qint64(-1);
    QTest::newRow("-0.5 to even") << local(1969, 12, 31, 23, 59, 59, 500) << qint64(0);
    QTest::newRow("-1.5 to even") << local(1969, 12, 31, 23, 59, 58, 500) << qint64(-2);
    // 23:59:59.999 is -0.001, which rounds to 0; 23:59:59.400 is -0.6, which rounds to -1.
    QTest::newRow("-0.001") << local(1969, 12, 31, 23, 59, 59, 999) << qint64(0);
    QTest::newRow("-0.6") << local(1969, 12, 31, 23, 59, 59, 400) << qint64(-1);
    // 25567 days times 86400 gives 2208988800 seconds back from 1970.
    QTest::newRow("1900") << local(1900, 1, 1, 0, 0, 0) << qint64(-2208988800);
}

void TestValueSources::timestampSeconds() {
    QFETCH(QDateTime, time);
    QFETCH(qint64, seconds);
    QCOMPARE(TimestampSeconds(time), seconds);
}

void TestValueSources::makeTimestamp_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("timestamp");

    // 2005-01-01 09:05:07 local time; the formats are those of Qt's locale data.
    QTest::newRow("C") << QStringLiteral("C") << QByteArray("1104570307 09:05:07 1 Jan 2005");
    QTest::newRow("Czech") << QStringLiteral("cs_CZ") << QByteArray("1104570307 9:05:07 01.01.05");
    QTest::newRow("US") << QStringLiteral("en_US") << QByteArray("1104570307 9:05:07 AM 1/1/05");
    // These locales' formats carry a zone; the expected text shows none.
    QTest::newRow("zone in brackets")
        << QStringLiteral("eu_ES") << QByteArray("1104570307 09:05:07 05/1/1");
    QTest::newRow("zone after a comma")
        << QStringLiteral("sq_AL") << QByteArray("1104570307 9:05:07 E PARADITES 1.1.05");
    QTest::newRow("zone in front")
        << QStringLiteral("nus_SS") << QByteArray("1104570307 9:05:07 RW 1/01/2005");
    QTest::newRow("quoted text stays")
        << QStringLiteral("fr_CH") << QByteArray("1104570307 09.05:07 h 01.01.05");
    // Characters without a byte in the code page: that part alone comes in the C locale.
    QTest::newRow("time without bytes")
        << QStringLiteral("ja_JP") << QByteArray("1104570307 09:05:07 2005/01/01");
    // Both the time and the date fall back to the C locale, so the text equals the "C" row.
    QTest::newRow("neither part has bytes")
        << QStringLiteral("ar_EG") << QByteArray("1104570307 09:05:07 1 Jan 2005");
}

void TestValueSources::makeTimestamp() {
    QFETCH(QString, locale);
    QFETCH(QByteArray, timestamp);

    // A step of 0 keeps both parts on the same moment.
    const SteppingClock clock(local(2005, 1, 1, 9, 5, 7));
    QCOMPARE(MakeTimestamp(clock, QLocale(locale)), timestamp);
}

void TestValueSources::makeTimestampReadsTheClockForEachPart() {
    const SteppingClock clock(local(2005, 1, 1, 23, 59, 59), 1000);
    // The seconds come from the first reading (23:59:59 is 1104623999), and the time and date from
    // a later reading one second on, after midnight.
    QCOMPARE(MakeTimestamp(clock, QLocale::c()), QByteArray("1104623999 00:00:00 2 Jan 2005"));
}

void TestValueSources::pickListFor_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("timestamp");
    QTest::addColumn<Lines>("values");

    // Only the exact key TIMESTAMP yields a timestamp.
    QTest::newRow("TIMESTAMP") << QByteArray("TIMESTAMP") << true << Lines{};
    // From the [Types] section, "Any type" and "Web*" are left out, while the empty name and the
    // second Server stay, in file order.
    QTest::newRow("TYP") << QByteArray("TYP") << false << Lines{"Server", "", "Server"};
    // Keys match case-sensitively and untrimmed, so these variants give nothing.
    QTest::newRow("typ") << QByteArray("typ") << false << Lines{};
    QTest::newRow("Timestamp") << QByteArray("Timestamp") << false << Lines{};
    QTest::newRow("TYP with a blank") << QByteArray("TYP ") << false << Lines{};
    QTest::newRow("NAZEV") << QByteArray("NAZEV") << false << Lines{};
    QTest::newRow("empty key") << QByteArray() << false << Lines{};
}

void TestValueSources::pickListFor() {
    QFETCH(QByteArray, key);
    QFETCH(bool, timestamp);
    QFETCH(Lines, values);

    const LanguageFile file =
        LanguageFile::parse("[Types]\nAny type=0\nServer=1\n=2\nWeb*=3\nServer=4\n");
    const SteppingClock clock(local(2005, 1, 1, 12, 0, 0));
    // The expected timestamp comes from the same clock; with step 0 it matches the one PickListFor
    // reads.
    if (timestamp)
        values.append(MakeTimestamp(clock));
    QList<QByteArray> got;
    PickListFor(key, got, file, clock);
    QCOMPARE(got, values);
    if (timestamp)
        QVERIFY(got.first().startsWith("1104580800 "));
}

void TestValueSources::importIcon_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("value");

    // An empty file still gives the prefix.
    QTest::newRow("0 bytes") << QByteArray() << QByteArray("BASE64=");
    QTest::newRow("1 byte") << QByteArray("M") << QByteArray("BASE64=TQ==");
    QTest::newRow("2 bytes") << QByteArray("Ma") << QByteArray("BASE64=TWE=");
    QTest::newRow("3 bytes") << QByteArray("Man") << QByteArray("BASE64=TWFu");
    QTest::newRow("4 bytes") << QByteArray("Many") << QByteArray("BASE64=TWFueQ==");
    // These bytes need the standard alphabet's + and /, not URL-safe letters.
    QTest::newRow("+ and /") << QByteArray("\xfb\xff\xbf") << QByteArray("BASE64=+/+/");
    QTest::newRow("PNG signature, NUL inside")
        << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\r", 12) << QByteArray("BASE64=iVBORw0KGgoAAAAN");
    // 60 bytes give 80 characters: a MIME encoder would break the line after 76.
    QTest::newRow("one line past 76") << QByteArray(60, '\0') << "BASE64=" + QByteArray(80, 'A');
}

void TestValueSources::importIcon() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, value);

    // The folder and its file are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("icon.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QCOMPARE(ImportIcon(path), value);
}

void TestValueSources::importIconErrors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");

    QTest::newRow("missing file") << QStringLiteral("none.png") << QStringLiteral("File not found");
    QTest::newRow("missing folder")
        << QStringLiteral("none/icon.png") << QStringLiteral("Invalid filename");
    QTest::newRow("a folder") << QStringLiteral("folder.png")
                              << QStringLiteral("File access denied");
}

void TestValueSources::importIconErrors() {
    QFETCH(QString, name);
    QFETCH(QString, error);

    QTemporaryDir dir;
    // A folder named like an icon serves the "a folder" row.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    QString text;
    // If nothing is thrown, text stays empty and the comparison fails.
    try {
        ImportIcon(dir.filePath(name));
    } catch (const AppError &e) {
        text = e.text();
    }
    QCOMPARE(text, error);
}

void TestValueSources::importIconRefuses_data() {
    // Gives the kind and reason columns fetched below.
    HostileFile::addRows();
}

// Refused before anything is read: a pipe would wait for a writer, /dev/zero would never end.
// The large file is sparse, so it costs no disk.
void TestValueSources::importIconRefuses() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("icon.png"));
    QVERIFY(HostileFile::make(kind, path, MaxIconBytes));

    QString text;
    try {
        ImportIcon(path);
    } catch (const AppError &e) {
        text = e.text();
    }
    // The message names the full path, then the row's reason.
    QCOMPARE(text, QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
}

// No GUI application is needed, so the tests run without a display.
QTEST_GUILESS_MAIN(TestValueSources)
#include "tst_valuesources.moc"
