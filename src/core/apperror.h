#pragma once

#include <QString>

#include <exception>

// The one error type of the program: it carries the text a person sees ("File not found",
// "I/O error 28", ...) and, where the system gave one, its error number. Core and rules throw it
// to their caller; the window's guard shows it.
class AppError : public std::exception {
public:
    explicit AppError(QString text, int systemError = 0)
        : m_text(std::move(text))
        , m_utf8(m_text.toUtf8())
        , m_systemError(systemError) {}

    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }
    // The errno behind the text, or 0.
    int systemError() const noexcept { return m_systemError; }

private:
    QString m_text;
    QByteArray m_utf8;
    int m_systemError = 0;
};
