#include "editingworkflow.h"

#include "apperror.h"
#include "catalogueformat.h"
#include "fileaccessas.h"
#include "filebytes.h"
#include "filestamp.h"
#include "scriptedprompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Answers = QList<Prompter::Answer>;
Q_DECLARE_METATYPE(Prompter::Answer)

namespace {

constexpr auto Yes = Prompter::Answer::Yes;
constexpr auto No = Prompter::Answer::No;
constexpr auto Closed = Prompter::Answer::Closed;

// Items A to D; the line of a single blank after B stops the reading there, so only A is loaded.
const QByteArray kPartial = "NAZEV:A\r\nTYP:x\r\n\r\nNAZEV:B\r\nTYP:x\r\n \r\n"
                            "NAZEV:C\r\nTYP:x\r\n\r\nNAZEV:D\r\nTYP:x\r\n\r\n";
const qsizetype kPartialLeft = kPartial.size() - kPartial.indexOf(" \r\n");
const QByteArray kWhole = "NAZEV:A\r\nTYP:x\r\n\r\nNAZEV:B\r\nTYP:x\r\n\r\n";
// The same items with bare line feeds: a save writes other bytes than a Load of it read.
const QByteArray kBareLf = "NAZEV:A\nTYP:x\n\nNAZEV:B\nTYP:x\n\n";

const QString kPartialQuestion = QStringLiteral("was read only up to line 6; saving replaces it "
                                                "and drops the rest (%1 bytes)")
                                     .arg(kPartialLeft);
const QString kChangedQuestion = QStringLiteral("has changed on disk since it was loaded");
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
    Nothing,
    AppendToFile,
    ReplaceFile,
    ReplaceWithOtherBytes,
    Touch,
    RewriteSameBytes,
    OtherBytesOldTime,
    FileNew,
    SavedOnceThenAppend,
    SavedOnceThenTouch,
    SavedThroughLink,
    SavedThroughLinkThenAppend,
    LockFolder
};

// Sets the modification time of path to modifiedNs (nanoseconds since the epoch), the access
// time to now; UTIME_NOW for both when modifiedNs is negative, as touch does.
bool setModified(const QString &path, qint64 modifiedNs) {
    timespec times[2]{};
    times[0].tv_nsec = UTIME_NOW;
    if (modifiedNs < 0) {
        times[1].tv_nsec = UTIME_NOW;
    } else {
        times[1].tv_sec = time_t(modifiedNs / 1000000000);
        times[1].tv_nsec = long(modifiedNs % 1000000000);
    }
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Reads the first item, then fails as a broken disk would.
class FailingReadWorkflow : public EditingWorkflow {
public:
    using EditingWorkflow::EditingWorkflow;

protected:
    ReadOutcome readCatalogue(const QString &, ItemList &items, MessageLog &) override {
        items.append("A", ItemRecord::fromLines({"NAZEV=A", "TYP=x"}));
        throw AppError(QStringLiteral("I/O error 5"));
    }
};

} // namespace

Q_DECLARE_METATYPE(Before)

