#pragma once

#include <QString>

#include <optional>

// What a command asks of the person at the keyboard: questions and file choices. The window
// answers through real dialogs, tests through scripted answers.
class Prompter {
public:
    // Closed: the box was closed without either answer; each question says how that counts.
    enum class Answer { Yes, No, Closed };

    virtual ~Prompter() = default;

    // A Yes/No question; Enter answers Yes.
    virtual Answer ask(const QString &question) = 0;
    // A question the editor asks before it risks what the user has (replacing a catalogue or a
    // file): Enter answers No, the harmless answer. Ask() by default.
    virtual Answer askDefaultNo(const QString &question) { return ask(question); }
    // The catalogue file to load, offered starting at startName; nothing when cancelled.
    virtual std::optional<QString> chooseOpenFile(const QString &startName) = 0;
    // The file to save the catalogue to, offered starting at startName; nothing when cancelled.
    virtual std::optional<QString> chooseSaveFile(const QString &startName) = 0;
    // The PNG file to import as an icon; nothing when cancelled.
    virtual std::optional<QString> choosePng() = 0;
};
