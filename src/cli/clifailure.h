#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// What ends a command: the file it concerns, as given on the command line (or "standard input",
// "standard output"), and the text a person reads, with the system's error number where one was
// given. Printed as "vandrel-cli: PATH: TEXT".
struct CliFailure {
    QByteArray path;
    QString text;
    int systemError = 0;
    // path as text shows it (a name that is no UTF-8 shows with replacement characters);
    // printed as path.
    QByteArray alias = {};
    // Other names in text, each as text shows it and as the bytes to print in its place.
    QList<std::pair<QByteArray, QByteArray>> names = {};
};
