#pragma once

#include "prompter.h"

#include <QList>
#include <QStringList>

#include <stdexcept>

// Answers questions and file choices from a script and records what was asked. A question or a
// choice the script has no answer for throws, which fails the test.
class ScriptedPrompter : public Prompter {
public:
    QList<Answer> answers;
    QList<std::optional<QString>> openChoices;
    QList<std::optional<QString>> saveChoices;
    QList<std::optional<QString>> pngChoices;

    QStringList questions;
    QStringList openStarts;
    QStringList saveStarts;
    int pngAsked = 0;

    Answer ask(const QString &question) override {
        questions.append(question);
        return next(answers, "question");
    }
    std::optional<QString> chooseOpenFile(const QString &startName) override {
        openStarts.append(startName);
        return next(openChoices, "open-file choice");
    }
    std::optional<QString> chooseSaveFile(const QString &startName) override {
        saveStarts.append(startName);
        return next(saveChoices, "save-file choice");
    }
    std::optional<QString> choosePng() override {
        ++pngAsked;
        return next(pngChoices, "PNG choice");
    }

private:
    template <typename T> static T next(QList<T> &script, const char *what) {
        if (script.isEmpty())
            throw std::logic_error(std::string("unexpected ") + what);
        return script.takeFirst();
    }
};
