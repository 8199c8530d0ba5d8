#include "fileerror.h"
#include "itemlist.h"
#include "itemrecord.h"
#include "listobserver.h"
#include "messagelog.h"

#include <QTest>

#include <cerrno>
#include <memory>

// Records every call, so that the order of the begin/end brackets can be compared.
class RecordingObserver : public ListObserver {
public:
    QStringList calls;
    const ItemList *list = nullptr;

    void beginAppend(qsizetype row) override { note(u"beginAppend", row); }
    void endAppend() override { note(u"endAppend"); }
    void beginRemove(qsizetype row) override { note(u"beginRemove", row); }
    void endRemove() override { note(u"endRemove"); }
    void beginClear() override { note(u"beginClear"); }
    void endClear() override { note(u"endClear"); }
    void changed(qsizetype row, Part part) override {
        note(part == Part::Name ? u"name" : u"record", row);
    }
    void beginReplace() override { note(u"beginReplace"); }
    void endReplace() override { note(u"endReplace"); }
    void sequenceDestroyed() override {
        list = nullptr;
        note(u"destroyed");
    }

private:
    void note(QStringView what, qsizetype row = -1) {
        QString call = what.toString();
        if (row >= 0)
            call += QLatin1Char(' ') + QString::number(row);
        if (list)
            call += QLatin1Char('/') + QString::number(list->count());
        calls << call;
    }
};

