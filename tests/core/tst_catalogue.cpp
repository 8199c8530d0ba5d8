#include "fileerror.h"
#include "itemlist.h"
#include "itemrecord.h"
#include "listobserver.h"
#include "messagelog.h"

#include <QTest>

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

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

private:
    // The lines of entry i of a list filled by fill(): sizes from 0 to 700 bytes of value, so
    // that over a few thousand entries the records end at every distance from a block's end.
    static QList<QByteArray> entryLines(int i, char salt) {
        return {"NAZEV=" + entryName(i, salt),
                "POPIS=" + QByteArray((i * 37) % 701, char(salt + i % 7)),
                "K=" + QByteArray::number(i)};
    }
    // Names of 2 to 27 bytes: a few thousand fill more than one block of names.
    static QByteArray entryName(int i, char salt) {
        return salt + QByteArray(i % 23, '-') + QByteArray::number(i);
    }

    // Appends count entries as the reader does, through a builder into the list's blocks.
    static void fill(ItemList &list, int count, char salt) {
        ItemRecord::Builder builder;
        for (int i = 0; i < count; ++i) {
            for (const QByteArray &line : entryLines(i, salt)) {
                const qsizetype eq = line.indexOf('=');
                builder.appendKeyValue(QByteArrayView(line).first(eq),
                                       QByteArrayView(line).sliced(eq + 1));
            }
            // The name lies in the builder, as the reader hands it over.
            list.appendBuilt(builder.line(0).sliced(6), builder);
        }
    }

    // Every entry of a list made by fill(count, salt), and each name held as a C string.
    static void verifyFilled(const ItemList &list, int count, char salt) {
        QCOMPARE(list.count(), qsizetype(count));
        for (int i = 0; i < count; ++i) {
            QCOMPARE(list.name(i), entryName(i, salt));
            QCOMPARE(qstrlen(list.name(i).constData()), size_t(list.name(i).size()));
            QVERIFY2(list.record(i).lines() == entryLines(i, salt), qPrintable(QString::number(i)));
        }
    }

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

    // Entries built into the list's blocks: a name or record copied out of the list keeps its
    // bytes whatever then happens to the list, and the list's own entries keep theirs; memory
    // given back and taken again by a second list shows any copy that still pointed into it.
    void copiesOutliveTheList_data() {
        QTest::addColumn<QString>("change");
        for (const char *change :
             {"clear", "destroy", "set every record and name", "remove all",
              "move-assign another list", "copy-assign another list", "move away, then clear both"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }

    void copiesOutliveTheList() {
        QFETCH(QString, change);
        constexpr int count = 6000; // several MB: blocks of each size
        auto list = std::make_unique<ItemList>();
        fill(*list, count, 'a');
        QList<int> picked;
        QList<QByteArray> names;
        QList<ItemRecord> records;
        for (int i = 0; i < count; i += 97) {
            picked << i;
            names << list->name(i);
            records << list->record(i);
        }

        std::optional<ItemList> other;
        if (change == u"clear") {
            list->clear();
            QCOMPARE(list->count(), 0);
        } else if (change == u"destroy") {
            list.reset();
        } else if (change == u"set every record and name") {
            for (qsizetype i = 0; i < list->count(); ++i) {
                list->setRecord(i, ItemRecord::fromLines({"X=" + QByteArray::number(i)}));
                list->setName(i, "x" + QByteArray::number(i));
            }
            QCOMPARE(list->name(5), QByteArray("x5"));
            QCOMPARE(list->record(5).lines(), QList<QByteArray>{"X=5"});
        } else if (change == u"remove all") {
            while (list->count() > 0)
                list->remove(list->count() / 2);
        } else if (change == u"move-assign another list") {
            ItemList replacement;
            fill(replacement, 10, 'r');
            *list = std::move(replacement);
            verifyFilled(*list, 10, 'r');
        } else if (change == u"copy-assign another list") {
            ItemList replacement;
            fill(replacement, 10, 'r');
            *list = replacement;
            replacement.clear();
            verifyFilled(*list, 10, 'r');
        } else {
            other.emplace(std::move(*list));
            list->clear();
            other->clear();
        }

        // The memory given back is taken again, by a list that appends after the change.
        ItemList later;
        fill(later, count, 'z');
        if (list)
            fill(*list, 50, 'q');
        for (qsizetype k = 0; k < picked.size(); ++k) {
            QCOMPARE(names.at(k), entryName(picked.at(k), 'a'));
            QCOMPARE(qstrlen(names.at(k).constData()), size_t(names.at(k).size()));
            QVERIFY(records.at(k).lines() == entryLines(picked.at(k), 'a'));
        }
        verifyFilled(later, count, 'z');

        // A copy changes as its own: appending detaches it from the block it shares.
        QByteArray name = names.at(1);
        name.append("!");
        ItemRecord record = records.at(1);
        record.append("MORE=1");
        QCOMPARE(names.at(2), entryName(picked.at(2), 'a'));
        QVERIFY(records.at(2).lines() == entryLines(picked.at(2), 'a'));
        QCOMPARE(name, entryName(picked.at(1), 'a') + "!");
        QCOMPARE(record.lines(), entryLines(picked.at(1), 'a') << "MORE=1");
    }

    // Lists moved or copied keep their entries, and each goes on appending into blocks of its
    // own: no two lists write into one block.
    void movedAndCopiedListsAppendApart() {
        ItemList first;
        fill(first, 300, 'a');
        // Each taken while first is part way through a block.
        ItemList copied(first);
        ItemList assigned;
        assigned = first;
        ItemList moved(std::move(first));
        fill(first, 300, 'b');
        fill(moved, 300, 'c');
        fill(copied, 300, 'd');
        fill(assigned, 300, 'e');
        verifyFilled(first, 300, 'b');
        for (const auto &[list, salt] :
             {std::pair<ItemList *, char>{&moved, 'c'}, {&copied, 'd'}, {&assigned, 'e'}}) {
            QCOMPARE(list->count(), qsizetype(600));
            for (int i = 0; i < 300; ++i) {
                QCOMPARE(list->name(i), entryName(i, 'a'));
                QVERIFY(list->record(i).lines() == entryLines(i, 'a'));
                QCOMPARE(list->name(300 + i), entryName(i, salt));
                QVERIFY(list->record(300 + i).lines() == entryLines(i, salt));
            }
        }
    }

    // Records of every size among small ones: an empty one, ones around the largest kept in a
    // block, ones larger than any block; each reads back whole, and the small ones around it.
    void builtRecordsOfEverySize_data() {
        QTest::addColumn<qsizetype>("valueSize");
        QTest::addColumn<int>("lineCount");
        QTest::newRow("empty record") << qsizetype(0) << 0;
        QTest::newRow("one line with an empty value") << qsizetype(0) << 1;
        QTest::newRow("4 KiB") << qsizetype(4 << 10) << 1;
        QTest::newRow("just under 16 KiB") << qsizetype((16 << 10) - 40) << 3;
        QTest::newRow("just over 16 KiB") << qsizetype((16 << 10) + 1) << 3;
        QTest::newRow("just over 64 KiB, wider ends") << qsizetype((64 << 10) + 1) << 2;
        QTest::newRow("larger than any block") << qsizetype(9 << 20) << 2;
    }

    void builtRecordsOfEverySize() {
        QFETCH(qsizetype, valueSize);
        QFETCH(int, lineCount);
        const int count = valueSize > (1 << 20) ? 4 : 400;
        ItemList list;
        ItemRecord::Builder builder;
        QList<QList<QByteArray>> expected;
        for (int i = 0; i < count; ++i) {
            QList<QByteArray> lines;
            if (i % 2 == 1) {
                for (int l = 0; l < lineCount; ++l)
                    lines << "V" + QByteArray::number(l) + "=" +
                                 QByteArray(valueSize, char('a' + i % 26));
            } else {
                lines << "S=" + QByteArray(i % 50, 's');
            }
            for (const QByteArray &line : lines) {
                const qsizetype eq = line.indexOf('=');
                builder.appendKeyValue(QByteArrayView(line).first(eq),
                                       QByteArrayView(line).sliced(eq + 1));
            }
            list.appendBuilt(i % 3 == 0 ? QByteArrayView() : QByteArrayView("n"), builder);
            QVERIFY(!builder.isOpen());
            expected << lines;
        }
        for (int i = 0; i < count; ++i) {
            QCOMPARE(list.name(i), i % 3 == 0 ? QByteArray() : QByteArray("n"));
            QCOMPARE(list.record(i).count(), expected.at(i).size());
            QVERIFY2(list.record(i).lines() == expected.at(i), qPrintable(QString::number(i)));
        }
        // Copies of them outlive the list.
        const ItemRecord odd = list.record(1);
        const ItemRecord even = list.record(2);
        list.clear();
        QVERIFY(odd.lines() == expected.at(1));
        QVERIFY(even.lines() == expected.at(2));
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
