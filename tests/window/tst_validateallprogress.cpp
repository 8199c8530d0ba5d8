#include "editingworkflow.h"
#include "scriptedprompter.h"
#include "unit1.h"
#include "validateallprogress.h"

#include <QApplication>
#include <QFile>
#include <QListView>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

constexpr qsizetype kItems = 6;

// The stop the user makes while the dialog shows.
enum class Stop { None, Escape, CancelButton };

} // namespace

Q_DECLARE_METATYPE(Stop)

// Valitate all through the real main window, with its list, grid and log, as its handler runs it.
class TestValidateAllProgress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void stopping_data();
    void stopping();
    void shortWalkShowsNothing();
    void logReachesItsViewInOneStep();

private:
    QTemporaryDir m_dir;
    ScriptedPrompter m_prompter;
    std::unique_ptr<TForm1> m_form;
};

void TestValidateAllProgress::init() {
    QByteArray text;
    for (qsizetype i = 0; i < kItems; ++i)
        text += "NAZEV: Item " + QByteArray::number(i) + "\r\nTYP: Server\r\n\r\n";
    const QString path = m_dir.filePath(QStringLiteral("items.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
    file.close();

    TForm1::Seams seams;
    seams.prompter = &m_prompter;
    seams.showError = [](const QString &text) { QFAIL(qPrintable(text)); };
    m_form = std::make_unique<TForm1>(seams);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_prompter.openChoices = {path};
    m_form->Load1()->trigger();
    QCOMPARE(m_form->workflow().items().count(), kItems);
}

void TestValidateAllProgress::stopping_data() {
    QTest::addColumn<Stop>("stop");
    QTest::addColumn<qsizetype>("stopAt"); // items done when the user stops
    QTest::addColumn<qsizetype>("walked");

    QTest::newRow("runs to the end") << Stop::None << qsizetype(0) << kItems;
    QTest::newRow("Escape after the first item") << Stop::Escape << qsizetype(1) << qsizetype(1);
    QTest::newRow("Escape after the third item") << Stop::Escape << qsizetype(3) << qsizetype(3);
    QTest::newRow("Cancel after the second item")
        << Stop::CancelButton << qsizetype(2) << qsizetype(2);
}

// Shown at once here; a stop ends the walk after the item being done, and what was logged stays.
void TestValidateAllProgress::stopping() {
    QFETCH(Stop, stop);
    QFETCH(qsizetype, stopAt);
    QFETCH(qsizetype, walked);

    EditingWorkflow &workflow = m_form->workflow();
    ValidateAllProgress progress(m_form.get(), 0, 0);
    const EditingWorkflow::ProgressHook hook = progress.hook();
    QStringList labels;
    workflow.validateAll([&](qsizetype done, qsizetype count) {
        if (done == stopAt) {
            // Arrives while the dialog handles events, as the user's key or click would.
            QTimer::singleShot(0, progress.dialog(), [&progress, stop] {
                QProgressDialog *dialog = progress.dialog();
                if (stop == Stop::Escape)
                    QTest::keyClick(dialog, Qt::Key_Escape);
                else
                    QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
            });
        }
        const bool goOn = hook(done, count);
        if (progress.dialog())
            labels.append(progress.dialog()->labelText());
        return goOn;
    });

    QCOMPARE(progress.wasCanceled(), stop != Stop::None);
    QVERIFY(progress.dialog());
    QCOMPARE(labels.value(0), QStringLiteral("Validating items: 1 of %1").arg(kItems));
    QList<QByteArray> expected;
    for (qsizetype i = 0; i < walked; ++i)
        expected << "== Item " + QByteArray::number(i) << "  Check OK";
    QCOMPARE(workflow.log().lines(), expected);
    QCOMPARE(workflow.listSelection(), walked - 1);
    QCOMPARE(workflow.lastItemIndex(), walked - 1);
    QCOMPARE(workflow.rows().lines(), workflow.items().record(walked - 1).lines());
    QCOMPARE(m_form->list()->currentIndex().row(), int(walked - 1));
    QCOMPARE(m_form->debug()->model()->rowCount(), int(expected.size()));
}

void TestValidateAllProgress::shortWalkShowsNothing() {
    ValidateAllProgress progress(m_form.get(), 60 * 1000);
    m_form->workflow().validateAll(progress.hook());
    QVERIFY(!progress.dialog());
    QCOMPARE(m_form->workflow().log().count(), 2 * kItems);
}

// While the dialog handles events, the log's view is told nothing, so it is never laid out again
// for the lines gathered so far; it gets them all at the end, as one change.
void TestValidateAllProgress::logReachesItsViewInOneStep() {
    QAbstractItemModel *shown = m_form->debug()->model();
    QSignalSpy resets(shown, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(shown, &QAbstractItemModel::rowsInserted);
    ValidateAllProgress progress(m_form.get(), 0, 0);
    m_form->workflow().validateAll(progress.hook());

    QVERIFY(progress.dialog());
    QCOMPARE(resets.size(), 1);
    // Only the first entry, which Select item puts into the grid, comes line by line.
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(shown->rowCount(), int(2 * kItems));
    QCOMPARE(shown->index(int(2 * kItems) - 2, 0).data().toString(),
             QStringLiteral("== Item %1").arg(kItems - 1));
}

QTEST_MAIN(TestValidateAllProgress)
#include "tst_validateallprogress.moc"
