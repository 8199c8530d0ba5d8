#pragma once

#include "prompter.h"

#include <QString>

#include <optional>

// The prompter of the benchmarks: answers every question with answer, offers file wherever a
// catalogue is asked for (nothing while file is empty), and never a picture.
class FixedChoice : public Prompter {
public:
    QString file;
    Answer answer = Answer::Yes;

    Answer ask(const QString &) override { return answer; }
    std::optional<QString> chooseOpenFile(const QString &) override { return offered(); }
    std::optional<QString> chooseSaveFile(const QString &) override { return offered(); }
    std::optional<QString> choosePng() override { return std::nullopt; }

private:
    std::optional<QString> offered() const {
        return file.isEmpty() ? std::nullopt : std::optional<QString>(file);
    }
};