class TestSaving : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // File > Save after a Load: the questions asked, and whether the target was written; after a
    // refusal its old bytes are still there.
    void saveAfterLoad_data() {
        QTest::addColumn<QByteArray>("loaded");
        QTest::addColumn<Before>("before");
        QTest::addColumn<QString>("target"); // the loaded file's other names, or another file
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<QStringList>("questions"); // a part of each question, in order
        QTest::addColumn<bool>("written");

        const QStringList partial{kPartialQuestion};
        const QStringList changed{kChangedQuestion};
        const QStringList none;
        QTest::newRow("partial read, same file, No")
            << kPartial << Before::Nothing << "same" << Answers{No} << partial << false;
        QTest::newRow("partial read, same file, box closed")
            << kPartial << Before::Nothing << "same" << Answers{Closed} << partial << false;
        QTest::newRow("partial read, same file, Yes")
            << kPartial << Before::Nothing << "same" << Answers{Yes} << partial << true;
        QTest::newRow("partial read, through a symbolic link")
            << kPartial << Before::Nothing << "symlink" << Answers{No} << partial << false;
        QTest::newRow("partial read, through a hard link")
            << kPartial << Before::Nothing << "hardlink" << Answers{No} << partial << false;
        QTest::newRow("partial read, another file")
            << kPartial << Before::Nothing << "other" << Answers{} << none << true;
        QTest::newRow("partial read, then File New")
            << kPartial << Before::FileNew << "same" << Answers{} << none << true;
        QTest::newRow("whole read, unchanged")
            << kWhole << Before::Nothing << "same" << Answers{} << none << true;
        QTest::newRow("changed on disk, No")
            << kWhole << Before::AppendToFile << "same" << Answers{No} << changed << false;
        QTest::newRow("changed on disk, Yes")
            << kWhole << Before::AppendToFile << "same" << Answers{Yes} << changed << true;
        QTest::newRow("the same bytes under a new inode")
            << kWhole << Before::ReplaceFile << "same" << Answers{} << none << true;
        QTest::newRow("touched") << kWhole << Before::Touch << "same" << Answers{} << none << true;
        QTest::newRow("the same bytes rewritten under a new time")
            << kWhole << Before::RewriteSameBytes << "same" << Answers{} << none << true;
        QTest::newRow("other bytes of the same size under the old time, box closed")
            << kWhole << Before::OtherBytesOldTime << "same" << Answers{Closed} << changed << false;
        QTest::newRow("saved through a link, then saved onto its file")
            << kBareLf << Before::SavedThroughLink << "same" << Answers{} << none << true;
        QTest::newRow("saved through a link, file changed, saved through the link")
            << kBareLf << Before::SavedThroughLinkThenAppend << "via" << Answers{No} << changed
            << false;
        QTest::newRow("changed after the last save")
            << kWhole << Before::SavedOnceThenAppend << "same" << Answers{No} << changed << false;
        QTest::newRow("touched after the last save")
            << kBareLf << Before::SavedOnceThenTouch << "same" << Answers{} << none << true;
        QTest::newRow("changed on disk, saved to another file")
            << kWhole << Before::AppendToFile << "other" << Answers{} << none << true;
        QTest::newRow("partial read, the same bytes under a new inode, No")
            << kPartial << Before::ReplaceFile << "same" << Answers{No} << partial << false;
        QTest::newRow("partial read, the same bytes under a new inode, Yes")
            << kPartial << Before::ReplaceFile << "same" << Answers{Yes} << partial << true;
        QTest::newRow("partial read, other bytes of the same size under a new inode")
            << kPartial << Before::ReplaceWithOtherBytes << "same" << Answers{No} << changed
            << false;
        QTest::newRow("partial read and changed on disk")
            << kPartial << Before::AppendToFile << "same" << Answers{Yes, No}
            << QStringList{kPartialQuestion, kChangedQuestion} << false;
        QTest::newRow("folder takes no temporary file, No")
            << kWhole << Before::LockFolder << "same" << Answers{No}
            << QStringList{kInPlaceQuestion} << false;
        QTest::newRow("folder takes no temporary file, Yes")
            << kWhole << Before::LockFolder << "same" << Answers{Yes}
            << QStringList{kInPlaceQuestion} << true;
        QTest::newRow("a device") << kPartial << Before::Nothing << "/dev/null" << Answers{} << none
                                  << true;
    }

    void saveAfterLoad() {
        QFETCH(QByteArray, loaded);
        QFETCH(Before, before);
        QFETCH(QString, target);
        QFETCH(Answers, answers);
        QFETCH(QStringList, questions);
        QFETCH(bool, written);

        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) |
                                                      QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
        const QString folder = dir.filePath(QStringLiteral("shared"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
        const QString file = folder + QStringLiteral("/catalogue.deu");
        QVERIFY(writeFile(file, loaded));
        const QString via = dir.filePath(QStringLiteral("via.deu"));
        QVERIFY(QFile::link(file, via));
        QString path = file;
        if (target == QLatin1String("symlink")) {
            path = dir.filePath(QStringLiteral("link.deu"));
            QVERIFY(QFile::link(file, path));
        } else if (target == QLatin1String("hardlink")) {
            path = dir.filePath(QStringLiteral("hard.deu"));
            QCOMPARE(
                ::link(QFile::encodeName(file).constData(), QFile::encodeName(path).constData()),
                0);
        } else if (target == QLatin1String("via")) {
            path = via;
        } else if (target == QLatin1String("other")) {
            path = dir.filePath(QStringLiteral("other.deu"));
        } else if (target != QLatin1String("same")) {
            path = target;
        }

        ScriptedPrompter prompter;
        EditingWorkflow workflow(prompter);
        prompter.openChoices.append(file);
        workflow.load();
        QCOMPARE(workflow.partialRead().has_value(), loaded == kPartial);

        switch (before) {
        case Before::Nothing:
            break;
        case Before::AppendToFile:
            QVERIFY(writeFile(file, "NAZEV:E\r\n\r\n", QIODevice::Append));
            break;
        case Before::ReplaceFile:
        case Before::ReplaceWithOtherBytes: {
            const QString fresh = folder + QStringLiteral("/fresh.deu");
            QByteArray bytes = loaded;
            if (before == Before::ReplaceWithOtherBytes)
                bytes[bytes.lastIndexOf('D')] = 'E';
            QCOMPARE(bytes.size(), loaded.size());
            QVERIFY(writeFile(fresh, bytes));
            QCOMPARE(
                ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(file).constData()),
                0);
            break;
        }
        case Before::SavedOnceThenTouch:
            prompter.saveChoices.append(file);
            QCOMPARE(workflow.save(), EditingWorkflow::SaveResult::Saved);
            QVERIFY(fileBytes(file) != loaded);
            [[fallthrough]];
        case Before::Touch:
        case Before::RewriteSameBytes:
        case Before::OtherBytesOldTime: {
            const std::optional<FileStamp> stamp = FileStamp::of(QFile::encodeName(file));
            QVERIFY(stamp);
            if (before == Before::Touch || before == Before::SavedOnceThenTouch) {
                // Until the file system's clock has moved on from the stamp.
                for (int i = 0; i < 1000 && FileStamp::of(QFile::encodeName(file)) == stamp; ++i) {
                    QThread::msleep(1);
                    QVERIFY(setModified(file, -1));
                }
                QVERIFY(FileStamp::of(QFile::encodeName(file)) != stamp);
                break;
            }
            QByteArray bytes = loaded;
            if (before == Before::OtherBytesOldTime)
                bytes[bytes.lastIndexOf('B')] = 'C';
            QVERIFY(writeFile(file, bytes));
            QVERIFY(setModified(file, before == Before::RewriteSameBytes
                                          ? stamp->modifiedNs + 1000000000
                                          : stamp->modifiedNs));
            const std::optional<FileStamp> now = FileStamp::of(QFile::encodeName(file));
            QVERIFY(now && now->sameFile(*stamp));
            QCOMPARE(now->size, stamp->size);
            QCOMPARE(now->modifiedNs == stamp->modifiedNs, before == Before::OtherBytesOldTime);
            break;
        }
        case Before::SavedThroughLink:
        case Before::SavedThroughLinkThenAppend:
            prompter.saveChoices.append(via);
            QCOMPARE(workflow.save(), EditingWorkflow::SaveResult::Saved);
            QVERIFY(prompter.questions.isEmpty());
            QVERIFY(QFileInfo(via).isSymLink());
            QVERIFY(fileBytes(file) != loaded);
            if (before == Before::SavedThroughLinkThenAppend)
                QVERIFY(writeFile(file, "NAZEV:E\r\n\r\n", QIODevice::Append));
            break;
        case Before::FileNew:
            workflow.fileNew();
            QVERIFY(!workflow.partialRead());
            break;
        case Before::SavedOnceThenAppend:
            prompter.saveChoices.append(file);
            workflow.save();
            QVERIFY(writeFile(file, "NAZEV:E\r\n\r\n", QIODevice::Append));
            break;
        case Before::LockFolder:
            if (::geteuid() == 0)
                QCOMPARE(::chown(QFile::encodeName(file).constData(), kNobody, kNobody), 0);
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                      QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
            break;
        }

        const bool regular = QFileInfo(path).isFile();
        const QByteArray old = regular ? fileBytes(path) : QByteArray();
        prompter.answers = answers;
        prompter.saveChoices.append(path);
        {
            FileAccessAs nobody(before == Before::LockFolder);
            workflow.save();
        }

        QCOMPARE(prompter.questions.size(), questions.size());
        for (qsizetype i = 0; i < questions.size(); ++i)
            QVERIFY2(prompter.questions.at(i).contains(questions.at(i)),
                     qPrintable(prompter.questions.at(i)));
        QVERIFY(prompter.answers.isEmpty());
        if (regular)
            QCOMPARE(fileBytes(path), written ? writtenBytes(workflow.items()) : old);
        if (target == QLatin1String("symlink"))
            QVERIFY(QFileInfo(path).isSymLink());
        if (target == QLatin1String("hardlink"))
            QCOMPARE(fileBytes(file), fileBytes(path));

        // The partial-read mark goes with a save onto that file, and only then.
        const bool ontoLoaded =
            written && target != QLatin1String("other") && target != QLatin1String("/dev/null");
        QCOMPARE(workflow.partialRead().has_value(),
                 loaded == kPartial && before != Before::FileNew && !ontoLoaded);
    }

    // A read that failed part-way leaves the file marked like one that stopped early.
    void failedReadMarksTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalogue.deu"));
        QVERIFY(writeFile(path, kWhole));
        ScriptedPrompter prompter;
        FailingReadWorkflow workflow(prompter);
        prompter.openChoices.append(path);
        QVERIFY_THROWS_EXCEPTION(AppError, workflow.load());
        QCOMPARE(workflow.items().count(), 1);
        QVERIFY(workflow.partialRead());
        QCOMPARE(workflow.partialRead()->line, 0);

        prompter.saveChoices.append(path);
        prompter.answers.append(No);
        workflow.save();
        QCOMPARE(prompter.questions.size(), 1);
        QVERIFY(prompter.questions.first().contains(QStringLiteral("was not read in full")));
        QCOMPARE(fileBytes(path), kWhole);
    }
};

QTEST_GUILESS_MAIN(TestSaving)
#include "tst_saving.moc"
