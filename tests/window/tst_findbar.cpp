#include "editingworkflow.h"
#include "findbar.h"
#include "gridrows.h"
#include "itemfinder.h"
#include "itemlistview.h"
#include "keyvaluegrid.h"
#include "scriptedform.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using Matches = QList<QPair<qsizetype, int>>;

namespace {

// Three items; "needle" only in the first one's URL. The second names itself with the name key
// in small letters.
const QByteArray kThree = "TYP: Server\r\nNAZEV: Mail\r\nURL: needle.example.org\r\n\r\n"
                          "TYP: Web\r\nnazev: Intranet\r\nURL: intranet.example.org\r\n\r\n"
                          "TYP: Tisk\r\nNAZEV: Printer\r\nURL: printer.example.org\r\n\r\n";

// count items; every seventh holds "needle" in its URL, every eleventh "needle" in its name.
QByteArray generated(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        bytes += "TYP: Web\r\nNAZEV: " + QByteArray(i % 11 == 0 ? "Needle " : "Item ") + n +
                 "\r\nURL: " + (i % 7 == 0 ? "needle." : "hay.") + n + "\r\n\r\n";
    }
    return bytes;
}

Matches matchesOf(const QList<ItemFinder::Match> &matches) {
    Matches out;
    for (const ItemFinder::Match &m : matches)
        out.append({m.item, m.row});
    return out;
}

// What a search in one go finds in the window's catalogue now.
Matches searchedAfresh(TForm1 &form, const QString &text) {
    ItemFinder fresh(form.workflow().items());
    fresh.setQuery(text, ItemFinder::Scope::All, false);
    return matchesOf(fresh.matches());
}

} // namespace

class TestFindBar : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    FixedClock m_clock;

    std::unique_ptr<ScriptedForm> loaded(const QByteArray &bytes) {
        auto w = ScriptedForm::makeActive(m_clock);
        const QString path = m_dir.filePath(QStringLiteral("find.deu"));
        QFile file(path);
        [&] { QVERIFY(file.open(QIODevice::WriteOnly)); }();
        file.write(bytes);
        file.close();
        w->prompter.openChoices << path;
        w->form->Load1()->trigger();
        return w;
    }

    // Ctrl+F and text typed into the bar.
    static FindBar *find(TForm1 &form, const QString &text) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        FindBar *bar = form.findBar();
        QTest::keyClicks(bar->textField(), text);
        return bar;
    }

    // A key press and release queued for the event loop, as a key typed while the window is busy.
    static void postKey(QWidget *to, Qt::Key key, const QString &text = QString()) {
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, {}, text));
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, {}, text));
    }

