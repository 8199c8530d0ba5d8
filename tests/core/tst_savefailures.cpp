/*
 * Drives CatalogueSaver and SaveBackup through a FailingSaveSystem that fails a chosen call of a
 * chosen step with a chosen errno, or writes one piece wrongly, and records each call as text.
 * Each test sets up a catalogue in a QTemporaryDir, often hard-linked to other.deu so the saver
 * must write in place. It then runs a save or a restore and checks the outcome text, the bytes at
 * each name, whether a backup remains and that no stray file is left. The recorded calls also let
 * the order tests check that the backup, syncs, renames and writes come in a sequence where the
 * old content or a complete backup is on disk. A few tests use real locks, descriptors and
 * symbolic links instead of injected failures.
 */
#include "apperror.h"
#include "catalogueformat.h"
#include "cataloguesaver.h"
#include "failingsavesystem.h"
#include "filebytes.h"
#include "plantedbackup.h"
#include "savebackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using Step = FailingSaveSystem::Step;
using Failures = QList<FailingSaveSystem::Failure>;

namespace {

// Old content that a failed save must leave in the file, and that a backup left behind must end
// with.
const QByteArray kOld = "NAZEV:old\r\nTYP:x\r\nPOPIS:the old text\r\n\r\n";

// One item whose 200-byte POPIS makes the new text much longer than kOld, so an in-place save has
// to grow the file.
ItemList newItems() {
    return makeItems({{"NAZEV=new", "TYP=y", "POPIS=" + QByteArray(200, 'n')}});
}

// What a save came to: "saved", "needs in place" or the error's text.
QString outcomeOf(CatalogueSaver &saver, const ItemList &items, bool inPlaceAllowed = false) {
    // Saved and any other Result both become fixed words, and an AppError becomes its text, so a
    // data row can match all three as one string; any other exception passes through and fails the
    // test.
    try {
        return saver.save(items, inPlaceAllowed) == CatalogueSaver::Result::Saved
                   ? QStringLiteral("saved")
                   : QStringLiteral("needs in place");
    } catch (const AppError &e) {
        return e.text();
    }
}

// Returns 0 when stat fails.
ino_t inodeOf(const QByteArray &path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 ? st.st_ino : 0;
}

// The files in folder beside the catalogue's names (name, other.deu and name's backup):
// temporary files and backup parts left.
QList<QByteArray> leftovers(const QByteArray &folder, const QByteArray &name) {
    // Skips . and .., so an empty list means the folder holds only the expected names; a folder
    // that cannot be opened also gives an empty list.
    QList<QByteArray> names;
    if (DIR *d = ::opendir(folder.constData())) {
        while (const dirent *e = ::readdir(d)) {
            const QByteArray entry(e->d_name);
            if (entry != "." && entry != ".." && entry != name && entry != "other.deu" &&
                entry != '.' + name + ".vandrel-backup")
                names.append(entry);
        }
        ::closedir(d);
    }
    return names;
}

// Our backup beside path, if there is one.
std::optional<QByteArray> backupOf(const QByteArray &path) {
    // Only the backup path that inspect reports counts; an empty one maps to nullopt, so a test
    // can compare has_value with a row's flag.
    const SaveBackup::Found found = SaveBackup::inspect(path);
    return found.backup.isEmpty() ? std::nullopt : std::optional<QByteArray>(found.backup);
}

// Encodes the QString with the file-name encoding, so it reaches the same bytes as the QByteArray
// overload.
std::optional<QByteArray> backupOf(const QString &path) {
    return backupOf(QFile::encodeName(path));
}

// A folder for the catalogue inside dir: dir itself, or a folder of that name made in it.
QByteArray folderIn(const QTemporaryDir &dir, const QByteArray &folder) {
    // With an empty folder the catalogue sits directly in the temporary dir; otherwise the
    // folder's raw bytes become a new subfolder, and an empty result tells the caller that mkdir
    // failed.
    QByteArray base = QFile::encodeName(dir.path());
    if (!folder.isEmpty()) {
        base += '/' + folder;
        if (::mkdir(base.constData(), 0755) != 0)
            return {};
    }
    return base;
}

} // namespace

