/*
 * Holds at most one preset answer for the open-file choice and one for the PNG choice; the next
 * matching call hands the answer out and clears it. Every other call, and any call with nothing
 * preset, goes to m_target. Without a target, ask gives Closed and a choice gives none.
 */
#include "forwardingprompter.h"

#include <utility>

void ForwardingPrompter::forgetAnswers() {
    m_nextOpen.reset();
    m_nextPng.reset();
}

Prompter::Answer ForwardingPrompter::ask(const QString &question) {
    return m_target ? m_target->ask(question) : Answer::Closed;
}

std::optional<QString> ForwardingPrompter::chooseOpenFile(const QString &startName) {
    if (m_nextOpen)
        return std::exchange(m_nextOpen, std::nullopt);
    return m_target ? m_target->chooseOpenFile(startName) : std::nullopt;
}

std::optional<QString> ForwardingPrompter::chooseSaveFile(const QString &startName) {
    return m_target ? m_target->chooseSaveFile(startName) : std::nullopt;
}

std::optional<QString> ForwardingPrompter::choosePng() {
    if (m_nextPng)
        return std::exchange(m_nextPng, std::nullopt);
    return m_target ? m_target->choosePng() : std::nullopt;
}