class TestCatalogue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keysAndValues_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("plain") << QByteArray("NAZEV=Mail") << QByteArray("NAZEV")
                               << QByteArray("Mail");
        QTest::newRow("value with equals and colon")
            << QByteArray("URL=http://x/?a=b") << QByteArray("URL") << QByteArray("http://x/?a=b");
        QTest::newRow("no equals sign") << QByteArray("abc") << QByteArray() << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("only equals") << QByteArray("=") << QByteArray() << QByteArray();
    }

    void keysAndValues() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        const ItemRecord record = ItemRecord::fromLines({"X=1", line, "Y=2"});
        QCOMPARE(record.count(), 3);
        QCOMPARE(record.line(1), line);
        QCOMPARE(record.key(1), key);
        QCOMPARE(record.value(1), value);
        QCOMPARE(record.line(2), QByteArray("Y=2"));
    }

    void lookupIgnoresCaseButFindsTheFirst() {
        const ItemRecord record =
            ItemRecord::fromLines({"ICON=BASE64=AAAA", "icon=x", "\xe8\x61=1"});
        QCOMPARE(record.valueOfKey("ICON"), QByteArray("BASE64=AAAA"));
        QCOMPARE(record.indexOfKey("icon"), 0);
        QCOMPARE(record.indexOfKey("\xc8\x41"), 2);
        QCOMPARE(record.indexOfKey("ICONS"), -1);
        QCOMPARE(record.valueOfKey("missing"), QByteArray());
        // Exact comparison tells the two apart.
        QCOMPARE(record.key(0) == "ICON", true);
        QCOMPARE(record.key(1) == "ICON", false);
    }

    void assignCopies() {
        ItemRecord a = ItemRecord::fromLines({"A=1"});
        ItemRecord b;
        b.assign(a);
        a.append("B=2");
        QCOMPARE(b.lines(), QList<QByteArray>{"A=1"});
        b.assign(QList<QByteArray>{"C=3", "D=4"});
        QCOMPARE(b.lines(), (QList<QByteArray>{"C=3", "D=4"}));
        b.clear();
        QCOMPARE(b.count(), 0);
    }

    void builderHandsOutIndependentRecords() {
        ItemRecord::Builder builder;
        QVERIFY(!builder.isOpen());
        builder.appendKeyValue("NAZEV", "a");
        builder.appendKeyValue("", "v");
        QVERIFY(builder.isOpen());
        const ItemRecord first = builder.take();
        QVERIFY(!builder.isOpen());
        builder.appendKeyValue("NAZEV", "b");
        const ItemRecord second = builder.take();
        QCOMPARE(first.lines(), (QList<QByteArray>{"NAZEV=a", "=v"}));
        QCOMPARE(second.lines(), QList<QByteArray>{"NAZEV=b"});
    }

    // The ends of the lines take 2, 4 or 8 bytes each by the size of the text; a record built
    // at once, line by line or by the reader's builder holds the same lines across each step.
    void recordsAcrossEndWidths_data() {
        QTest::addColumn<qsizetype>("textSize");
        QTest::newRow("small") << qsizetype(100);
        QTest::newRow("just under 64 KiB") << qsizetype(0xffff);
        QTest::newRow("just over 64 KiB") << qsizetype(0x10000);
        QTest::newRow("past the builder's hand-over size") << qsizetype(3 << 20);
    }

    void recordsAcrossEndWidths() {
        QFETCH(qsizetype, textSize);
        QList<QByteArray> lines{"NAZEV=a", "", "=", "POPIS="};
        qsizetype used = 0;
        for (const QByteArray &line : lines)
            used += line.size();
        lines.last().append(QByteArray(textSize - used - 3, 'x'));
        lines << "K=v";

        const ItemRecord whole = ItemRecord::fromLines(lines);
        ItemRecord appended;
        ItemRecord::Builder builder;
        for (const QByteArray &line : lines) {
            appended.append(line);
            const qsizetype eq = line.indexOf('=');
            if (eq >= 0)
                builder.appendKeyValue(QByteArrayView(line).first(eq),
                                       QByteArrayView(line).sliced(eq + 1));
        }
        const ItemRecord built = builder.take();
        QCOMPARE(whole.count(), lines.size());
        QCOMPARE(whole.text().size(), textSize);
        QVERIFY(whole.lines() == lines);
        QVERIFY(appended == whole);
        QList<QByteArray> withKeys = lines;
        withKeys.removeAll(QByteArray());
        QVERIFY(built.lines() == withKeys);

        // The builder starts afresh after handing out a record.
        builder.appendKeyValue("A", "b");
        QCOMPARE(builder.take().lines(), QList<QByteArray>{"A=b"});
    }

    void listKeepsEntriesWithTheSameName() {
        ItemList list;
        QCOMPARE(list.append("Mail", ItemRecord::fromLines({"NAZEV=Mail", "TYP=a"})), 0);
        QCOMPARE(list.append("Mail", ItemRecord::fromLines({"NAZEV=Mail", "TYP=b"})), 1);
        QCOMPARE(list.record(0).valueOfKey("TYP"), QByteArray("a"));
        QCOMPARE(list.record(1).valueOfKey("TYP"), QByteArray("b"));
        list.remove(0);
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.record(0).valueOfKey("TYP"), QByteArray("b"));
    }

    // A view model relies on being told before and after, with the size as it was then.
    void observerBracketsEveryChange() {
        ItemList list;
        RecordingObserver observer;
        observer.list = &list;
        list.addObserver(&observer);
        list.append("a", {});
        list.append("b", {});
        list.setName(1, "c");
        list.setName(1, "c"); // the same name: nothing changed
        list.setRecord(0, ItemRecord::fromLines({"NAZEV=a"}));
        list.remove(0);
        list.clear();
        QCOMPARE(
            observer.calls,
            (QStringList{u"beginAppend 0/0"_qs, u"endAppend/1"_qs, u"beginAppend 1/1"_qs,
                         u"endAppend/2"_qs, u"name 1/2"_qs, u"record 0/2"_qs, u"beginRemove 0/2"_qs,
                         u"endRemove/1"_qs, u"beginClear/1"_qs, u"endClear/0"_qs}));
        list.removeObserver(&observer);

        MessageLog log;
        RecordingObserver logObserver;
        log.setObserver(&logObserver);
        log.append("x");
        log.clear();
        QCOMPARE(logObserver.calls, (QStringList{u"beginAppend 0"_qs, u"endAppend"_qs,
                                                 u"beginClear"_qs, u"endClear"_qs}));
    }

    // Every observer hears every change, in the order they were added, until it is removed; a
    // replacement is one report however much changes inside it, however deeply nested.
    void everyObserverHearsEachChangeAndAReplacementOnce() {
        ItemList list;
        RecordingObserver first;
        RecordingObserver second;
        first.list = &list;
        second.list = &list;
        const ItemList &observed = list;
        observed.addObserver(&first);
        observed.addObserver(&second);
        observed.addObserver(&first); // once only
        list.append("a", {});
        {
            ItemList::Replacement outer(list);
            list.clear();
            {
                ItemList::Replacement inner(list);
                list.append("x", {});
                list.append("y", {});
            }
            list.setRecord(0, {});
            list.remove(1);
        }
        const QStringList calls{u"beginAppend 0/0"_qs, u"endAppend/1"_qs, u"beginReplace/1"_qs,
                                u"endReplace/1"_qs};
        QCOMPARE(first.calls, calls);
        QCOMPARE(second.calls, calls);
        QCOMPARE(list.name(0), QByteArray("x"));

        observed.removeObserver(&first);
        list.setName(0, "z");
        QCOMPARE(first.calls.size(), 4);
        QCOMPARE(second.calls.last(), u"name 0/1"_qs);

        // A copy starts without observers; assigning to an observed list replaces it.
        ItemList copy = list;
        copy.append("w", {});
        QCOMPARE(second.calls.size(), 5);
        list = copy;
        QCOMPARE(second.calls.mid(5), (QStringList{u"beginReplace/1"_qs, u"endReplace/2"_qs}));
        list.endReplace(); // unmatched: nothing
        QCOMPARE(second.calls.size(), 7);
        observed.removeObserver(&second);
    }

    // A window may destroy the list before the views that observe it: they are told.
    void observersHearTheListIsDestroyed() {
        auto list = std::make_unique<ItemList>();
        RecordingObserver observer;
        RecordingObserver removed;
        list->addObserver(&observer);
        list->addObserver(&removed);
        list->removeObserver(&removed);
        list.reset();
        QCOMPARE(observer.calls, QStringList{u"destroyed"_qs});
        QVERIFY(removed.calls.isEmpty());
    }

    void fileErrorTexts_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("ENOENT") << ENOENT << QStringLiteral("File not found");
        QTest::newRow("ENOTDIR") << ENOTDIR << QStringLiteral("Invalid filename");
        QTest::newRow("EMFILE") << EMFILE << QStringLiteral("Too many open files");
        QTest::newRow("ENFILE") << ENFILE << QStringLiteral("Too many open files");
        QTest::newRow("EACCES") << EACCES << QStringLiteral("File access denied");
        QTest::newRow("EPERM") << EPERM << QStringLiteral("File access denied");
        QTest::newRow("EISDIR") << EISDIR << QStringLiteral("File access denied");
        QTest::newRow("EROFS") << EROFS << QStringLiteral("File access denied");
        QTest::newRow("short read")
            << FileError::ReadBeyondEnd << QStringLiteral("Read beyond end of file");
        QTest::newRow("not a regular file")
            << FileError::NotRegularFile << QStringLiteral("Not a regular file");
        QTest::newRow("ENOSPC") << ENOSPC << QStringLiteral("I/O error 28");
        QTest::newRow("EIO") << EIO << QStringLiteral("I/O error 5");
    }

    void fileErrorTexts() {
        QFETCH(int, error);
        QFETCH(QString, text);
        QCOMPARE(FileError::text(error, QStringLiteral("/tmp/x.txt")), text);
    }

    void missingFolderIsInvalidFilename() {
        QCOMPARE(FileError::text(ENOENT, QStringLiteral("/no/such/folder/x.txt")),
                 QStringLiteral("Invalid filename"));
        QCOMPARE(FileError::text(ENOENT, QStringLiteral("relative.txt")),
                 QStringLiteral("File not found"));
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