// Each _data slot feeds rows to the slot of the same name without the suffix, which reads the
// columns back with QFETCH.
class TestSaveFailures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each step of a save made to fail: the outcome, and what is left at the file and beside it.
    void failingStep_data() {
        // hardLinked decides whether other.deu is made, which makes the saver choose InPlace over
        // Replace; canReserve tells the fake whether space can be reserved ahead.
        QTest::addColumn<bool>("hardLinked");
        QTest::addColumn<bool>("canReserve");
        QTest::addColumn<Failures>("failures");
        QTest::addColumn<QString>("outcome"); // what the outcome starts with
        QTest::addColumn<QString>("content"); // "old" or "new"
        // When backupLeft is set, the backup's name, header, tail, mode and its mention in the
        // message are all checked.
        QTest::addColumn<bool>("backupLeft");
        QTest::addColumn<QByteArray>("folder"); // made for the catalogue; empty: none
        QTest::addColumn<QByteArray>("name");

        // In place, a hard-linked file. Calls in order: open file, lock, reserve, [freeRoom],
        // remove part, open part, copy, sync part, rename part, open folder, sync folder, write,
        // truncate, sync file, remove backup, open folder, sync folder.
        const auto row = [](const char *name, bool hardLinked, Failures failures,
                            const char *outcome, const char *content, bool backupLeft,
                            bool canReserve = true, QByteArray folder = {},
                            QByteArray file = "catalogue.deu") {
            // Each failure is written as {step, which call of that step counting from 0, errno,
            // whether later calls fail too}, so Open 1 is the second open in the call list above:
            // the backup part in place, the temporary file when replacing.
            QTest::newRow(name) << hardLinked << canReserve << failures
                                << QString::fromUtf8(outcome) << QString::fromUtf8(content)
                                << backupLeft << folder << file;
        };
        // The baseline row: new content, no backup, nothing left beside the file.
        row("in place: nothing fails", true, {}, "saved", "new", false);
        // A plain failure shows up as the errno's number in the text (EIO gives 5); nothing has
        // been written yet, so the file stays old.
        row("in place: open", true, {{Step::Open, 0, EIO, false}}, "I/O error 5", "old", false);
        // The true flag keeps the lock failing on every attempt, so a saver that retries still
        // gives up with the busy message.
        row("in place: lock held elsewhere", true, {{Step::Lock, 0, EWOULDBLOCK, true}},
            "/catalogue.deu is being saved by another program", "old", false);
        // A path that ends "...catalogue.deu is being saved by another program".
        row("in place: lock fails", true, {{Step::Lock, 0, ENOLCK, false}}, "I/O error 37", "old",
            false);
        // ENOSPC from the reservation stops the save before any backup or write, so the file stays
        // old and nothing is left beside it.
        row("in place: no room to reserve", true, {{Step::Reserve, 0, ENOSPC, false}},
            "I/O error 28", "old", false);
        // With canReserve false the saver asks for the free room instead, and a failing query
        // stops the save just as early.
        row("in place: no reserve, free room unknown", true, {{Step::FreeRoom, 0, EIO, false}},
            "I/O error 5", "old", false, false);
        // Another program's file at the name a side file would take: another name is taken.
        row("in place: the backup's first name taken", true, {{Step::Open, 1, EEXIST, false}},
            "saved", "new", false);
        // EIO on the backup part means no backup can be made, so the file is left alone and the
        // message says so.
        row("in place: backup part cannot be opened", true, {{Step::Open, 1, EIO, false}},
            "No backup of", "old", false);
        // EACCES on the part is treated as a folder that takes no side files: the save returns the
        // non-Saved result instead of throwing.
        row("in place: folder takes no backup", true, {{Step::Open, 1, EACCES, false}},
            "needs in place", "old", false);
        // Open for reading and writing refused: write-only, so no backup can be made of it.
        row("in place: file cannot be read", true, {{Step::Open, 0, EACCES, false}},
            "needs in place", "old", false);
        // Copy 0, Write 0, Sync 0, Rename 0 and Sync 1 are the backup's copy, header, part sync,
        // naming and folder sync; a failure at any of them comes before the file's first byte
        // changes.
        row("in place: backup copy", true, {{Step::Copy, 0, ENOSPC, false}}, "No backup of", "old",
            false);
        row("in place: backup's header", true, {{Step::Write, 0, ENOSPC, false}}, "No backup of",
            "old", false);
        row("in place: backup sync", true, {{Step::Sync, 0, EIO, false}}, "No backup of", "old",
            false);
        row("in place: backup rename", true, {{Step::Rename, 0, EIO, false}}, "No backup of", "old",
            false);
        row("in place: backup folder sync", true, {{Step::Sync, 1, EIO, false}}, "No backup of",
            "old", false);
        // Write 1 is the file's first write; after it fails, the saver copies the backup back, so
        // the file ends old and the backup is removed.
        row("in place: write, put back", true, {{Step::Write, 1, EIO, false}},
            "in place; the file was left as it was", "old", false);
        row("in place: truncate, put back", true, {{Step::Truncate, 0, EIO, false}},
            "in place; the file was left as it was", "old", false);
        // Sync 2 is the file's own sync, counted after the part's sync and the folder's sync.
        row("in place: sync, put back", true, {{Step::Sync, 2, EIO, false}},
            "in place; the file was left as it was", "old", false);
        // Copy 1 is the copy back from the backup; when that also fails, the backup must stay and
        // its path must appear in the message, as the checks below require.
        row("in place: write and putting back fail", true,
            {{Step::Write, 1, EIO, false}, {Step::Copy, 1, EIO, false}},
            "in place; its previous content is kept in", "backup", true);
        // Every sync from the file's own onward fails, which ends like the previous row: the
        // backup is kept and named.
        row("in place: sync and every later sync fail", true, {{Step::Sync, 2, EIO, true}},
            "in place; its previous content is kept in", "backup", true);
        // Remove 0 is the backup's removal after a good save: the file is new, but the backup
        // remains and the message says so.
        row("in place: backup cannot be removed", true, {{Step::Remove, 0, EIO, false}},
            "/catalogue.deu was saved, but the backup", "new", true);

        // Replaced through a temporary file. Calls: open file, lock, open temporary, write...,
        // sync temporary, rename, open folder, sync folder.
        row("replace: nothing fails", false, {}, "saved", "new", false);
        // Replace rows make no backup, so Open 1 is the temporary file, and Sync 0 and Sync 1 are
        // the temporary's sync and the folder's sync.
        row("replace: lock held elsewhere", false, {{Step::Lock, 0, EWOULDBLOCK, true}},
            "/catalogue.deu is being saved by another program", "old", false);
        row("replace: temporary file", false, {{Step::Open, 1, EIO, false}}, "I/O error 5", "old",
            false);
        // A taken temporary name is retried under another, and leftovers then confirms that the
        // refused name left no file.
        row("replace: the temporary file's first name taken", false,
            {{Step::Open, 1, EEXIST, false}}, "saved", "new", false);
        row("replace: write", false, {{Step::Write, 0, ENOSPC, false}}, "I/O error 28", "old",
            false);
        row("replace: sync", false, {{Step::Sync, 0, EIO, false}}, "I/O error 5", "old", false);
        // EXDEV from the rename (shown as 18) leaves the old file in place, and the temporary must
        // be gone.
        row("replace: rename", false, {{Step::Rename, 0, EXDEV, false}}, "I/O error 18", "old",
            false);
        // The rename has already happened when the folder sync fails, so the error is reported
        // while the content is already new.
        row("replace: folder sync", false, {{Step::Sync, 1, EIO, false}}, "I/O error 5", "new",
            false);

        // Names that are no UTF-8, the file's or its folder's: the same steps by their bytes.
        const QByteArray folder = "d\xe9j\xe0";
        // Paths are built as QByteArray throughout, so these bytes reach the system unchanged.
        const QByteArray name = "caf\xe9.deu";
        row("in place, name not UTF-8: nothing fails", true, {}, "saved", "new", false, true, {},
            name);
        row("in place, folder not UTF-8: nothing fails", true, {}, "saved", "new", false, true,
            folder);
        row("in place, folder and name not UTF-8: write and putting back fail", true,
            {{Step::Write, 1, EIO, false}, {Step::Copy, 1, EIO, false}},
            "in place; its previous content is kept in", "backup", true, true, folder, name);
        row("in place, folder and name not UTF-8: write, put back", true,
            {{Step::Write, 1, EIO, false}}, "in place; the file was left as it was", "old", false,
            true, folder, name);
        // Matched from "was saved" onward, because the name in front of it is not catalogue.deu in
        // this row.
        row("in place, folder not UTF-8: backup cannot be removed", true,
            {{Step::Remove, 0, EIO, false}}, "was saved, but the backup", "new", true, true, folder,
            name);
        row("replace, folder and name not UTF-8: nothing fails", false, {}, "saved", "new", false,
            true, folder, name);
        row("replace, folder not UTF-8: rename", false, {{Step::Rename, 0, EXDEV, false}},
            "I/O error 18", "old", false, true, folder);
    }

    // A text of several write pieces, in place: each piece goes where it belongs, and a failed or
    // wrongly written piece anywhere is found, and the old content put back.
    void inPlaceTextInPieces_data() {
        // garbled is the index of a write that the fake carries out wrongly, or -1 for none; saved
        // tells whether the new text must end up at both names.
        QTest::addColumn<Failures>("failures");
        QTest::addColumn<int>("garbled");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("saved");

        QTest::newRow("every piece written") << Failures{} << -1 << u"saved"_qs << true;
        // The backup's header is the first write.
        QTest::newRow("the first piece fails")
            << Failures{{Step::Write, 1, EIO, false}} << -1
            << u"in place; the file was left as it was"_qs << false;
        // Write 3 is the file's third piece, after the backup header and two good pieces, so the
        // put-back must undo bytes already written.
        QTest::newRow("a later piece fails")
            << Failures{{Step::Write, 3, ENOSPC, false}} << -1
            << u"in place; the file was left as it was"_qs << false;
        // No call fails here: the saver itself must notice the wrong bytes and put the old content
        // back.
        QTest::newRow("a later piece written wrong")
            << Failures{} << 3 << u"in place; the file was left as it was"_qs << false;
    }

    // The catalogue is hard-linked to other.deu so that the saver writes in place, which the
    // method check confirms.
    void inPlaceTextInPieces() {
        QFETCH(Failures, failures);
        QFETCH(int, garbled);
        QFETCH(QString, outcome);
        QFETCH(bool, saved);

        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(u"catalogue.deu"_qs));
        const QByteArray other = QFile::encodeName(dir.filePath(u"other.deu"_qs));
        QVERIFY(writeNative(path, kOld));
        // The second name forces InPlace, and at the end it must show the same bytes as the file.
        QCOMPARE(::link(path.constData(), other.constData()), 0);
        // About 4 MB of text: several of the writer's pieces.
        QList<QList<QByteArray>> records;
        for (int i = 0; i < 4000; ++i)
            records.append({"NAZEV=item " + QByteArray::number(i), "TYP=y",
                            "POPIS=" + QByteArray(1000, char('a' + i % 26))});
        const ItemList items = makeItems(records);
        // The fake only fails the calls listed in failures; every other call goes through.
        FailingSaveSystem system;
        system.failures = failures;
        system.garbledWrite = garbled;

        CatalogueSaver saver(path, system);
        QCOMPARE(saver.method(), CatalogueSaver::Method::InPlace);
        const QString got = outcomeOf(saver, items);
        QVERIFY2(got.contains(outcome), qPrintable(got));
        // At least three writes to the file show that the text went in pieces; the header write
        // goes to the part and is not counted.
        if (saved)
            QVERIFY(system.calls.count(u"write catalogue.deu"_qs) >= 3);
        QCOMPARE(nativeBytes(path), saved ? writtenBytes(items) : kOld);
        QCOMPARE(nativeBytes(other), nativeBytes(path));
        // No backup remains either way: it is removed after success and after a complete put-back.
        QVERIFY(!backupOf(path).has_value());
    }

    void failingStep() {
        QFETCH(bool, hardLinked);
        QFETCH(bool, canReserve);
        QFETCH(Failures, failures);
        QFETCH(QString, outcome);
        QFETCH(QString, content);
        QFETCH(bool, backupLeft);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);

        QTemporaryDir dir;
        // An empty base means mkdir failed, and the test stops there.
        const QByteArray base = folderIn(dir, folder);
        QVERIFY(!base.isEmpty());
        const QByteArray path = base + '/' + name;
        const QByteArray other = base + "/other.deu";
        QVERIFY(writeNative(path, kOld));
        // Only the hard-linked rows add other.deu; without it the saver is expected to choose
        // Replace.
        if (hardLinked)
            QCOMPARE(::link(path.constData(), other.constData()), 0);
        const ItemList items = newItems();
        FailingSaveSystem system;
        system.failures = failures;
        system.canReserve = canReserve;

        CatalogueSaver saver(path, system);
        QCOMPARE(saver.method(),
                 hardLinked ? CatalogueSaver::Method::InPlace : CatalogueSaver::Method::Replace);
        const QString got = outcomeOf(saver, items);
        // On a mismatch the recorded calls are printed, which shows how far the save got.
        QVERIFY2(got.contains(outcome), qPrintable(got + QStringLiteral("\ncalls: ") +
                                                   system.calls.join(QStringLiteral(", "))));

        const std::optional<QByteArray> backup = backupOf(path);
        QCOMPARE(backup.has_value(), backupLeft);
        // Rows whose content is "backup" check no bytes at the path; only the backup checks below
        // apply to them.
        if (content == QLatin1String("old"))
            QCOMPARE(nativeBytes(path), kOld);
        else if (content == QLatin1String("new"))
            QCOMPARE(nativeBytes(path), writtenBytes(items));
        if (backupLeft) {
            // A kept backup must be the hidden .name.vandrel-backup beside the file, start with
            // its version header, end with the old bytes, have mode 0600 and be named in the
            // message.
            QCOMPARE(*backup, base + "/." + name + ".vandrel-backup");
            QVERIFY(nativeBytes(*backup).startsWith("vandrel-backup 1\n"));
            QVERIFY(nativeBytes(*backup).endsWith(kOld));
            struct stat st {};
            QCOMPARE(::stat(backup->constData(), &st), 0);
            QCOMPARE(st.st_mode & 07777, mode_t(0600));
            QVERIFY2(got.contains(QFile::decodeName(*backup)), qPrintable(got));
        }
        if (hardLinked)
            QCOMPARE(nativeBytes(other), nativeBytes(path));
        // Whatever the outcome, nothing else may remain beside the file: no part and no temporary
        // file.
        QCOMPARE(leftovers(base, name), QList<QByteArray>());
    }

    // The order that makes a kill at any moment safe: the backup is complete, synced and named
    // before the first byte of the file changes; the file is synced before the backup goes.
    void inPlaceOrder() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalogue.deu"));
        QVERIFY(writeFile(path, kOld));
        QCOMPARE(::link(QFile::encodeName(path).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral("other.deu"))).constData()),
                 0);
        FailingSaveSystem system;
        CatalogueSaver saver(path, system);
        QCOMPARE(outcomeOf(saver, newItems()), QStringLiteral("saved"));
        const QStringList &c = system.calls;
        // The fake's indexOf matches a call by its beginning, so this finds the first open of a
        // .vandrel- name, which is the backup part; a value above 0 means calls came before it.
        const qsizetype partOpened = system.indexOf(QStringLiteral("open .vandrel-"));
        QVERIFY(partOpened > 0);
        // Drops the five characters of "open " to get the part's name, which is then used to find
        // its copy, sync and rename.
        const QString part = c.at(partOpened).mid(5);
        const QString backup = QStringLiteral(".catalogue.deu.vandrel-backup");
        const qsizetype lock = system.indexOf(QStringLiteral("lock catalogue.deu"));
        const qsizetype reserve = system.indexOf(QStringLiteral("reserve catalogue.deu"));
        const qsizetype copy = system.indexOf(QStringLiteral("copy catalogue.deu ") + part);
        const qsizetype partSynced = system.indexOf(QStringLiteral("sync ") + part);
        const qsizetype named = system.indexOf(QStringLiteral("rename ") + part + u' ' + backup);
        // The first sync after the rename is the folder's, and it must come before the file's
        // first write.
        const qsizetype folderSynced = system.indexOf(QStringLiteral("sync "), named);
        const qsizetype firstWrite = system.indexOf(QStringLiteral("write catalogue.deu"));
        const qsizetype lastWrite = system.lastIndexOf(QStringLiteral("write catalogue.deu"));
        const qsizetype fileSynced = system.lastIndexOf(QStringLiteral("sync catalogue.deu"));
        // An exact match on the backup's final name, using QStringList's own indexOf.
        const qsizetype removed = c.indexOf(QStringLiteral("remove ") + backup);
        const QString log = c.join(QStringLiteral(", "));
        QVERIFY2(lock >= 0 && lock < reserve, qPrintable(log));
        QVERIFY2(reserve < copy, qPrintable(log));
        QVERIFY2(copy < partSynced && partSynced < named, qPrintable(log));
        QVERIFY2(named < folderSynced && folderSynced < firstWrite, qPrintable(log));
        QVERIFY2(lastWrite < fileSynced && fileSynced < removed, qPrintable(log));
        // A sync after the removal, the folder's, must close the sequence.
        QVERIFY2(removed < system.lastIndexOf(QStringLiteral("sync ")), qPrintable(log));
    }

    // A new file is on disk before its name is, and its name before the save reports success.
    void replaceOrder() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalogue.deu"));
        QVERIFY(writeFile(path, kOld));
        FailingSaveSystem system;
        CatalogueSaver saver(path, system);
        QCOMPARE(outcomeOf(saver, newItems()), QStringLiteral("saved"));
        const QString log = system.calls.join(QStringLiteral(", "));
        const qsizetype lock = system.indexOf(QStringLiteral("lock catalogue.deu"));
        const qsizetype lastWrite = system.lastIndexOf(QStringLiteral("write .vandrel-"));
        const qsizetype synced = system.indexOf(QStringLiteral("sync .vandrel-"));
        const qsizetype renamed = system.indexOf(QStringLiteral("rename .vandrel-"));
        // Every write to the temporary file follows the lock, then comes one sync of it, then the
        // rename, and a later sync after the rename.
        QVERIFY2(lock >= 0 && lock < lastWrite, qPrintable(log));
        QVERIFY2(lastWrite < synced && synced < renamed, qPrintable(log));
        QVERIFY2(renamed < system.lastIndexOf(QStringLiteral("sync ")), qPrintable(log));
    }

    // Without fallocate the free room decides before anything is written: the growth and the
    // backup must fit.
    void roomWithoutReserving_data() {
        // room is the free space the fake reports; with canReserve false the saver has only this
        // to decide by.
        QTest::addColumn<qint64>("room");
        QTest::addColumn<bool>("saved");
        QTest::newRow("no room at all") << qint64(0) << false;
        QTest::newRow("room for the growth, not the backup") << qint64(8192) << false;
        QTest::newRow("plenty") << qint64(1) * 1024 * 1024 * 1024 << true;
    }

    void roomWithoutReserving() {
        QFETCH(qint64, room);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalogue.deu"));
        QVERIFY(writeFile(path, kOld));
        QCOMPARE(::link(QFile::encodeName(path).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral("other.deu"))).constData()),
                 0);
        FailingSaveSystem system;
        // Without reserving, the saver must compare the growth and the backup's size with room
        // before it writes.
        system.canReserve = false;
        system.room = room;
        CatalogueSaver saver(path, system);
        const QString got = outcomeOf(saver, newItems());
        // A refusal is ENOSPC (shown as 28) and comes before any change, so the file stays old and
        // no backup exists.
        QCOMPARE(got, saved ? QStringLiteral("saved") : QStringLiteral("I/O error 28"));
        QCOMPARE(fileBytes(path), saved ? writtenBytes(newItems()) : kOld);
        QVERIFY(!backupOf(path));
    }

    // A folder that takes no backup: refused, then allowed, written in place without one.
    void noBackupWithoutConsent() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalogue.deu"));
        QVERIFY(writeFile(path, kOld));
        QCOMPARE(::link(QFile::encodeName(path).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral("other.deu"))).constData()),
                 0);
        FailingSaveSystem system;
        // Open 1 is the backup part, refused with EACCES as by a folder that takes no side files.
        system.failures = {{Step::Open, 1, EACCES, false}};
        CatalogueSaver saver(path, system);
        QCOMPARE(outcomeOf(saver, newItems()), QStringLiteral("needs in place"));
        QCOMPARE(fileBytes(path), kOld);
        // A fresh fake restarts its call counts, so Open 1 again hits the backup part and not some
        // later open.
        FailingSaveSystem again;
        again.failures = system.failures;
        CatalogueSaver allowed(path, again);
        // With consent given, the save writes in place without a backup and succeeds.
        QCOMPARE(outcomeOf(allowed, newItems(), true), QStringLiteral("saved"));
        QCOMPARE(fileBytes(path), writtenBytes(newItems()));
        QVERIFY(!backupOf(path));
        // The text that asks for consent names the file.
        QVERIFY(CatalogueSaver::noBackupText(path).contains(path));
    }

    // Another program's lock makes a save wait, then give up with the file as it was.
    void lockHeldByAnotherProgram() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalogue.deu"));
        QVERIFY(writeFile(path, kOld));
        // A separate open file description, so its flock conflicts with the saver's lock even
        // within one process.
        const int holder = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX), 0);
        FailingSaveSystem system;
        CatalogueSaver saver(path, system);
        // The whole message is the path followed by fixed words, compared exactly.
        QCOMPARE(outcomeOf(saver, newItems()),
                 path + QStringLiteral(" is being saved by another program"));
        QCOMPARE(fileBytes(path), kOld);
        ::close(holder);
        // Once the holder closes, the same saver object can save again after its earlier failure.
        QCOMPARE(outcomeOf(saver, newItems()), QStringLiteral("saved"));
    }

    // The backup's place, finding it, and putting it back in place.
    void backupRestore_data() {
        QTest::addColumn<QByteArray>("folder"); // made for the catalogue; empty: none
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("text names") << QByteArray() << QByteArray("catalogue.deu");
        QTest::newRow("name not UTF-8") << QByteArray() << QByteArray("caf\xe9.deu");
        QTest::newRow("folder not UTF-8") << QByteArray("d\xe9j\xe0") << QByteArray("a.deu");
    }

    void backupRestore() {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QTemporaryDir dir;
        const QByteArray base = folderIn(dir, folder);
        QVERIFY(!base.isEmpty());
        const QByteArray path = base + '/' + name;
        const QByteArray other = base + "/other.deu";
        // A symbolic link to the file, with a byte in its name that is not valid UTF-8.
        const QByteArray link = base + "/link\xfe.deu";
        // Stands for a file left damaged by a failed save; the restore must replace these bytes.
        QVERIFY(writeNative(path, "a damaged rest"));
        QCOMPARE(::link(path.constData(), other.constData()), 0);
        QCOMPARE(::symlink(path.constData(), link.constData()), 0);
        const QByteArray backup = base + "/." + name + ".vandrel-backup";
        QCOMPARE(SaveBackup::pathFor(path), backup);
        QCOMPARE(SaveBackup::pathFor(link), backup); // beside the file the link leads to
        QVERIFY(!backupOf(path));
        // With no backup beside the file, restore throws an AppError that names the file.
        try {
            SaveBackup::restore(path);
            QFAIL("restored without a backup");
        } catch (const AppError &e) {
            QVERIFY2(e.text().contains(QFile::decodeName(path)), qPrintable(e.text()));
        }

        // backupBytes builds a backup file whose old content is kOld.
        QVERIFY(writeNative(backup, backupBytes(kOld, "the new content")));
        QCOMPARE(backupOf(link), std::optional<QByteArray>(backup));
        // Recorded so the check after the restore can show that the file was rewritten rather than
        // a new file put at the name.
        const ino_t inode = inodeOf(path);
        // A restore that fails keeps the backup; run again, it succeeds.
        FailingSaveSystem failing;
        // Copy 0 is the restore's copy back into the file; after it fails, the backup must still
        // be there unchanged.
        failing.failures = {{Step::Copy, 0, EIO, false}};
        try {
            SaveBackup::restore(path, failing);
            QFAIL("a failed copy went unnoticed");
        } catch (const AppError &e) {
            QVERIFY2(e.text().contains(QFile::decodeName(path)), qPrintable(e.text()));
        }
        QCOMPARE(nativeBytes(backup), backupBytes(kOld, "the new content"));
        // Restoring through the link reaches the file it points to, and that file's backup.
        SaveBackup::restore(link);
        QCOMPARE(nativeBytes(path), kOld);
        // The second name sees the old bytes too, which together with the unchanged inode shows
        // the file was rewritten.
        QCOMPARE(nativeBytes(other), kOld);
        QCOMPARE(inodeOf(path), inode);
        QVERIFY(!backupOf(path));
        struct stat st {};
        // lstat confirms that the link is still a link and was not replaced by a file.
        QCOMPARE(::lstat(link.constData(), &st), 0);
        QVERIFY(S_ISLNK(st.st_mode));

        // A file that is gone gets the old content.
        QVERIFY(writeNative(backup, backupBytes(kOld, "the new content")));
        // With both names removed, the restore has no file to rewrite and must make a new one with
        // the old content.
        QCOMPARE(::unlink(path.constData()), 0);
        QCOMPARE(::unlink(other.constData()), 0);
        SaveBackup::restore(path);
        QCOMPARE(nativeBytes(path), kOld);
        QVERIFY(!backupOf(path));
    }

    // A backup the user kept (of a damaged file) is not lost with the next save, in place or
    // replacing: its old content moves to a catalogue file of its own, which the save names.
    void keptBackupMovesAsideWithASave_data() {
        QTest::addColumn<bool>("hardLinked");
        QTest::newRow("replace") << false;
        QTest::newRow("in place") << true;
    }

    void keptBackupMovesAsideWithASave() {
        QFETCH(bool, hardLinked);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalogue.deu"));
        // Stands for damaged content; together with the backup of an older version written below,
        // inspect reports Damaged.
        QVERIFY(writeFile(path, "damaged"));
        if (hardLinked)
            QVERIFY(QFile::link(path, dir.filePath(u"other.deu"_qs)) ||
                    ::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(dir.filePath(u"other.deu"_qs)).constData()) == 0);
        const QByteArray older = "NAZEV:older\r\n\r\n";
        QVERIFY(writeFile(SaveBackup::pathFor(path), backupBytes(older, "whatever was new")));
        QCOMPARE(SaveBackup::inspect(QFile::encodeName(path)).state, SaveBackup::State::Damaged);
        // Built without a fake, so the save runs against the real system.
        CatalogueSaver saver(path);
        QCOMPARE(outcomeOf(saver, newItems()), QStringLiteral("saved"));
        QCOMPARE(fileBytes(path), writtenBytes(newItems()));
        QCOMPARE(SaveBackup::inspect(QFile::encodeName(path)).state, SaveBackup::State::None);
        // The backup's old content ends up in a hidden .vandrel-kept file beside the catalogue,
        // and the save's single note names that file.
        const QString kept = dir.filePath(u".catalogue.deu.vandrel-kept"_qs);
        QCOMPARE(fileBytes(kept), older);
        QCOMPARE(saver.notes().size(), 1);
        QVERIFY2(saver.notes().first().contains(kept), qPrintable(saver.notes().first()));
    }

    // Names of descriptors this process holds are written through them: at their position, what
    // stands before it kept, and what came after it gone unless the file was opened for appending;
    // a closed or read-only one is an error.
    void heldDescriptors_data() {
        // %1 takes the descriptor's number; flags are the open flags, and closed closes the
        // descriptor before the save.
        QTest::addColumn<QString>("pattern"); // %1: the descriptor
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("/dev/fd/N appending")
            << "/dev/fd/%1" << int(O_WRONLY | O_APPEND) << false << "saved";
        QTest::newRow("/proc/self/fd/N after a header")
            << "/proc/self/fd/%1" << int(O_WRONLY) << false << "saved";
        QTest::newRow("/dev/fd/N closed")
            << "/dev/fd/%1" << int(O_WRONLY) << true << "is not open for writing";
        QTest::newRow("/proc/self/fd/N read-only")
            << "/proc/self/fd/%1" << int(O_RDONLY) << false << "is not open for writing";
    }

    void heldDescriptors() {
        QFETCH(QString, pattern);
        QFETCH(int, flags);
        QFETCH(bool, closed);
        QFETCH(QString, outcome);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("log.txt"));
        const QByteArray header = "header\n";
        QVERIFY(writeFile(file, header + "more than the header, kept past the new text's end\n"));
        const int fd = ::open(QFile::encodeName(file).constData(), flags | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // Without O_APPEND the position is set to the header's end, so the new text goes after the
        // header.
        if (!(flags & O_APPEND))
            QCOMPARE(::lseek(fd, header.size(), SEEK_SET), off_t(header.size()));
        // The closed descriptor's number is still put in the path, so the name no longer leads to
        // the file.
        if (closed)
            ::close(fd);
        // Snapshot that the failing rows must find unchanged.
        const QByteArray before = fileBytes(file);
        CatalogueSaver saver(pattern.arg(fd));
        // A descriptor's name is written as a stream, not by InPlace or Replace.
        QCOMPARE(saver.method(), CatalogueSaver::Method::Stream);
        const ItemList items = makeItems({{"NAZEV=a", "TYP=x"}});
        const QString got = outcomeOf(saver, items);
        if (!closed)
            ::close(fd);
        QVERIFY2(got.contains(outcome), qPrintable(got));
        const QByteArray written = writtenBytes(items);
        if (outcome != QLatin1String("saved"))
            QCOMPARE(fileBytes(file), before);
        else if (flags & O_APPEND)
            QCOMPARE(fileBytes(file), before + written);
        else // a file given for writing ends where the catalogue ends
            QCOMPARE(fileBytes(file), header + written);
    }

    // A loop of links, or a chain longer than the system follows, is an error; the links stay.
    void linkLoops_data() {
        QTest::addColumn<int>("chain"); // 0: a loop of two links
        QTest::newRow("loop") << 0;
        QTest::newRow("chain of 60 to nothing") << 60;
    }

    void linkLoops() {
        QFETCH(int, chain);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a"));
        if (chain == 0) {
            // QFile::link takes the target first: a points to b, and b back to a.
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("b")), path));
            QVERIFY(QFile::link(path, dir.filePath(QStringLiteral("b"))));
        } else {
            // Link a points to 1, each link i to i+1, and link 59 to the missing 60, which makes
            // 60 links in all.
            for (int i = 0; i < chain; ++i)
                QVERIFY(QFile::link(dir.filePath(QString::number(i + 1)),
                                    i == 0 ? path : dir.filePath(QString::number(i))));
        }
        CatalogueSaver saver(path);
        const QString got = outcomeOf(saver, newItems());
        // One message covers both cases, because the system reports ELOOP for a loop and for a
        // chain longer than its limit.
        QVERIFY2(got.startsWith(path + QStringLiteral(" leads through a loop of symbolic links")),
                 qPrintable(got));
        QVERIFY(QFileInfo(path).isSymLink());
        // System and Hidden make the dangling links count; the saver must have added or removed
        // nothing.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(),
                 chain == 0 ? 2 : chain);
    }
};

QTEST_GUILESS_MAIN(TestSaveFailures)
#include "tst_savefailures.moc"
