#pragma once

namespace Cli {

struct Arguments;

// vandrel-cli diff OLD NEW: prints how NEW differs from OLD, item by item (a summary line, then
// "+ name (item N)", "- name (item N)", "~ name (item N)" with the changed lines below), in UTF-8.
// Either of OLD and NEW may be "-", standard input. Returns 0 when they hold the same items, 1
// when they differ, 2 for a wrong command line, 3 when a read stopped early at a line without ":"
// (the comparison is still printed, of the items before that line). Throws CliFailure naming the
// file when a file cannot be read or the output cannot be written.
int diff(const Arguments &args);

} // namespace Cli
