// The cost of a click on an item in the list of the shown window, as CPU time of the whole process
// (every thread), after the window has loaded the 100,000-item catalogue with icons and its
// problems check has finished:
//
//   findclick [--find TEXT] [--regex] [--closed] [--clicks N]
//   findclick --type TEXT [--regex]
//
// Without --find the clicks come straight after the Load. With --find, Ctrl+F opens the find bar,
// TEXT is typed and Enter goes to the first match before the clicks; --closed closes the bar with
// Escape first. The clicks go back and forth between items far apart, each one scrolled to and
// clicked as a user would, with the events it causes handled. bench/findclick.sh runs the cases
// in turn, each in a process of its own. Runs on the offscreen platform unless QT_QPA_PLATFORM
// says otherwise.
//
// With --type, TEXT is typed into the find bar key by key, as fast as the keys can go, and the
// program prints the longest CPU time one key took before the window took the next one, and the
// CPU time until the search of the whole text was through.

#include "benchcatalogue.h"
#include "editingworkflow.h"
#include "findbar.h"
#include "itemlistview.h"
#include "problemsmodel.h"
#include "prompter.h"
#include "unit1.h"
#include "windowbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption findOption(QStringLiteral("find"), QStringLiteral("Text to find."),
                                        QStringLiteral("TEXT"));
    const QCommandLineOption regexOption(QStringLiteral("regex"),
                                         QStringLiteral("Find by regular expression."));
    const QCommandLineOption closedOption(QStringLiteral("closed"),
                                          QStringLiteral("Close the bar before the clicks."));
    const QCommandLineOption clicksOption(QStringLiteral("clicks"), QStringLiteral("Clicks."),
                                          QStringLiteral("N"), QStringLiteral("40"));
    const QCommandLineOption typeOption(QStringLiteral("type"),
                                        QStringLiteral("Text to type into the find bar."),
                                        QStringLiteral("TEXT"));
    parser.addOptions({findOption, regexOption, closedOption, clicksOption, typeOption});
    parser.addHelpOption();
    parser.process(app);
    const int clicks = parser.value(clicksOption).toInt();

    FixedChoice prompter;
    prompter.file = BenchCatalogue::ensureFile(
        BenchCatalogue::dataDir() + QStringLiteral("/vandrel-bench-100k-icons.txt"), 100000, true);
    TForm1::Seams seams;
    seams.prompter = &prompter;
    TForm1 form(seams);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "findclick: the window was not shown\n");
        return 2;
    }
    form.Load1()->trigger();
    settle(form);
    ItemListView *list = form.list();
    const int count = list->model()->rowCount();
    if (count < 2) {
        std::fprintf(stderr, "findclick: the catalogue did not load\n");
        return 2;
    }

    if (parser.isSet(typeOption)) {
        QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
        FindBar *bar = form.findBar();
        bar->regularExpression()->setChecked(parser.isSet(regexOption));
        double longest = 0;
        const double start = processCpuMs();
        for (const QChar c : parser.value(typeOption)) {
            const double before = processCpuMs();
            QTest::keyClick(bar->textField(), c.toLatin1());
            // The window takes the next key once the events queued so far are handled.
            QApplication::processEvents();
            longest = std::max(longest, processCpuMs() - before);
        }
        settle(form);
        std::printf("items %d  typed %lld keys  longest key %.1f ms CPU  until found %.1f ms CPU  "
                    "matches %s\n",
                    count, qint64(parser.value(typeOption).size()), longest, processCpuMs() - start,
                    qPrintable(bar->position()->text()));
        return 0;
    }

    double findMs = 0;
    if (parser.isSet(findOption)) {
        const double start = processCpuMs();
        QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
        FindBar *bar = form.findBar();
        bar->regularExpression()->setChecked(parser.isSet(regexOption));
        bar->textField()->setText(parser.value(findOption));
        QTest::keyClick(bar->textField(), Qt::Key_Return);
        settle(form);
        if (parser.isSet(closedOption))
            QTest::keyClick(bar->textField(), Qt::Key_Escape);
        settle(form);
        findMs = processCpuMs() - start;
    }

    const auto click = [list](int row) {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QApplication::processEvents();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        QApplication::processEvents();
    };
    // Warm up: the first clicks lay out and cache what later ones reuse.
    click(1);
    click(count - 2);
    const double start = processCpuMs();
    for (int i = 0; i < clicks; ++i)
        click(i % 2 == 0 ? 3 + i : count - 3 - i);
    const double perClick = clicks > 0 ? (processCpuMs() - start) / clicks : 0;
    if (form.workflow().lastItemIndex() < 0) {
        std::fprintf(stderr, "findclick: the clicks selected nothing\n");
        return 2;
    }
    std::printf("items %d  find %.1f ms  clicks %d  per click %.3f ms CPU\n", count, findMs, clicks,
                perClick);
    return 0;
}
