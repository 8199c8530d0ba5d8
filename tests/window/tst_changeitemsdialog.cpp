/*
 * Tests the dialog that previews and applies one change (set, rename or remove a key) to catalogue
 * items, driving it with keystrokes. Each data row picks a scope and an operation, types a key and
 * an argument, then checks the preview text and whether OK is enabled. It then checks what Return
 * does, the resulting changes in a one-line shorthand and the action text. The fixture's four
 * items, with the matched indices 0 and 2, give the counts in every expected preview. A last check
 * confirms the list handed to the dialog keeps its first record as it was built.
 */
#include "changeitemsdialog.h"
#include "itemlist.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Four items; the find bar matches the first and the third.
ItemList fixture() {
    ItemList items;
    // Mail has URL once and ICON twice, so a rename of ICON touches two lines in one item.
    items.append("Mail", ItemRecord::fromLines({"NAZEV=Mail", "URL=x", "ICON=1", "ICON=2"}));
    items.append("Web", ItemRecord::fromLines({"NAZEV=Web", "TYP=t"}));
    // Db spells its key "url" in lower case; the expected changes keep that spelling, so key
    // matching ignores case and a set rewrites the existing line in place.
    items.append("Db", ItemRecord::fromLines({"NAZEV=Db", "url=y"}));
    items.append("Ftp", ItemRecord::fromLines({"NAZEV=Ftp", "URL=x"}));
    return items;
}
// Indices of the items the find bar matched, given to the dialog as its "matched" scope.
const QList<qsizetype> kMatched{0, 2};

// Turns each change into "index:line|line|…", so a data row can state the expected changes as one
// list in the dialog's order.
QByteArrayList shorthand(const RecordChanges &changes) {
    QByteArrayList out;
    for (const RecordChange &change : changes)
        out.append(QByteArray::number(change.index) + ':' + change.record.lines().join('|'));
    return out;
}

// Types text into widget key by key, as a keyboard would send it (also characters beyond ASCII).
void type(QWidget *widget, const QString &text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

} // namespace

// Every test builds its own dialog over a fresh fixture, so no state carries from one test to the
// next.
class TestChangeItemsDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void preview_data() {
        QTest::addColumn<bool>("all");
        // Down presses step the chooser from set (0) to rename (1) to remove (2); remove takes no
        // argument.
        QTest::addColumn<int>("downs"); // Down keys in the operation chooser
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QByteArrayList>("changes"); // empty: OK stays disabled
        QTest::addColumn<QString>("action");

