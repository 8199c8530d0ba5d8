#pragma once

#include "fixedclock.h"
#include "scriptedprompter.h"
#include "unit1.h"

#include <QDateTime>
#include <QStringList>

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
};
