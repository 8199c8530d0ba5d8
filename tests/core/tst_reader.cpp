/*
 * Checks ReadCatalogue, which parses blocks of "KEY: value" lines from a device or a path into an
 * ItemList and reports faults into a MessageLog. The rows pin the line rules: an empty line ends a
 * block, key and value are trimmed, the first colon splits, a trailing backslash joins the next
 * line, CR bytes are dropped and Ctrl-Z cuts. An item is named by its last NAZEV line, and
 * otherwise is "[UNNAMED]" with a logged fault; a line without a colon stops the read and drops
 * the open block. Further tests cover buffer edges, every byte position, many entries, file errors
 * and where a read stopped.
 */
#include "apperror.h"
#include "catalogueformat.h"
#include "cataloguereader.h"
#include "failingdevice.h"
#include "filebytes.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using Lines = QList<QByteArray>;

class TestReader : public QObject {
    Q_OBJECT

private:
    // The bytes are wrapped in a read-only QBuffer so the device overload sees the same input a
    // file would give.
    static void read(const QByteArray &bytes, ItemList &items, MessageLog &log) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        ReadCatalogue(buffer, items, log);
    }

private Q_SLOTS:
    void reads_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<Lines>("items");
        QTest::addColumn<Lines>("messages");

        // Each expected line is the item name, " | ", then its record lines as key=value joined by
        // " ; ".
        QTest::newRow("block with CR LF")
            << QByteArray("TYP: Server\r\nNAZEV: Mail\r\nOBLAST: 10.0.0.0/8\r\n\r\n")
            << Lines{"Mail | TYP=Server ; NAZEV=Mail ; OBLAST=10.0.0.0/8"} << Lines{};
        // An empty input and one of only empty lines both give no items and no messages.
        QTest::newRow("empty file") << QByteArray() << Lines{} << Lines{};
        QTest::newRow("only empty lines") << QByteArray("\r\n\n\r\n") << Lines{} << Lines{};
        QTest::newRow("LF line ends, last block without empty line")
            << QByteArray("NAZEV: A\nTYP: x\n\nNAZEV: B\nTYP: y")
            << Lines{"A | NAZEV=A ; TYP=x", "B | NAZEV=B ; TYP=y"} << Lines{};
        QTest::newRow("many empty lines between blocks")
            << QByteArray("NAZEV: A\n\n\n\nNAZEV: B\n") << Lines{"A | NAZEV=A", "B | NAZEV=B"}
            << Lines{};
        // Blanks and control bytes such as tab, 0x01 and 0x1f are trimmed from both ends of key
        // and value, while the double space inside the value stays.
        QTest::newRow("trimming of key and value")
            << QByteArray("NAZEV : Web \n\tPOPIS\t:\x01 a  b \x1f\n")
            << Lines{"Web | NAZEV=Web ; POPIS=a  b"} << Lines{};
        // 0xa0 lies above 127 and is kept, so trimming only takes bytes up to the space character.
        QTest::newRow("bytes above 127 are not blanks")
            << QByteArray("NAZEV: \xa0x\xa0\n") << Lines{"\xa0x\xa0 | NAZEV=\xa0x\xa0"} << Lines{};
        // Only the first colon splits, so the port after the address stays in the value.
        QTest::newRow("only the first colon separates")
            << QByteArray("NAZEV: n\nURLIP: 10.1.2.3:8080\n")
            << Lines{"n | NAZEV=n ; URLIP=10.1.2.3:8080"} << Lines{};
        // The key keeps its '=', which is why the rendered line reads A=B=v.
        QTest::newRow("equals sign in the key stays")
            << QByteArray("NAZEV: n\nA=B: v\n") << Lines{"n | NAZEV=n ; A=B=v"} << Lines{};
        QTest::newRow("empty key")
            << QByteArray("NAZEV: n\n: value\n") << Lines{"n | NAZEV=n ; =value"} << Lines{};
        // Both NAZEV lines stay in the record, and the later one gives the item its name.
        QTest::newRow("two NAZEV lines, the later names the item")
            << QByteArray("NAZEV: first\nNAZEV: second\n")
            << Lines{"second | NAZEV=first ; NAZEV=second"} << Lines{};
        // An empty last NAZEV leaves the item unnamed, and the fault takes the number of the line
        // that ends the block, 3.
        QTest::newRow("last NAZEV empty")
            << QByteArray("NAZEV: Mail\nNAZEV:\n\n") << Lines{"[UNNAMED] | NAZEV=Mail ; NAZEV="}
            << Lines{"PARSER: Line 3: Blok nema NAZEV"};
        // Key matching is case sensitive, so a lower-case nazev names nothing.
        QTest::newRow("keys as written, lower-case nazev names nothing")
            << QByteArray("nazev: x\n") << Lines{"[UNNAMED] | nazev=x"}
            << Lines{"PARSER: Line 1: Blok nema NAZEV"};
        // The fault is numbered 5, the empty line closing the unnamed block, not 3, the block's
        // first line.
        QTest::newRow("unnamed block ends at empty line 5")
            << QByteArray("NAZEV: a\n\nTYP: x\nPOPIS: y\n\nNAZEV: b\n")
            << Lines{"a | NAZEV=a", "[UNNAMED] | TYP=x ; POPIS=y", "b | NAZEV=b"}
            << Lines{"PARSER: Line 5: Blok nema NAZEV"};
        QTest::newRow("name does not leak into the next block")
            << QByteArray("NAZEV: a\n\nTYP: x\n") << Lines{"a | NAZEV=a", "[UNNAMED] | TYP=x"}
            << Lines{"PARSER: Line 3: Blok nema NAZEV"};
        // A backslash at the end of a line joins the next line with no separator.
        QTest::newRow("continuation") << QByteArray("NAZEV: n\nPOPIS: abc\\\ndef\n")
                                      << Lines{"n | NAZEV=n ; POPIS=abcdef"} << Lines{};
        // "a\", "\" and "b\" join with "c" into abc. A lone backslash adds an empty piece, and a
        // backslash before CR LF also continues.
        QTest::newRow("continuation over several lines, a lone backslash adds nothing")
            << QByteArray("NAZEV: n\nPOPIS: a\\\n\\\nb\\\r\nc\r\n")
            << Lines{"n | NAZEV=n ; POPIS=abc"} << Lines{};
        // A lone backslash continued onto an empty line still yields an empty logical line, which
        // ends block TYP=x; the fault counts that line as 3.
        QTest::newRow("lone backslash onto an empty line, the two end the block")
            << QByteArray("TYP: x\n\\\n\nNAZEV: b\n") << Lines{"[UNNAMED] | TYP=x", "b | NAZEV=b"}
            << Lines{"PARSER: Line 3: Blok nema NAZEV"};
        QTest::newRow("lone backslash in the middle of a block adds nothing")
            << QByteArray("NAZEV: a\n\\\r\nTYP: x\n\nNAZEV: b\n")
            << Lines{"a | NAZEV=a ; TYP=x", "b | NAZEV=b"} << Lines{};
        // Lone backslashes before the first block add nothing and raise no fault.
        QTest::newRow("lone backslashes first in the file")
            << QByteArray("\\\n\\\r\nNAZEV: a\n") << Lines{"a | NAZEV=a"} << Lines{};
        // The lone backslash joins "garbage" into a line without colon at 5, so block b is dropped
        // and c is never read.
        QTest::newRow("lone backslash before a line without colon")
            << QByteArray("NAZEV: a\n\nNAZEV: b\n\\\ngarbage\nNAZEV: c\n") << Lines{"a | NAZEV=a"}
            << Lines{"PARSER: Line 5: No \":\", \"garbage\" found..."};
        // A trailing backslash at the end of the file still closes the block, and the fault is
        // numbered 3, one past the two written lines.
        QTest::newRow("lone backslash at the end of the file")
            << QByteArray("TYP: x\n\\") << Lines{"[UNNAMED] | TYP=x"}
            << Lines{"PARSER: Line 3: Blok nema NAZEV"};
        QTest::newRow("lone backslash and line end at the end of the file")
            << QByteArray("TYP: x\n\\\r\n") << Lines{"[UNNAMED] | TYP=x"}
            << Lines{"PARSER: Line 3: Blok nema NAZEV"};
        // Lines are joined before trimming, so the spaces on both sides of the join survive as the
        // two spaces in "a  b".
        QTest::newRow("continuation joins before trimming")
            << QByteArray("NAZEV: n\nPOPIS: a \\\n b \n") << Lines{"n | NAZEV=n ; POPIS=a  b"}
            << Lines{};
        // The backslash swallows the empty line, so no block ends and NAZEV a, POPIS x and NAZEV b
        // form one item named b.
        QTest::newRow("continuation swallows the empty line")
            << QByteArray("NAZEV: a\nPOPIS: x\\\n\nNAZEV: b\n")
            << Lines{"b | NAZEV=a ; POPIS=x ; NAZEV=b"} << Lines{};
        // A continuation that meets the end of the file keeps its text, and the fault is numbered
        // 2.
        QTest::newRow("file ends inside a continuation")
            << QByteArray("POPIS: abc\\") << Lines{"[UNNAMED] | POPIS=abc"}
            << Lines{"PARSER: Line 2: Blok nema NAZEV"};
        // A CR not followed by LF is dropped inside the line, so "a\rb" reads as ab, and "x\r\r\n"
        // ends as x.
        QTest::newRow("lone CR dropped, the line goes on")
            << QByteArray("NAZEV: a\rb\r\nTYP: x\r\r\n") << Lines{"ab | NAZEV=ab ; TYP=x"}
            << Lines{};
        // A line holding only CR is empty once the CR is dropped, so it ends the block.
        QTest::newRow("CR only line is empty and ends the block")
            << QByteArray("NAZEV: a\n\r\nNAZEV: b\n") << Lines{"a | NAZEV=a", "b | NAZEV=b"}
            << Lines{};
        // Ctrl-Z cuts the rest of its line, colon included, but the next line is still read.
        QTest::newRow("Ctrl-Z ends the line's text")
            << QByteArray("NAZEV: a\x1a ignored: yes\nTYP: x\n") << Lines{"a | NAZEV=a ; TYP=x"}
            << Lines{};
        // At the start of a line Ctrl-Z ends the whole input, with no fault logged.
        QTest::newRow("Ctrl-Z after a complete line ends the input")
            << QByteArray("NAZEV: a\n\x1aTYP: x\n\nNAZEV: b\n") << Lines{"a | NAZEV=a"} << Lines{};
        QTest::newRow("Ctrl-Z after an empty line ends the input")
            << QByteArray("NAZEV: a\n\n\x1a\nNAZEV: b\n") << Lines{"a | NAZEV=a"} << Lines{};
        // A Ctrl-Z line reached through a continuation only ends that piece, and reading goes on
        // with TYP.
        QTest::newRow("Ctrl-Z line inside a continuation adds nothing, reading goes on")
            << QByteArray("NAZEV: n\nPOPIS: abc\\\n\x1a junk\nTYP: x\n")
            << Lines{"n | NAZEV=n ; POPIS=abc ; TYP=x"} << Lines{};
        // The finished block a stays, b with its TYP is dropped, and c and d are never read.
        QTest::newRow("no colon stops reading, the open block is dropped")
            << QByteArray("NAZEV: a\n\nNAZEV: b\nTYP: x\ngarbage\nNAZEV: c\n\nNAZEV: d\n")
            << Lines{"a | NAZEV=a"} << Lines{"PARSER: Line 5: No \":\", \"garbage\" found..."};
        // A line of spaces is not empty; it becomes a line without colon, so the open block a is
        // dropped and nothing is kept.
        QTest::newRow("line of spaces is not empty")
            << QByteArray("NAZEV: a\nTYP: x\n   \nNAZEV: b\n") << Lines{}
            << Lines{"PARSER: Line 3: No \":\", \"   \" found..."};
        // "abc\" and "def" join into abcdef, which is reported at 8, the last physical line of the
        // join.
        QTest::newRow("no colon in a joined line, numbered by its last physical line")
            << QByteArray("NAZEV: a\n\nNAZEV: b\n\nNAZEV: c\n\nabc\\\ndef\n")
            << Lines{"a | NAZEV=a", "b | NAZEV=b", "c | NAZEV=c"}
            << Lines{"PARSER: Line 8: No \":\", \"abcdef\" found..."};
        // The byte-order mark is not stripped, so the first key is not NAZEV and the item stays
        // unnamed.
        QTest::newRow("UTF-8 byte-order mark stays in the first key")
            << QByteArray("\xef\xbb\xbfNAZEV: Mail\n")
            << Lines{"[UNNAMED] | \xef\xbb\xbfNAZEV=Mail"}
            << Lines{"PARSER: Line 1: Blok nema NAZEV"};
        // The explicit length 17 keeps the NUL bytes, which pass through key, value and name
        // unchanged.
        QTest::newRow("NUL bytes are ordinary text")
            << QByteArray("NAZEV: a\0b\n\0X: y\n", 17)
            << Lines{QByteArray("a\0b | NAZEV=a\0b ; X=y", 21)} << Lines{};
        QTest::newRow("binary junk stops at the first line without colon")
            << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << Lines{}
            << Lines{"PARSER: Line 1: No \":\", \"\x89PNG\" found..."};
    }

    void reads() {
        QFETCH(QByteArray, input);
        QFETCH(Lines, items);
        QFETCH(Lines, messages);

        ItemList list;
        MessageLog log;
        read(input, list, log);
        QCOMPARE(describe(list), items);
        QCOMPARE(log.lines(), messages);
        // Every message of the reader is a fault record, worded by the record itself.
        Lines worded;
        // Each fault's own logLine must reproduce the log text, keeping log.lines() and
        // log.faults() in step.
        for (const Fault &fault : log.faults())
            worded << fault.logLine();
        QCOMPARE(worded, messages);
    }

    // The records name what the texts say: the line, the logical line of a stop, the entry of a
    // block without a name.
    void faultRecords() {
        ItemList list;
        MessageLog log;
        list.append("old", ItemRecord::fromLines({"NAZEV=old"}));
        // The existing item takes index 0, so the first unnamed block is item 1 and, after a at 2,
        // the second is item 3. Their line numbers, 2 and 6, are the empty lines that close them.
        read("TYP: x\n\nNAZEV: a\n\nPOPIS: 1\n\nNAZEV: b\nab\\\nc\\\nd\nNAZEV: never\n", list, log);
        QCOMPARE(log.faults().size(), 3);
        const Fault unnamed = log.faults().at(0);
        QCOMPARE(unnamed.kind, Fault::Kind::NoName);
        QCOMPARE(unnamed.line, 2);
        QCOMPARE(unnamed.item, 1);
        QCOMPARE(log.faults().at(1).kind, Fault::Kind::NoName);
        QCOMPARE(log.faults().at(1).item, 3);
        QCOMPARE(log.faults().at(1).line, 6);
        const Fault stop = log.faults().at(2);
        QCOMPARE(stop.kind, Fault::Kind::NoColon);
        // The stop is numbered 10, the last of the joined lines "ab\", "c\" and "d", and has no
        // item, marked -1.
        QCOMPARE(stop.line, 10);
        QCOMPARE(stop.value, QByteArray("abcd"));
        QCOMPARE(stop.item, -1);
        QCOMPARE(log.lines().at(2), QByteArray("PARSER: Line 10: No \":\", \"abcd\" found..."));
    }

    // The reader fills its buffer in chunks: lines that cross a chunk edge, and lines far longer
    // than a chunk, read as if whole.
    void readsAcrossBufferEdges_data() {
        QTest::addColumn<qsizetype>("valueLength");
        QTest::newRow("short") << qsizetype(10);
        // Lengths around 1 << 20 put line ends just before and past the chunk edges.
        QTest::newRow("just under a chunk") << qsizetype((1 << 20) - 20);
        QTest::newRow("a chunk and a bit") << qsizetype((1 << 20) + 3);
        QTest::newRow("several chunks") << qsizetype(5 * (1 << 20) + 7);
    }

    void readsAcrossBufferEdges() {
        QFETCH(qsizetype, valueLength);
        // Large values use only four entries to bound memory. Each entry is i bytes longer than
        // the last, so its line ends fall at different offsets.
        const int count = valueLength > 1000 ? 4 : 40;
        QByteArray input;
        QList<QByteArray> expected;
        for (int i = 0; i < count; ++i) {
            const QByteArray value(valueLength + i, char('a' + i % 26));
            input += "NAZEV: n" + QByteArray::number(i) + "\r\nPOPIS: " + value + "\r\n\r\n";
            expected << "n" + QByteArray::number(i) + " | NAZEV=n" + QByteArray::number(i) +
                            " ; POPIS=" + value;
        }
        ItemList list;
        MessageLog log;
        read(input, list, log);
        QCOMPARE(log.count(), 0);
        QCOMPARE(list.count(), count);
        // QVERIFY reduces the comparison to one boolean, so a failure does not print megabyte-long
        // lines.
        QVERIFY(describe(list) == expected);
    }

    // Lines are found 16 bytes at a time: a CR or a Ctrl-Z at any place of a line of any length
    // up to three blocks, with either line end, reads as the byte-by-byte rules say.
    void specialBytesAtEveryPlace() {
        QByteArray input;
        QList<QByteArray> expected;
        int n = 0;
        for (const QByteArray &lineEnd : {QByteArray("\r\n"), QByteArray("\n")}) {
            // Lines of 1 to 48 bytes cover up to three 16-byte blocks. Each position takes a CR
            // and then a Ctrl-Z with both line ends, giving 1176 × 2 × 2 = 4704 entries.
            for (int length = 1; length <= 48; ++length) {
                for (int at = 0; at < length; ++at) {
                    for (const char special : {'\r', '\x1a'}) {
                        QByteArray text(length, 'a');
                        for (int i = 0; i < length; ++i)
                            text[i] = char('a' + i % 26);
                        text[at] = special;
                        // The rules, byte by byte: cut at Ctrl-Z, drop every CR.
                        QByteArray value;
                        for (const char c : text) {
                            if (c == '\x1a')
                                break;
                            if (c != '\r')
                                value.append(c);
                        }
                        const QByteArray name = "n" + QByteArray::number(++n);
                        // With no space after "K:", a special byte at position 0 lies right at the
                        // value's start; each entry ends with an empty line.
                        input += "NAZEV: " + name + lineEnd + "K:" + text + lineEnd + lineEnd;
                        expected << name + " | NAZEV=" + name + " ; K=" + value;
                    }
                }
            }
        }
        ItemList list;
        MessageLog log;
        read(input, list, log);
        QCOMPARE(log.lines(), Lines{});
        QCOMPARE(list.count(), expected.size());
        const Lines got = describe(list);
        // Entries are compared one by one, so a failure names the first differing entry.
        for (qsizetype i = 0; i < got.size(); ++i)
            QCOMPARE(got.at(i), expected.at(i));
    }

    void appendsWithoutClearing() {
        ItemList list;
        MessageLog log;
        list.append("old", ItemRecord::fromLines({"NAZEV=old"}));
        log.append("earlier");
        read("TYP: x\n", list, log);
        QCOMPARE(describe(list), (Lines{"old | NAZEV=old", "[UNNAMED] | TYP=x"}));
        QCOMPARE(log.lines(), (Lines{"earlier", "PARSER: Line 1: Blok nema NAZEV"}));
    }

    void fileErrors_data() {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("error");
        // Each path yields a fixed AppError text, and a missing file is told apart from a missing
        // folder.
        QTest::newRow("missing file")
            << QStringLiteral("nothing.txt") << QStringLiteral("File not found");
        QTest::newRow("missing folder")
            << QStringLiteral("nofolder/nothing.txt") << QStringLiteral("Invalid filename");
        QTest::newRow("a file used as a folder")
            << QStringLiteral("plain.txt/x.txt") << QStringLiteral("Invalid filename");
        QTest::newRow("a folder in place of the file")
            << QStringLiteral("folder") << QStringLiteral("File access denied");
        // Opening must not wait for a writer, nor read a device that never ends.
        QTest::newRow("a named pipe without a writer")
            << QStringLiteral("fifo") << QStringLiteral("Not a regular file");
        QTest::newRow("a link to /dev/zero")
            << QStringLiteral("zero") << QStringLiteral("Not a regular file");
    }

    void fileErrors() {
        QFETCH(QString, relativePath);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // Every row gets the same fixtures, a folder, a FIFO without a writer, a link to /dev/zero
        // and an empty plain.txt, and opens the one it names.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QCOMPARE(
            ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero"))));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("plain.txt")), {}));

        ItemList list;
        MessageLog log;
        try {
            ReadCatalogue(dir.filePath(relativePath), list, log);
            QFAIL("no error");
        } catch (const AppError &e) {
            QCOMPARE(e.text(), error);
        }
        // A failed open adds nothing to the list or the log.
        QCOMPARE(list.count(), 0);
        QCOMPARE(log.count(), 0);
    }

    void unreadableFileIsAccessDenied() {
        // Root can read a file without its read bit, so the open would succeed.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("locked.txt"));
        QVERIFY(writeFile(path, "NAZEV: a\n"));
        // Leaving only the owner's write bit makes the file unreadable for a non-root user.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        ItemList list;
        MessageLog log;
        try {
            ReadCatalogue(path, list, log);
            QFAIL("no error");
        } catch (const AppError &e) {
            QCOMPARE(e.text(), QStringLiteral("File access denied"));
        }
    }

    // Entries completed before a read error stay; the error carries the system's number.
    void readErrorKeepsCompletedEntries() {
        QByteArray input;
        for (int i = 0; i < 5000; ++i)
            input += "NAZEV: item" + QByteArray::number(i) + "\r\nTYP: x\r\n\r\n";
        // The device is set to fail half way through the 5000 entries, so some complete before the
        // error and some remain.
        FailingDevice device(input, input.size() / 2);
        QVERIFY(device.open(QIODevice::ReadOnly));
        ItemList list;
        MessageLog log;
        try {
            ReadCatalogue(device, list, log);
            QFAIL("no error");
        } catch (const AppError &e) {
            QCOMPARE(e.text(), QStringLiteral("I/O error 5"));
        }
        QVERIFY(list.count() > 0);
        QVERIFY(list.count() < 5000);
        // The last kept entry's name matches its index, so entries are kept in order and no partly
        // read block is appended.
        QCOMPARE(list.name(list.count() - 1), "item" + QByteArray::number(list.count() - 1));
        // A read error is thrown rather than logged, so the log stays empty.
        QCOMPARE(log.count(), 0);
    }

    void readsFromPath() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.deu"));
        QVERIFY(writeFile(path, "NAZEV: a\r\nTYP: x\r\n\r\n"));
        ItemList list;
        MessageLog log;
        ReadCatalogue(path, list, log);
        QCOMPARE(describe(list), Lines{"a | NAZEV=a ; TYP=x"});
    }

    // Where a read stopped, so that saving can warn before dropping the rest of the file.
    void outcome_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qint64>("stopLine");
        QTest::addColumn<qint64>("bytesLeft");

        // A whole read reports stopLine 0; bytesLeft is checked only when the read stopped early.
        QTest::newRow("whole") << QByteArray("NAZEV: a\r\n\r\nNAZEV: b\r\n") << qint64(0)
                               << qint64(-1);
        QTest::newRow("empty") << QByteArray() << qint64(0) << qint64(-1);
        // The line of one space stops the read at 3, and bytesLeft 13 counts from that line's
        // start: " \r\n" (3) plus "NAZEV: B\r\n" (10).
        QTest::newRow("blank line after the first block")
            << QByteArray("NAZEV: A\r\n\r\n \r\nNAZEV: B\r\n") << qint64(3) << qint64(13);
        // The stop is numbered 4, the last joined line, but bytesLeft 16 counts from the join's
        // first line: "ab\\\n" (4), "cd\n" (3) and "NAZEV: B\n" (9).
        QTest::newRow("garbage on a continuation")
            << QByteArray("NAZEV: A\n\nab\\\ncd\nNAZEV: B\n") << qint64(4) << qint64(16);
        // Ctrl-Z at a line start ends the input normally, so the garbage after it is no stop.
        QTest::newRow("Ctrl-Z end is a whole read")
            << QByteArray("NAZEV: A\n\x1agarbage\n") << qint64(0) << qint64(-1);
    }

    void outcome() {
        QFETCH(QByteArray, input);
        QFETCH(qint64, stopLine);
        QFETCH(qint64, bytesLeft);
        QBuffer buffer(&input);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        ItemList list;
        MessageLog log;
        const ReadOutcome got = ReadCatalogue(buffer, list, log);
        QCOMPARE(got.stopLine, stopLine);
        QCOMPARE(got.stoppedEarly(), stopLine > 0);
        if (got.stoppedEarly()) {
            QCOMPARE(got.bytesLeft, bytesLeft);
            // stopOffset plus bytesLeft must equal the input size, so the offset marks where the
            // unread tail begins.
            QCOMPARE(got.stopOffset + got.bytesLeft, qint64(input.size()));
        }
    }

    // Thousands of entries fill the list's blocks: each name and record reads back whole at
    // every place in a block, names taken from the last NAZEV line (continued or not) or
    // "[UNNAMED]"; and copies of them stay as they were after the list is read into again.
    void readsManyEntriesIntoBlocks_data() {
        QTest::addColumn<int>("largeEvery");
        QTest::addColumn<bool>("namesVary");
        QTest::newRow("small items") << 0 << false;
        QTest::newRow("values over 16 KiB among small ones") << 10 << false;
        QTest::newRow("continued, repeated and missing names") << 0 << true;
        QTest::newRow("all together") << 7 << true;
    }

    void readsManyEntriesIntoBlocks() {
        QFETCH(int, largeEvery);
        QFETCH(bool, namesVary);
        auto make = [&](char salt, Lines &expected, qsizetype &unnamed) {
            QByteArray input;
            expected.clear();
            unnamed = 0;
            for (int i = 0; i < 8000; ++i) {
                const QByteArray number = QByteArray::number(i);
                // The salt letter leads each name, and i % 29 extra n's vary its length, so the
                // two runs with different salts differ in every entry.
                const QByteArray name = salt + QByteArray(i % 29, 'n') + number;
                // With largeEvery set, every largeEvery-th value takes 16400 + i bytes, over 16
                // KiB; the others take 0 to 299, so some values are empty.
                const qsizetype size = largeEvery > 0 && i % largeEvery == 0 ? 16400 + i : i % 300;
                const QByteArray value(size, char(salt + i % 5));
                QByteArray entry;
                QByteArray lines;
                QByteArray shownName = name;
                // With namesVary the cases rotate over i % 4: a plain name, a name split by a
                // continuation, NAZEV x followed by the real name, and no NAZEV at all.
                switch (namesVary ? i % 4 : 0) {
                case 0:
                    entry = "NAZEV: " + name + "\r\n";
                    lines = "NAZEV=" + name;
                    break;
                case 1: // the name in pieces
                    entry = "NAZEV: " + name.first(1) + "\\\r\n" + name.sliced(1) + "\r\n";
                    lines = "NAZEV=" + name;
                    break;
                case 2: // the last of two
                    entry = "NAZEV: x\r\nNAZEV: " + name + "\r\n";
                    lines = "NAZEV=x ; NAZEV=" + name;
                    break;
                default:
                    shownName = "[UNNAMED]";
                    // Each unnamed entry logs exactly one fault, so this count is the expected log
                    // size.
                    ++unnamed;
                }
                // "POPIS:" has no space after the colon, and with i % 300 equal to 0 the value is
                // empty.
                entry += "POPIS:" + value + "\r\nK: " + number + "\r\n\r\n";
                lines +=
                    QByteArray(lines.isEmpty() ? "" : " ; ") + "POPIS=" + value + " ; K=" + number;
                input += entry;
                expected << shownName + " | " + lines;
            }
            return input;
        };

        Lines expected;
        qsizetype unnamed = 0;
        ItemList list;
        MessageLog log;
        read(make('a', expected, unnamed), list, log);
        QCOMPARE(log.count(), unnamed);
        QCOMPARE(list.count(), expected.size());
        Lines got = describe(list);
        for (qsizetype i = 0; i < got.size(); ++i)
            QCOMPARE(got.at(i), expected.at(i));

        QList<QByteArray> names;
        QList<ItemRecord> records;
        // Every 61st name and record is copied, 132 of them from index 0 to 7991, before the list
        // is cleared and refilled with salt 'p'. The copies must still render as the first read.
        for (qsizetype i = 0; i < list.count(); i += 61) {
            names << list.name(i);
            records << list.record(i);
        }
        list.clear();
        log.clear();
        Lines second;
        read(make('p', second, unnamed), list, log);
        got = describe(list);
        for (qsizetype i = 0; i < got.size(); ++i)
            QCOMPARE(got.at(i), second.at(i));
        for (qsizetype k = 0; k < names.size(); ++k) {
            QByteArray shown = names.at(k) + " | ";
            for (qsizetype l = 0; l < records.at(k).count(); ++l)
                shown += (l > 0 ? " ; " : "") + records.at(k).line(l);
            // Copy k came from index k * 61, so it is checked against that line of the first
            // expected list.
            QCOMPARE(shown, expected.at(k * 61));
        }
    }

    void readsFiftyMegabyteLine() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.txt"));
        // 50,000,000 bytes on one line with no line end must come back whole as the record's
        // second value, the POPIS line.
        const QByteArray value(50 * 1000 * 1000, 'x');
        QVERIFY(writeFile(path, "NAZEV: long\nPOPIS: " + value));
        ItemList list;
        MessageLog log;
        ReadCatalogue(path, list, log);
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.record(0).value(1).size(), value.size());
        QCOMPARE(list.record(0).value(1), value);
    }
};

QTEST_GUILESS_MAIN(TestReader)
#include "tst_reader.moc"
