#pragma once

#include "bulkchange.h"

#include <QByteArray>
#include <QRegularExpression>

#include <optional>

namespace Cli {

struct Arguments;

// What `vandrel-cli set` was asked to do.
struct SetRequest {
    bool help = false;
    std::optional<BulkChange> change;
    // With a pattern, only the items it matches in where.
    std::optional<QRegularExpression> match;
    BulkChange::Where where = BulkChange::Where::All;
    QByteArray in;
    QByteArray out;
    bool partial = false;
    bool inPlace = false;
    bool ignoreBackup = false;
};

// Parses set's command line: args.files holds the words after "set" as given; the options that
// stood before the command (--ignore-backup) are in args. KEY, VALUE and REGEX are UTF-8 text;
// keys and values are mapped to the code page, and a character it cannot hold is refused. On a
// wrong command line prints why and returns nothing.
std::optional<SetRequest> parseSet(const Arguments &args);

// vandrel-cli set [--match REGEX] [--in names|keys|values|all]
//                 (--key K --value V | --rename OLD NEW | --remove K) IN OUT:
// reads IN, changes the items as BulkChange does (all of them, or those that REGEX matches,
// ignoring case, as the find bar matches), writes OUT as rewrite does and reports "N items, M lines
// changed" on stderr. The status is rewrite's. Throws CliFailure when a file fails.
int set(const SetRequest &request);

} // namespace Cli
