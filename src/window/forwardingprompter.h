#pragma once

#include "prompter.h"

#include <QString>

#include <optional>

// Passes every question and file choice on to another Prompter, except that the next open-file
// or PNG choice can be answered beforehand: a file named on the command line or dropped on the
// window then goes through the same command as one chosen in the dialog. The target must be set
// before the first question and outlive this prompter.
class ForwardingPrompter : public Prompter {
public:
    void setTarget(Prompter *target) { m_target = target; }

    // The next chooseOpenFile() / choosePng() gives path without asking; once.
    void answerNextOpen(const QString &path) { m_nextOpen = path; }
    void answerNextPng(const QString &path) { m_nextPng = path; }
    // Drops an answer given beforehand that no command took.
    void forgetAnswers();

    Answer ask(const QString &question) override;
    std::optional<QString> chooseOpenFile(const QString &startName) override;
    std::optional<QString> chooseSaveFile(const QString &startName) override;
    std::optional<QString> choosePng() override;

private:
    Prompter *m_target = nullptr;
    std::optional<QString> m_nextOpen;
    std::optional<QString> m_nextPng;
};