private Q_SLOTS:
    // After a Find, a click on another item (bar open or closed) and F3 from there search
    // nothing again.
    void movingAfterAFindSearchesNothing() {
        auto w = loaded(generated(60));
        TForm1 &form = *w->form;
        FindBar *bar = find(form, u"needle"_qs);
        QTest::keyClick(bar->textField(), Qt::Key_Return);
        QCOMPARE(form.workflow().listSelection(), 0);
        const ItemFinder::Statistics before = bar->finder().statistics();
        QCOMPARE(before.searchesStarted, 6); // one a letter typed

        clickListRow(form, 14);
        QCOMPARE(form.workflow().lastItemIndex(), 14);
        QCOMPARE(bar->position()->text(), u"4 of 14"_qs);
        QTest::mouseClick(bar->textField(), Qt::LeftButton);
        QTest::keyClick(bar->textField(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        clickListRow(form, 30);
        QCOMPARE(form.workflow().lastItemIndex(), 30);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QCOMPARE(form.workflow().listSelection(), 33);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(form.workflow().listSelection(), 28);

        const ItemFinder::Statistics after = bar->finder().statistics();
        QCOMPARE(after.searchesStarted, before.searchesStarted);
        QCOMPARE(after.entriesChecked, before.entriesChecked);
        QVERIFY(w->errors.isEmpty());
    }

    // Save item of a changed value: the item is found, or no longer found, at once.
    void savedItemFoundOrNot_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("position");
        QTest::addColumn<Matches>("matches");
        QTest::newRow("a value gains the text")
            << 2 << u"Needles.example.org"_qs << u"2 of 2"_qs << Matches{{0, 2}, {2, 2}};
        QTest::newRow("an item named by a key in small letters gains it")
            << 1 << u"needle"_qs << u"2 of 2"_qs << Matches{{0, 2}, {1, 2}};
        QTest::newRow("a value loses the text")
            << 0 << u"haystack"_qs << u"No match"_qs << Matches{};
    }

    void savedItemFoundOrNot() {
        QFETCH(int, item);
        QFETCH(QString, url);
        QFETCH(QString, position);
        QFETCH(Matches, matches);
        auto w = loaded(kThree);
        TForm1 &form = *w->form;
        FindBar *bar = find(form, u"needle"_qs);
        QCOMPARE(bar->position()->text(), u"1 match"_qs);
        clickListRow(form, item);
        QCOMPARE(form.workflow().lastItemIndex(), item);
        clickCell(form, 2, GridRows::ValueColumn);
        QTest::keyClicks(QApplication::focusWidget(), url);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(form.workflow().rows().value(2), url.toLatin1());
        QTest::mouseClick(form.button4(), Qt::LeftButton); // Save item
        QVERIFY(form.workflow().itemSaved());
        QCOMPARE(form.workflow().items().record(item).line(2), "URL=" + url.toLatin1());

        QCOMPARE(bar->position()->text(), position);
        QVERIFY(bar->finder().isComplete());
        QCOMPARE(matchesOf(bar->finder().found()), matches);
        QCOMPARE(matches, searchedAfresh(form, u"needle"_qs));
        QVERIFY(w->errors.isEmpty());
    }

    // Delete takes a match away and the later ones move up; a new item saved is found.
    void deletedAndNewItems() {
        auto w = loaded(generated(60));
        TForm1 &form = *w->form;
        FindBar *bar = find(form, u"needle"_qs);
        QCOMPARE(bar->position()->text(), u"14 matches"_qs);
        clickListRow(form, 7);
        w->prompter.answers << Prompter::Answer::Yes;
        QTest::mouseClick(form.ToolButton7(), Qt::LeftButton); // Delete
        QCOMPARE(form.list()->model()->rowCount(), 59);
        QCOMPARE(bar->position()->text(), u"13 matches"_qs);
        clickListRow(form, 10); // the eleventh before
        QCOMPARE(bar->position()->text(), u"2 of 13"_qs);

        QTest::mouseClick(form.ToolButton6(), Qt::LeftButton); // New
        clickCell(form, 0, GridRows::ValueColumn);
        QTest::keyClicks(QApplication::focusWidget(), u"Web"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        clickCell(form, 1, GridRows::ValueColumn);
        QTest::keyClicks(QApplication::focusWidget(), u"Needle new"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Away with the empty rows, which would not pass the check: POPIS to OBLAST.
        clickCell(form, 2, GridRows::KeyColumn);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(form.workflow().rows().lineCount(), 3);
        QTest::mouseClick(form.button4(), Qt::LeftButton); // Save item
        QCOMPARE(form.list()->model()->rowCount(), 60);
        QCOMPARE(bar->position()->text(), u"14 matches"_qs);
        QTest::keyClick(bar->textField(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(form.workflow().listSelection(), 59);
        QCOMPARE(form.workflow().rows().currentRow(), 1);
        QCOMPARE(matchesOf(bar->finder().found()), searchedAfresh(form, u"needle"_qs));
        QVERIFY(w->errors.isEmpty());
    }

    // A search of a large catalogue runs in slices: a key typed meanwhile is taken at once and
    // starts the search again with the new text, and Enter goes where it leads once it is
    // through. The busy cursor shows until then.
    void typingDuringALongSearchRestartsIt() {
        auto w = loaded(generated(3000));
        TForm1 &form = *w->form;
        FindBar *bar = form.findBar();
        bar->setSliceTime(std::chrono::milliseconds(0)); // a few entries a slice
        clickListRow(form, 100);
        bar = find(form, u"needl"_qs);
        QVERIFY(bar->isSearching());
        QCOMPARE(bar->position()->text(), u"Searching\u2026"_qs);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        const ItemFinder::Statistics before = bar->finder().statistics();

        postKey(bar->textField(), Qt::Key_E, u"e"_qs);
        postKey(bar->textField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isSearching(), 20000);
        QCOMPARE(bar->textField()->text(), u"needle"_qs);
        const ItemFinder::Statistics after = bar->finder().statistics();
        // The search for "needl" never finished: "e" started it again.
        QCOMPARE(after.searchesStarted, before.searchesStarted + 1);
        QCOMPARE(after.searchesCompleted, before.searchesCompleted + 1);
        QVERIFY(bar->finder().isComplete());
        QCOMPARE(matchesOf(bar->finder().found()), searchedAfresh(form, u"needle"_qs));
        // Enter went to the first match after item 100.
        QCOMPARE(form.workflow().listSelection(), 105);
        QCOMPARE(bar->position()->text(), u"24 of 663"_qs);
        QTRY_VERIFY(!QApplication::overrideCursor());
        QVERIFY(w->errors.isEmpty());
    }

    // Enter pressed during a long search, then another catalogue loaded: the search starts over
    // in the new catalogue, and Enter, meant for the old one, goes nowhere.
    void aNewCatalogueDropsWhereEnterWasToGo() {
        auto w = loaded(generated(3000));
        TForm1 &form = *w->form;
        FindBar *bar = form.findBar();
        bar->setSliceTime(std::chrono::milliseconds(0));
        bar = find(form, u"needle"_qs);
        QTest::keyClick(bar->textField(), Qt::Key_Return);
        QVERIFY(bar->isSearching());
        w->prompter.openChoices << m_dir.filePath(QStringLiteral("find.deu"));
        form.Load1()->trigger();
        QCOMPARE(form.workflow().listSelection(), -1);
        QVERIFY(bar->isSearching());
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isSearching(), 20000);
        QCOMPARE(form.workflow().listSelection(), -1);
        QCOMPARE(bar->position()->text(), u"663 matches"_qs);
        QVERIFY(w->errors.isEmpty());
    }

    // F3 with the bar closed after the catalogue changed: the search runs in slices and F3 goes
    // where a search in one go leads; Shift+F3 then goes back without searching.
    void repeatingWithTheBarClosedWaitsForTheSearch() {
        auto w = loaded(generated(3000));
        TForm1 &form = *w->form;
        FindBar *bar = find(form, u"needle"_qs);
        QTest::keyClick(bar->textField(), Qt::Key_Escape);
        bar->setSliceTime(std::chrono::milliseconds(0));
        w->prompter.openChoices << m_dir.filePath(QStringLiteral("find.deu"));
        form.Load1()->trigger();
        clickListRow(form, 2997);
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus, Qt::Key_F3);
        QVERIFY(bar->isSearching());
        QCOMPARE(form.workflow().listSelection(), 2997);
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isSearching(), 20000);
        // After the last match, the first.
        QCOMPARE(form.workflow().listSelection(), 0);
        QVERIFY(!bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), focus);
        const ItemFinder::Statistics searched = bar->finder().statistics();
        QTest::keyClick(focus, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(form.workflow().listSelection(), 2996);
        QCOMPARE(bar->finder().statistics().searchesStarted, searched.searchesStarted);
        QVERIFY(w->errors.isEmpty());
    }
};

QTEST_MAIN(TestFindBar)
#include "tst_findbar.moc"
