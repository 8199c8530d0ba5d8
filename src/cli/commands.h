#pragma once

#include <QString>
#include <QStringList>

namespace Cli {

enum Exit { ExitOk = 0, ExitReported = 1, ExitFailure = 2 };

// Runs one command of the companion; returns its exit status. Prints to stdout and stderr.
int run(const QString &command, const QStringList &files);

int dump(const QStringList &files);
int rewrite(const QStringList &files);
int check(const QStringList &files);
int types(const QStringList &files);

// Writes "vandrel-cli: " + text and a line end to stderr.
void printError(const QString &text);
// Writes bytes to stdout unchanged.
void writeOut(QByteArrayView bytes);

} // namespace Cli
