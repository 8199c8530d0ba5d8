#pragma once

#include <QByteArray>
#include <QString>

// What ends a command: the file it concerns, as given on the command line (or "standard input",
// "standard output"), and the text a person reads, with the system's error number where one was
// given. Printed as "vandrel-cli: PATH: TEXT".
struct CliFailure {
    QByteArray path;
    QString text;
    int systemError = 0;
    // Another name for path that text may use (a link that stood in for a name that text cannot
    // carry); printed as path.
    QByteArray alias = {};
};
