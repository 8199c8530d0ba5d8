#pragma once

#include "editingworkflow.h"
#include "fixedclock.h"
#include "gridrows.h"
#include "itemlistview.h"
#include "keyvaluegrid.h"
#include "scriptedprompter.h"
#include "unit1.h"

#include <QDateTime>
#include <QStringList>
#include <QTest>

#include <memory>

// The real main window with its questions and file choices answered by a script, its errors
// collected instead of shown in a box, and the test language file unless another is given. Not
// shown yet: each test shows it as it needs.
struct ScriptedForm {
    ScriptedPrompter prompter;
    QStringList errors;
    std::unique_ptr<TForm1> form;

    static std::unique_ptr<ScriptedForm> make(const Clock &clock,
                                              const QString &languageFile = QString()) {
        auto w = std::make_unique<ScriptedForm>();
        TForm1::Seams seams;
        seams.prompter = &w->prompter;
        seams.showError = [errors = &w->errors](const QString &text) { errors->append(text); };
        seams.clock = &clock;
        seams.languageFilePath = languageFile.isEmpty()
                                     ? QStringLiteral(VANDREL_TEST_DATA "/window/types.lng")
                                     : languageFile;
        w->form = std::make_unique<TForm1>(seams);
        return w;
    }

    // The same, shown and active, as a user finds it after starting the program.
    static std::unique_ptr<ScriptedForm> makeActive(const Clock &clock,
                                                    const QString &languageFile = QString()) {
        auto w = make(clock, languageFile);
        w->form->show();
        w->form->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(w->form.get())); }();
        return w;
    }
};

// A user's click on the list's row, scrolled into view first, with modifiers held.
inline void clickListRow(TForm1 &form, int row, Qt::KeyboardModifiers modifiers = {}) {
    const QModelIndex index = form.list()->model()->index(row, 0);
    form.list()->scrollTo(index);
    QTest::mouseClick(form.list()->viewport(), Qt::LeftButton, modifiers,
                      form.list()->visualRect(index).center());
}

// A user's click on the grid's cell.
inline void clickCell(TForm1 &form, int row, int column) {
    const QRect rect = form.itemedit()->visualRect(form.workflow().rows().index(row, column));
    QTest::mouseClick(form.itemedit()->viewport(), Qt::LeftButton, {}, rect.center());
}

// The names the list shows, in its order.
inline QStringList listNames(TForm1 &form) {
    QStringList out;
    QAbstractItemModel *model = form.list()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, 0).data().toString();
    return out;
}
