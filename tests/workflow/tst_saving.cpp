/*
 * Drives EditingWorkflow against real files in a temporary directory to check what File > Save
 * asks and writes after a Load, and what is offered when a backup from an interrupted save is
 * found. Each saveAfterLoad row loads a catalogue, disturbs the file as its Before value says,
 * queues answers and a save target in a ScriptedPrompter, then saves. It compares the questions
 * asked, the target's bytes and the partial-read mark. Paths are built as raw byte strings, so
 * names that are not UTF-8 go through the same steps as text names.
 */
#include "editingworkflow.h"

#include "apperror.h"
#include "catalogueformat.h"
#include "fileaccessas.h"
#include "filebytes.h"
#include "filepath.h"
#include "filestamp.h"
#include "plantedbackup.h"
#include "scriptedprompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Answers = QList<Prompter::Answer>;
// Registering the answer type lets it be used directly as a data column in
// interruptedSaveOffered_data.
Q_DECLARE_METATYPE(Prompter::Answer)

namespace {

constexpr auto Yes = Prompter::Answer::Yes;
constexpr auto No = Prompter::Answer::No;
constexpr auto Closed = Prompter::Answer::Closed;

// Items A to D; the line of a single blank after B stops the reading there, so only A is loaded.
const QByteArray kPartial = "NAZEV:A\r\nTYP:x\r\n\r\nNAZEV:B\r\nTYP:x\r\n \r\n"
                            "NAZEV:C\r\nTYP:x\r\n\r\nNAZEV:D\r\nTYP:x\r\n\r\n";
// Bytes from the single-blank line to the end, which a save over the partial file would drop: the
// stop sits at offset 34 of 73 bytes, so this is 39 and the question reads "(39 bytes)".
const qsizetype kPartialLeft = kPartial.size() - kPartial.indexOf(" \r\n");
// Items A and B, each ended by an empty line, so the whole file is read and no partial mark is
// set.
const QByteArray kWhole = "NAZEV:A\r\nTYP:x\r\n\r\nNAZEV:B\r\nTYP:x\r\n\r\n";
// The same items with bare line feeds: a save writes other bytes than a Load of it read.
const QByteArray kBareLf = "NAZEV:A\nTYP:x\n\nNAZEV:B\nTYP:x\n\n";

const QString kPartialQuestion = QStringLiteral("was read only up to line 6; saving replaces it "
                                                "and drops the rest (%1 bytes)")
                                     .arg(kPartialLeft);
const QByteArray kFolder = "shared";
const QByteArray kName = "catalogue.deu";
const QString kChangedQuestion = QStringLiteral("has changed on disk since it was loaded");
// Only the tail of the question is matched, because the start holds the file's name.
const QString kInPlaceQuestion =
    QStringLiteral("could be made beside it. The folder does not allow a safe save; overwrite the "
                   "file in place?");

// What happens between the Load and the Save.
// ReplaceFile renames a copy of the same bytes over the file (a new inode); ReplaceWithOtherBytes
// does the same with one byte past the stop changed, so that only the content tells them apart.
// Touch sets the file's times to now; RewriteSameBytes writes the same bytes in place and moves
// the modification time on by a second; OtherBytesOldTime writes other bytes of the same size in
// place and sets the modification time back to what it was. SavedThroughLink saves through the
// symbolic link via.deu to the file first (SavedOnceThenTouch saves and touches);
// SavedThroughLinkThenAppend then appends to the file.
enum class Before {
    // No change: the file stays exactly as loaded.
    Nothing,
    // Appends another item, so the size and content differ from what was loaded.
    AppendToFile,
    ReplaceFile,
    ReplaceWithOtherBytes,
    // Runs up to a thousand 1 ms retries until the stamp differs.
    Touch,
    RewriteSameBytes,
    OtherBytesOldTime,
    // Calls fileNew after the Load, which must clear the partial mark.
    FileNew,
    // The intermediate save's result is not checked.
    SavedOnceThenAppend,
    SavedOnceThenTouch,
    SavedThroughLink,
    SavedThroughLinkThenAppend,
    // Makes the file's folder read-only, so nothing can be created beside the file.
    LockFolder
};

// Sets the modification time of path to modifiedNs (nanoseconds since the epoch), the access
// time to now; UTIME_NOW for both when modifiedNs is negative, as touch does.
bool setModified(const QByteArray &path, qint64 modifiedNs) {
    // The zeroed seconds are left as they are when the time is set to UTIME_NOW, which ignores
    // them.
    timespec times[2]{};
    times[0].tv_nsec = UTIME_NOW;
    if (modifiedNs < 0) {
        times[1].tv_nsec = UTIME_NOW;
    } else {
        // Splits nanoseconds into seconds and remainder: 1500000000 gives 1 second and 500000000
        // ns.
        times[1].tv_sec = time_t(modifiedNs / 1000000000);
        times[1].tv_nsec = long(modifiedNs % 1000000000);
    }
    // AT_FDCWD with flag 0 resolves a relative path from the working directory and follows
    // symbolic links.
    return ::utimensat(AT_FDCWD, path.constData(), times, 0) == 0;
}

// Returns only the file-type bits. With followLinks false, a symbolic link reports itself rather
// than its target.
mode_t typeOf(const QByteArray &path, bool followLinks = true) {
    struct stat st {};
    // A missing path yields 0, which matches no file type, so callers can test for absence.
    if ((followLinks ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

// Reads the first item, then fails as a broken disk would.
class FailingReadWorkflow : public EditingWorkflow {
public:
    using EditingWorkflow::EditingWorkflow;

protected:
    // Appends one item and then throws, so the caller sees both a loaded item and a failure.
    ReadOutcome readCatalogue(const QString &, ItemList &items, MessageLog &) override {
        items.append("A", ItemRecord::fromLines({"NAZEV=A", "TYP=x"}));
        throw AppError(QStringLiteral("I/O error 5"));
    }
};

} // namespace

// Needed so Before can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Before)

class TestSaving : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // File > Save after a Load: the questions asked, and whether the target was written; after a
    // refusal its old bytes are still there.
    void saveAfterLoad_data() {
        QTest::addColumn<QByteArray>("loaded");
        QTest::addColumn<Before>("before");
        // "same", "symlink", "hardlink", "via" and "other" are handled specially in saveAfterLoad.
        // Any other value is used as an absolute path.
        QTest::addColumn<QString>("target"); // the loaded file's other names, or another file
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<QStringList>("questions"); // a part of each question, in order
        // True when the target must end up holding the workflow's items as a save writes them.
        QTest::addColumn<bool>("written");
        QTest::addColumn<QByteArray>("folderName"); // the loaded file's folder and name
        QTest::addColumn<QByteArray>("fileName");

        const QStringList partial{kPartialQuestion};
        const QStringList changed{kChangedQuestion};
        const QStringList none;
        QTest::newRow("partial read, same file, No")
            << kPartial << Before::Nothing << "same" << Answers{No} << partial << false << kFolder
            << kName;
        QTest::newRow("partial read, same file, box closed")
            << kPartial << Before::Nothing << "same" << Answers{Closed} << partial << false
            << kFolder << kName;
        QTest::newRow("partial read, same file, Yes")
            << kPartial << Before::Nothing << "same" << Answers{Yes} << partial << true << kFolder
            << kName;
        QTest::newRow("partial read, through a symbolic link")
            << kPartial << Before::Nothing << "symlink" << Answers{No} << partial << false
            << kFolder << kName;
        QTest::newRow("partial read, through a hard link")
            << kPartial << Before::Nothing << "hardlink" << Answers{No} << partial << false
            << kFolder << kName;
        // Saving to a different file asks nothing, even though the loaded one was read only in
        // part.
        QTest::newRow("partial read, another file")
            << kPartial << Before::Nothing << "other" << Answers{} << none << true << kFolder
            << kName;
        // File New forgets the partial read; what is asked is whether to empty the file.
        QTest::newRow("partial read, then File New")
            << kPartial << Before::FileNew << "same" << Answers{Yes}
            << QStringList{QStringLiteral("holds 1 item; replace it with an empty catalogue?")}
            << true << kFolder << kName;
        QTest::newRow("whole read, unchanged")
            << kWhole << Before::Nothing << "same" << Answers{} << none << true << kFolder << kName;
        QTest::newRow("changed on disk, No") << kWhole << Before::AppendToFile << "same"
                                             << Answers{No} << changed << false << kFolder << kName;
        QTest::newRow("changed on disk, Yes")
            << kWhole << Before::AppendToFile << "same" << Answers{Yes} << changed << true
            << kFolder << kName;
        // A rename gives a new inode but the same bytes, and no question is expected, so identity
        // alone does not count as a change.
        QTest::newRow("the same bytes under a new inode")
            << kWhole << Before::ReplaceFile << "same" << Answers{} << none << true << kFolder
            << kName;
        QTest::newRow("touched") << kWhole << Before::Touch << "same" << Answers{} << none << true
                                 << kFolder << kName;
        // Same bytes with a modification time one second later: still no question.
        QTest::newRow("the same bytes rewritten under a new time")
            << kWhole << Before::RewriteSameBytes << "same" << Answers{} << none << true << kFolder
            << kName;
        // Content changed while inode, size and time match the Load: the change must still be
        // found.
        QTest::newRow("other bytes of the same size under the old time, box closed")
            << kWhole << Before::OtherBytesOldTime << "same" << Answers{Closed} << changed << false
            << kFolder << kName;
        // kBareLf makes the first save write other bytes than were read. Saving again onto the
        // real file afterwards must not be taken as a change on disk.
        QTest::newRow("saved through a link, then saved onto its file")
            << kBareLf << Before::SavedThroughLink << "same" << Answers{} << none << true << kFolder
            << kName;
        QTest::newRow("saved through a link, file changed, saved through the link")
            << kBareLf << Before::SavedThroughLinkThenAppend << "via" << Answers{No} << changed
            << false << kFolder << kName;
        QTest::newRow("changed after the last save")
            << kWhole << Before::SavedOnceThenAppend << "same" << Answers{No} << changed << false
            << kFolder << kName;
        QTest::newRow("touched after the last save")
            << kBareLf << Before::SavedOnceThenTouch << "same" << Answers{} << none << true
            << kFolder << kName;
        QTest::newRow("changed on disk, saved to another file")
            << kWhole << Before::AppendToFile << "other" << Answers{} << none << true << kFolder
            << kName;
        // A new inode does not clear the partial read: the truncation question is still asked.
        QTest::newRow("partial read, the same bytes under a new inode, No")
            << kPartial << Before::ReplaceFile << "same" << Answers{No} << partial << false
            << kFolder << kName;
        QTest::newRow("partial read, the same bytes under a new inode, Yes")
            << kPartial << Before::ReplaceFile << "same" << Answers{Yes} << partial << true
            << kFolder << kName;
        // Here the content past the stop differs, so the change question is asked instead of the
        // partial one.
        QTest::newRow("partial read, other bytes of the same size under a new inode")
            << kPartial << Before::ReplaceWithOtherBytes << "same" << Answers{No} << changed
            << false << kFolder << kName;
        // Both questions are asked in order. Yes to the first and No to the second leave the file
        // unwritten.
        QTest::newRow("partial read and changed on disk")
            << kPartial << Before::AppendToFile << "same" << Answers{Yes, No}
            << QStringList{kPartialQuestion, kChangedQuestion} << false << kFolder << kName;
        QTest::newRow("folder takes no temporary file, No")
            << kWhole << Before::LockFolder << "same" << Answers{No}
            << QStringList{kInPlaceQuestion} << false << kFolder << kName;
        QTest::newRow("folder takes no temporary file, Yes")
            << kWhole << Before::LockFolder << "same" << Answers{Yes}
            << QStringList{kInPlaceQuestion} << true << kFolder << kName;
        // A device is not a regular file, so its bytes are never compared; it counts as written
        // with no question.
        QTest::newRow("a device") << kPartial << Before::Nothing << "/dev/null" << Answers{} << none
                                  << true << kFolder << kName;

        // Names that are no UTF-8, the file's or its folder's: the same questions, the file
        // written by its bytes.
        const QByteArray folder = "d\xe9j\xe0";
        // These bytes are chosen so that the name does not decode as UTF-8.
        const QByteArray name = "caf\xe9.deu";
        QTest::newRow("name not UTF-8: whole read, unchanged")
            << kWhole << Before::Nothing << "same" << Answers{} << none << true << kFolder << name;
        QTest::newRow("folder not UTF-8: whole read, unchanged")
            << kWhole << Before::Nothing << "same" << Answers{} << none << true << folder << kName;
        QTest::newRow("name not UTF-8: changed on disk, No")
            << kWhole << Before::AppendToFile << "same" << Answers{No} << changed << false
            << kFolder << name;
        QTest::newRow("folder not UTF-8: touched")
            << kWhole << Before::Touch << "same" << Answers{} << none << true << folder << kName;
        QTest::newRow("folder and name not UTF-8: the same bytes under a new inode")
            << kWhole << Before::ReplaceFile << "same" << Answers{} << none << true << folder
            << name;
        QTest::newRow("folder and name not UTF-8: other bytes of the same size under the old time")
            << kWhole << Before::OtherBytesOldTime << "same" << Answers{No} << changed << false
            << folder << name;
        QTest::newRow("name not UTF-8: partial read, same file, No")
            << kPartial << Before::Nothing << "same" << Answers{No} << partial << false << kFolder
            << name;
        QTest::newRow("folder and name not UTF-8: partial read, the same bytes under a new inode")
            << kPartial << Before::ReplaceFile << "same" << Answers{No} << partial << false
            << folder << name;
        QTest::newRow("folder not UTF-8: partial read, through a hard link")
            << kPartial << Before::Nothing << "hardlink" << Answers{No} << partial << false
            << folder << kName;
        QTest::newRow("folder not UTF-8: changed after the last save")
            << kWhole << Before::SavedOnceThenAppend << "same" << Answers{No} << changed << false
            << folder << name;
        QTest::newRow("folder and name not UTF-8: saved through a link, then onto its file")
            << kBareLf << Before::SavedThroughLink << "same" << Answers{} << none << true << folder
            << name;
        QTest::newRow("folder not UTF-8 takes no temporary file, Yes")
            << kWhole << Before::LockFolder << "same" << Answers{Yes}
            << QStringList{kInPlaceQuestion} << true << folder << name;
    }

    void saveAfterLoad() {
        QFETCH(QByteArray, loaded);
        QFETCH(Before, before);
        QFETCH(QString, target);
        QFETCH(Answers, answers);
        QFETCH(QStringList, questions);
        QFETCH(bool, written);
        QFETCH(QByteArray, folderName);
        QFETCH(QByteArray, fileName);

        QTemporaryDir dir;
        // QTemporaryDir creates its directory private to its owner. This adds read and search
        // rights for others on top of the existing ones.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) |
                                                      QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
        const QByteArray top = QFile::encodeName(dir.path());
        // Paths stay as native bytes from here on, so folderName and fileName reach the file
        // system unchanged.
        const QByteArray folder = top + '/' + folderName;
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        const QByteArray file = folder + '/' + fileName;
        QVERIFY(writeNative(file, loaded));
        const QByteArray via = top + "/via.deu";
        // The via link is always made, so the SavedThroughLink rows can save through it and the
        // final scan of top also sees it.
        QCOMPARE(::symlink(file.constData(), via.constData()), 0);
        QByteArray path = file;
        if (target == QLatin1String("symlink")) {
            path = top + "/link.deu";
            QCOMPARE(::symlink(file.constData(), path.constData()), 0);
        } else if (target == QLatin1String("hardlink")) {
            path = top + "/hard.deu";
            QCOMPARE(::link(file.constData(), path.constData()), 0);
        } else if (target == QLatin1String("via")) {
            path = via;
        } else if (target == QLatin1String("other")) {
            path = top + "/other.deu";
        } else if (target != QLatin1String("same")) {
            path = QFile::encodeName(target);
        }

        ScriptedPrompter prompter;
        EditingWorkflow workflow(prompter);
        // A name that is no text comes from the command line; the dialogs show its text.
        if (file == QFile::encodeName(QFile::decodeName(file))) {
            prompter.openChoices.append(QFile::decodeName(file));
            workflow.load();
        } else {
            workflow.load(FilePath::fromNative(file));
        }
        // Only kPartial stops early, so only that content sets the partial mark.
        QCOMPARE(workflow.partialRead().has_value(), loaded == kPartial);

        switch (before) {
        case Before::Nothing:
            break;
        case Before::AppendToFile:
            QVERIFY(writeNative(file, "NAZEV:E\r\n\r\n", O_APPEND));
            break;
        case Before::ReplaceFile:
        case Before::ReplaceWithOtherBytes: {
            const QByteArray fresh = folder + "/fresh.deu";
            QByteArray bytes = loaded;
            if (before == Before::ReplaceWithOtherBytes)
                bytes[bytes.lastIndexOf('D')] = 'E';
            QCOMPARE(bytes.size(), loaded.size());
            QVERIFY(writeNative(fresh, bytes));
            QCOMPARE(::rename(fresh.constData(), file.constData()), 0);
            break;
        }
        case Before::SavedOnceThenTouch:
            prompter.saveChoices.append(QFile::decodeName(file));
            // The first save writes other bytes than were loaded, proving the stamp about to be
            // taken belongs to the workflow's own write.
            QCOMPARE(workflow.save(), EditingWorkflow::SaveResult::Saved);
            QVERIFY(nativeBytes(file) != loaded);
            // After its save, this case takes the Touch path below.
            [[fallthrough]];
        case Before::Touch:
        case Before::RewriteSameBytes:
        case Before::OtherBytesOldTime: {
            // The stamp from before the change; the loop and the checks below compare against it.
            const std::optional<FileStamp> stamp = FileStamp::of(file);
            QVERIFY(stamp);
            if (before == Before::Touch || before == Before::SavedOnceThenTouch) {
                // Until the file system's clock has moved on from the stamp.
                for (int i = 0; i < 1000 && FileStamp::of(file) == stamp; ++i) {
                    QThread::msleep(1);
                    QVERIFY(setModified(file, -1));
                }
                QVERIFY(FileStamp::of(file) != stamp);
                break;
            }
            QByteArray bytes = loaded;
            if (before == Before::OtherBytesOldTime)
                bytes[bytes.lastIndexOf('B')] = 'C';
            QVERIFY(writeNative(file, bytes));
            // RewriteSameBytes moves the time 1000000000 ns, one second, past the old stamp.
            // OtherBytesOldTime restores it exactly, so only the bytes can reveal the change.
            QVERIFY(setModified(file, before == Before::RewriteSameBytes
                                          ? stamp->modifiedNs + 1000000000
                                          : stamp->modifiedNs));
            const std::optional<FileStamp> now = FileStamp::of(file);
            // The in-place write must keep the same file and size, with the time equal only in the
            // OtherBytesOldTime case.
            QVERIFY(now && now->sameFile(*stamp));
            QCOMPARE(now->size, stamp->size);
            QCOMPARE(now->modifiedNs == stamp->modifiedNs, before == Before::OtherBytesOldTime);
            break;
        }
        case Before::SavedThroughLink:
        case Before::SavedThroughLinkThenAppend:
            prompter.saveChoices.append(QFile::decodeName(via));
            QCOMPARE(workflow.save(), EditingWorkflow::SaveResult::Saved);
            QVERIFY(prompter.questions.isEmpty());
            // Saving through via must leave via a symbolic link and put the new bytes into the
            // file it points to.
            QCOMPARE(typeOf(via, false), mode_t(S_IFLNK));
            QVERIFY(nativeBytes(file) != loaded);
            if (before == Before::SavedThroughLinkThenAppend)
                QVERIFY(writeNative(file, "NAZEV:E\r\n\r\n", O_APPEND));
            break;
        case Before::FileNew:
            workflow.fileNew();
            // fileNew must drop the partial mark, so the later question is about emptying the
            // file.
            QVERIFY(!workflow.partialRead());
            break;
        case Before::SavedOnceThenAppend:
            prompter.saveChoices.append(QFile::decodeName(file));
            workflow.save();
            QVERIFY(writeNative(file, "NAZEV:E\r\n\r\n", O_APPEND));
            break;
        case Before::LockFolder:
            // When the test runs as root, the file's owner is changed first.
            if (::geteuid() == 0)
                QCOMPARE(::chown(file.constData(), kNobody, kNobody), 0);
            // With mode 0555 no temporary file can be created beside the file, so the in-place
            // question must come.
            QCOMPARE(::chmod(folder.constData(), 0555), 0);
            break;
        }

        // Old bytes are kept only for regular files, so a device such as /dev/null is never read.
        const bool regular = typeOf(path) == S_IFREG;
        const QByteArray old = regular ? nativeBytes(path) : QByteArray();
        // Answers are queued only now, so the saves above cannot consume them; each later prompt
        // takes the next one.
        prompter.answers = answers;
        prompter.saveChoices.append(QFile::decodeName(path));
        {
            // The block limits FileAccessAs to this one save; it is constructed with true only for
            // LockFolder.
            FileAccessAs nobody(before == Before::LockFolder);
            workflow.save();
        }

        // Each expected fragment must appear in the question at the same position, and the count
        // must match exactly.
        QCOMPARE(prompter.questions.size(), questions.size());
        for (qsizetype i = 0; i < questions.size(); ++i)
            QVERIFY2(prompter.questions.at(i).contains(questions.at(i)),
                     qPrintable(prompter.questions.at(i)));
        // Every queued answer must be used, so a missing question is caught even when the
        // fragments match.
        QVERIFY(prompter.answers.isEmpty());
        if (regular)
            QCOMPARE(nativeBytes(path), written ? writtenBytes(workflow.items()) : old);
        if (target == QLatin1String("symlink"))
            QCOMPARE(typeOf(path, false), mode_t(S_IFLNK));
        if (target == QLatin1String("hardlink"))
            QCOMPARE(nativeBytes(file), nativeBytes(path));
        // Nothing was written under a name that text made of the bytes, nor left beside them.
        for (const QByteArray &name : entriesOf(top) + entriesOf(folder))
            QVERIFY2(!name.contains("\xef\xbf\xbd") && !name.contains(".vandrel-"),
                     name.constData());

        // The partial-read mark goes with a save onto that file, and only then.
        const bool ontoLoaded =
            written && target != QLatin1String("other") && target != QLatin1String("/dev/null");
        // The mark stays when the save was refused, went elsewhere, or the file was never partial.
        QCOMPARE(workflow.partialRead().has_value(),
                 loaded == kPartial && before != Before::FileNew && !ontoLoaded);
    }

    // A read that failed part-way leaves the file marked like one that stopped early.
    void failedReadMarksTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalogue.deu"));
        // kWhole is complete, so the partial mark below can come only from the failed read.
        QVERIFY(writeFile(path, kWhole));
        ScriptedPrompter prompter;
        FailingReadWorkflow workflow(prompter);
        prompter.openChoices.append(path);
        // The error passes through load, but the item read before it stays.
        QVERIFY_THROWS_EXCEPTION(AppError, workflow.load());
        QCOMPARE(workflow.items().count(), 1);
        QVERIFY(workflow.partialRead());
        QCOMPARE(workflow.partialRead()->line, 0);

        prompter.saveChoices.append(path);
        prompter.answers.append(No);
        workflow.save();
        QCOMPARE(prompter.questions.size(), 1);
        // A failed read gets its own wording rather than the "read only up to line" question.
        QVERIFY(prompter.questions.first().contains(QStringLiteral("was not read in full")));
        // Answering No leaves the file's bytes untouched.
        QCOMPARE(fileBytes(path), kWhole);
    }

    // The backup an interrupted save left is offered when its file is loaded or dropped, whatever
    // bytes the file's name and folder are made of; Yes puts it back, No leaves both as they are.
    void interruptedSaveOffered_data() {
        QTest::addColumn<QByteArray>("folderName");
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<Prompter::Answer>("answer");
        const QByteArray folder = "d\xe9j\xe0";
        const QByteArray name = "caf\xe9.deu";
        QTest::newRow("text names, Load, Yes") << kFolder << kName << false << Yes;
        QTest::newRow("text names, drop, No") << kFolder << kName << true << No;
        QTest::newRow("name not UTF-8, Load, Yes") << kFolder << name << false << Yes;
        QTest::newRow("name not UTF-8, drop, Yes") << kFolder << name << true << Yes;
        QTest::newRow("folder not UTF-8, Load, No") << folder << kName << false << No;
        QTest::newRow("folder not UTF-8, Load, Yes") << folder << kName << false << Yes;
        QTest::newRow("folder and name not UTF-8, drop, Yes") << folder << name << true << Yes;
    }

    void interruptedSaveOffered() {
        QFETCH(QByteArray, folderName);
        QFETCH(QByteArray, fileName);
        QFETCH(bool, dropped);
        QFETCH(Prompter::Answer, answer);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + '/' + folderName;
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        const QByteArray file = folder + '/' + fileName;
        // The file is cut off in the middle of item B, as an interrupted save would leave it.
        const QByteArray damaged = "NAZEV:A\r\nTYP:x\r\n\r\nNAZEV:B\r\nTY";
        QVERIFY(writeNative(file, damaged));
        // The backup is a hidden file beside the catalogue, named from fileName's raw bytes.
        const QByteArray backup = folder + "/." + fileName + ".vandrel-backup";
        QVERIFY(writeNative(backup, backupBytes(kWhole, "NAZEV:new\r\n\r\n")));

        ScriptedPrompter prompter;
        EditingWorkflow workflow(prompter);
        prompter.answers.append(answer);
        // Both entry points must find the backup and ask about it.
        if (dropped)
            workflow.takeDroppedFile(FilePath::fromNative(file));
        else
            workflow.load(FilePath::fromNative(file));
        QCOMPARE(prompter.questions.size(), 1);
        // The question names the file by its decoded name, which is how the dialogs show a name
        // that is not text.
        QVERIFY2(prompter.questions.first().startsWith(
                     QStringLiteral("A save of %1 was interrupted").arg(QFile::decodeName(file))),
                 qPrintable(prompter.questions.first()));
        // Yes restores kWhole over the damaged file and removes the backup; No keeps both as they
        // were.
        QCOMPARE(nativeBytes(file), answer == Yes ? kWhole : damaged);
        QCOMPARE(typeOf(backup), answer == Yes ? mode_t(0) : mode_t(S_IFREG));
        if (answer == Yes)
            QCOMPARE(workflow.items().count(), 2); // what was read is the backup's
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestSaving)
#include "tst_saving.moc"