        QTest::newRow("set, matched items")
            << false << 0 << QStringLiteral("URL") << QStringLiteral("z")
            << QStringLiteral("2 items and 2 lines will change")
            << QByteArrayList{"0:NAZEV=Mail|URL=z|ICON=1|ICON=2", "2:NAZEV=Db|url=z"}
            << QStringLiteral("Change items: set \"URL\"");
        // Key "url", value "x", all items: Mail and Ftp already hold URL=x, Web gains url=x and
        // Db's url=y becomes url=x, so 2 items and 2 lines change.
        QTest::newRow("set, all items: one added, two already so")
            << true << 0 << QStringLiteral("url") << QStringLiteral("x")
            << QStringLiteral("2 items and 2 lines will change")
            << QByteArrayList{"1:NAZEV=Web|TYP=t|url=x", "2:NAZEV=Db|url=x"}
            << QStringLiteral("Change items: set \"url\"");
        // Only Mail holds ICON, twice, and the lower-case key still finds it, so 1 item and 2
        // lines change.
        QTest::newRow("rename, all items")
            << true << 1 << QStringLiteral("icon") << QStringLiteral("PIC")
            << QStringLiteral("1 item and 2 lines will change")
            << QByteArrayList{"0:NAZEV=Mail|URL=x|PIC=1|PIC=2"}
            << QStringLiteral("Change items: rename \"icon\" to \"PIC\"");
        // Ftp also holds URL but is not matched, so only Mail (index 0) and Db (index 2) lose the
        // line.
        QTest::newRow("remove, matched items")
            << false << 2 << QStringLiteral("URL") << QStringLiteral("")
            << QStringLiteral("2 items and 2 lines will change")
            << QByteArrayList{"0:NAZEV=Mail|ICON=1|ICON=2", "2:NAZEV=Db"}
            << QStringLiteral("Change items: remove \"URL\"");
        // Only Web holds TYP, and Web is not matched, so nothing changes, OK stays off and no
        // action text is checked.
        QTest::newRow("nothing would change")
            << false << 2 << QStringLiteral("TYP") << QStringLiteral("")
            << QStringLiteral("0 items and 0 lines will change") << QByteArrayList{}
            << QStringLiteral("");
        // Each of the rows from here on is refused before any change is counted: the preview names
        // the reason and OK stays disabled.
        QTest::newRow("a key that would not read back")
            << true << 0 << QStringLiteral("A:B") << QStringLiteral("1")
            << QStringLiteral("The key \"A:B\" holds \":\"") << QByteArrayList{}
            << QStringLiteral("");
        QTest::newRow("a value with a blank before it")
            << true << 0 << QStringLiteral("NAZEV") << QStringLiteral(" Hidden")
            << QStringLiteral("The value of \"NAZEV\" begins with a blank") << QByteArrayList{}
            << QStringLiteral("");
        QTest::newRow("a new key with a blank after it")
            << true << 1 << QStringLiteral("URL") << QStringLiteral("LINK ")
            << QStringLiteral("The new key \"LINK \" ends with a blank") << QByteArrayList{}
            << QStringLiteral("");
        // Remove with an empty key, so the argument field stays disabled and only the key is
        // checked.
        QTest::newRow("no key") << true << 2 << QStringLiteral("") << QStringLiteral("")
                                << QStringLiteral("The key is empty") << QByteArrayList{}
                                << QStringLiteral("");
        QTest::newRow("a character the code page lacks")
            << true << 0 << QStringLiteral("URL") << QStringLiteral("\u2713")
            << QStringLiteral(
                   "The value holds \"\u2713\", which the catalogue's code page cannot hold")
            << QByteArrayList{} << QStringLiteral("");
    }

    void preview() {
        QFETCH(bool, all);
        QFETCH(int, downs);
        QFETCH(QString, key);
        QFETCH(QString, argument);
        QFETCH(QString, preview);
        QFETCH(QByteArrayList, changes);
        QFETCH(QString, action);

        const ItemList items = fixture();
        ChangeItemsDialog dialog(items, kMatched);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Change items"));
        // The matched scope is the default whenever there are matches.
        QVERIFY(dialog.matchedScope()->isChecked());
        // Space toggles the focused radio button, as the keyboard does.
        if (all)
            QTest::keyClick(dialog.allScope(), Qt::Key_Space);
        QCOMPARE(dialog.allScope()->isChecked(), all);

        dialog.operationChooser()->setFocus();
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(dialog.operationChooser(), Qt::Key_Down);
        // Down twice reaches remove, which disables the argument field; the typing below is
        // skipped then.
        QCOMPARE(dialog.argumentField()->isEnabled(), downs != 2);
        type(dialog.keyField(), key);
        if (dialog.argumentField()->isEnabled())
            type(dialog.argumentField(), argument);
        QCOMPARE(dialog.preview()->text(), preview);
        QCOMPARE(dialog.okButton()->isEnabled(), !changes.isEmpty());

        // Enter takes OK, when OK is enabled.
        QTest::keyClick(dialog.keyField(), Qt::Key_Return);
        // With OK disabled Return does not accept, so the result keeps QDialog's initial Rejected
        // value.
        QCOMPARE(dialog.result(), changes.isEmpty() ? QDialog::Rejected : QDialog::Accepted);
        QCOMPARE(shorthand(dialog.changes()), changes);
        if (!changes.isEmpty())
            QCOMPARE(dialog.actionText(), action);
        // Even after an accept, the record the dialog was given reads as the fixture built it.
        QCOMPARE(items.record(0).lines().join('|'), "NAZEV=Mail|URL=x|ICON=1|ICON=2");
    }

    // The preview follows each key typed and the scope chosen.
    void previewFollowsTyping() {
        const ItemList items = fixture();
        ChangeItemsDialog dialog(items, kMatched);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // "UR" matches no key in Mail or Db, so a set adds UR=x to both: 2 items and 2 lines.
        QTest::keyClicks(dialog.keyField(), QStringLiteral("UR"));
        QTest::keyClicks(dialog.argumentField(), QStringLiteral("x"));
        QCOMPARE(dialog.preview()->text(), QStringLiteral("2 items and 2 lines will change"));
        // Now "URL": Mail already holds URL=x and only Db's url=y changes, giving 1 item and 1
        // line.
        QTest::keyClick(dialog.keyField(), Qt::Key_L);
        QCOMPARE(dialog.preview()->text(), QStringLiteral("1 item and 1 line will change"));
        // All items: Web gains the line and Db changes, while Mail and Ftp already hold x, so 2
        // and 2.
        QTest::keyClick(dialog.allScope(), Qt::Key_Space);
        QCOMPARE(dialog.preview()->text(), QStringLiteral("2 items and 2 lines will change"));
        // The value is now empty, so all four items change: three existing lines and Web's added
        // one.
        QTest::keyClick(dialog.argumentField(), Qt::Key_Backspace);
        QCOMPARE(dialog.preview()->text(), QStringLiteral("4 items and 4 lines will change"));
    }

    // With no matches the matched scope cannot be chosen; all items is checked, and its label
    // counts the fixture's 4 items.
    void withoutMatches() {
        const ItemList items = fixture();
        ChangeItemsDialog dialog(items, {});
        QVERIFY(!dialog.matchedScope()->isEnabled());
        QVERIFY(dialog.allScope()->isChecked());
        QCOMPARE(dialog.allScope()->text(), QStringLiteral("All items (4)"));
    }
};

QTEST_MAIN(TestChangeItemsDialog)
#include "tst_changeitemsdialog.moc"
