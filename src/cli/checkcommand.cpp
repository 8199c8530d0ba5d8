#include "commands.h"

namespace Cli {

// Validation and the type list arrive with the rules layer.
int check(const QStringList &)
{
    printError(QStringLiteral("check is not available yet"));
    return ExitFailure;
}

int types(const QStringList &)
{
    printError(QStringLiteral("types is not available yet"));
    return ExitFailure;
}

} // namespace Cli
