#pragma once

#include "prompter.h"

#include <QList>
#include <QStringList>
#include <QTest>

#include <functional>
#include <optional>

// Answers questions and file choices from a script and records what was asked. A question or a
// choice the script has no answer for fails the running test function, which goes on with the
// box closed or the choice cancelled; the rest of the test functions still run.
class ScriptedPrompter : public Prompter {
public:
    QList<Answer> answers;
    QList<std::optional<QString>> openChoices;
    QList<std::optional<QString>> saveChoices;
    QList<std::optional<QString>> pngChoices;

    QStringList questions;
    // The questions of those asked whose default answer is No (askDefaultNo()).
    QStringList defaultNoQuestions;
    QStringList openStarts;
    QStringList saveStarts;
    int pngAsked = 0;
    // What was asked that the script had no answer for, in order.
    QStringList unexpected;

    // When set, questions are answered by it (real boxes, say) instead of the script; defaultNo
    // tells askDefaultNo() from ask().
    std::function<Answer(const QString &question, bool defaultNo)> boxes;

    Answer ask(const QString &question) override {
        questions.append(question);
        if (boxes)
            return boxes(question, false);
        return next(answers, Answer::Closed, QStringLiteral("question \"%1\"").arg(question));
    }
    Answer askDefaultNo(const QString &question) override {
        defaultNoQuestions.append(question);
        questions.append(question);
        if (boxes)
            return boxes(question, true);
        return next(answers, Answer::Closed, QStringLiteral("question \"%1\"").arg(question));
    }
    std::optional<QString> chooseOpenFile(const QString &startName) override {
        openStarts.append(startName);
        return next(openChoices, std::optional<QString>(),
                    QStringLiteral("open-file choice starting at \"%1\"").arg(startName));
    }
    std::optional<QString> chooseSaveFile(const QString &startName) override {
        saveStarts.append(startName);
        return next(saveChoices, std::optional<QString>(),
                    QStringLiteral("save-file choice starting at \"%1\"").arg(startName));
    }
    std::optional<QString> choosePng() override {
        ++pngAsked;
        return next(pngChoices, std::optional<QString>(), QStringLiteral("PNG choice"));
    }

    // Whether every scripted answer and choice has been used.
    bool scriptUsedUp() const {
        return answers.isEmpty() && openChoices.isEmpty() && saveChoices.isEmpty() &&
               pngChoices.isEmpty();
    }

private:
    template <typename T> T next(QList<T> &script, const T &unanswered, const QString &what) {
        if (!script.isEmpty())
            return script.takeFirst();
        unexpected.append(what);
        const QByteArray message = "Unexpected " + what.toUtf8() + ", the script has no answer";
        QTest::qFail(message.constData(), __FILE__, __LINE__);
        return unanswered;
    }
};
