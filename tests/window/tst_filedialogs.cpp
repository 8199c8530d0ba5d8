#include "editingworkflow.h"
#include "fixedclock.h"
#include "gridrows.h"
#include "keyvaluegrid.h"
#include "scriptedform.h"
#include "unit1.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

const QByteArray kTwoItems = "NAZEV: Mail\r\nTYP: Server\r\nPOPIS: x\r\n\r\n"
                             "NAZEV: Web\r\nTYP: Web\r\n\r\n";

// The user's configuration folder of this test: set before anything reads it, so that what the
// dialogs would keep between runs lands here and not in the home folder.
QTemporaryDir &configHome() {
    static QTemporaryDir dir;
    return dir;
}
const bool kConfigHomeSet = [] {
    qputenv("XDG_CONFIG_HOME", configHome().path().toLocal8Bit());
    return true;
}();

// Runs action on the next modal dialog that comes up, once it is showing.
void onNextModal(std::function<void(QWidget *)> action) {
    QTimer::singleShot(0, [action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            onNextModal(action);
            return;
        }
        action(modal);
    });
}

// Types keys as the keyboard does: to the window of a popup that is open, which hands them on as
// it does with the system's, else to widget.
void type(QWidget *widget, const QString &keys) {
    for (const QChar ch : keys) {
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup->windowHandle(), ch.toLatin1());
        else
            QTest::keyClick(widget, ch.toLatin1());
    }
}

} // namespace

// The real file dialogs of the window, answered from the keyboard: what they leave behind.
class TestFileDialogs : public QObject {
    Q_OBJECT

    FixedClock m_clock;

    std::unique_ptr<TForm1> makeWindow(QStringList &errors) {
        TForm1::Seams seams; // the real dialogs
        seams.showError = [&errors](const QString &text) { errors.append(text); };
        seams.clock = &m_clock;
        seams.languageFilePath = QStringLiteral(VANDREL_TEST_DATA "/window/types.lng");
        auto form = std::make_unique<TForm1>(seams);
        form->show();
        form->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(form.get())); }();
        return form;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(kConfigHomeSet && configHome().isValid()); }

    // A name typed into Load's dialog offers its completions in a popup; Enter takes the name.
    // The popup goes with the dialog: the next click and the next keys reach the window.
    void typedNameLeavesNoPopupBehind() {
        QTemporaryDir dir;
        for (const QString &name : {u"catalogue.txt"_qs, u"catalogue2.txt"_qs}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kTwoItems);
        }
        QStringList errors;
        auto form = makeWindow(errors);
        form->OpenDialog1()->setDirectory(dir.path());

        bool popupShown = false;
        onNextModal([&](QWidget *modal) {
            auto *edit = modal->findChild<QLineEdit *>(u"fileNameEdit"_qs);
            if (!edit) {
                modal->close();
                return;
            }
            modal->activateWindow();
            (void)QTest::qWaitForWindowActive(modal);
            // Typed once the dialog has read the folder, as a user sees it.
            auto *files = modal->findChild<QAbstractItemView *>(u"listView"_qs);
            (void)QTest::qWaitFor(
                [files] { return files && files->model()->rowCount(files->rootIndex()) >= 2; });
            edit->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(edit, u"catal"_qs);
            // The completions come once the dialog has matched the name.
            popupShown = QTest::qWaitFor([] { return QApplication::activePopupWidget(); });
            type(edit, u"ogue"_qs);
            type(edit, u"\r"_qs);
            // Nothing else: a popup still there would take no answer.
            QTimer::singleShot(500, modal, [modal] { modal->close(); });
        });
        form->Load1()->trigger();
        QVERIFY(popupShown);
        QCOMPARE(form->workflow().openFileName(), dir.filePath(u"catalogue.txt"_qs));
        QVERIFY(errors.isEmpty());

        QVERIFY(!QApplication::activePopupWidget());
        // As the window manager does once the dialog is gone.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // A click on the list and on a value cell, then typing, changes the value.
        QTest::mouseClick(form->list()->viewport(), Qt::LeftButton, {},
                          form->list()->visualRect(form->list()->model()->index(0, 0)).center());
        const QModelIndex cell = form->workflow().rows().index(0, GridRows::ValueColumn);
        QTest::mouseClick(form->itemedit()->viewport(), Qt::LeftButton, {},
                          form->itemedit()->visualRect(cell).center());
        type(QApplication::focusWidget(), u"Post"_qs);
        QCOMPARE(form->workflow().rows().value(0), QByteArray("Post"));
    }

    // The dialogs keep nothing between runs: no history, no folder last visited.
    void dialogsWriteNoSettings() {
        const QString settingsFile = configHome().filePath(u"QtProject.conf"_qs);
        {
            QStringList errors;
            auto form = makeWindow(errors);
            for (QFileDialog *dialog :
                 {form->OpenDialog1(), form->SaveDialog1(), form->openpng()}) {
                onNextModal([](QWidget *modal) { modal->close(); });
                dialog->setDirectory(QDir::tempPath());
                dialog->exec();
            }
        }
        QVERIFY2(!QFile::exists(settingsFile), qPrintable(settingsFile));
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
