#pragma once

#include <QByteArrayView>

#include <optional>

// Standard input, output and error as this program found them when it started.
namespace StandardDescriptors {

// Fills each of descriptors 0, 1 and 2 that the caller closed with /dev/null, so that no file
// this program opens takes its number; standard output is opened read-only, so that writing to it
// fails rather than vanishing. Remembers which were closed. Call first in main().
void guard();

// Whether descriptor fd (0, 1 or 2) was closed when the program started.
bool wasClosed(int fd);

// The standard descriptor that path names: /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N, /proc/thread-self/fd/N or /proc/PID/fd/N of this process (N 0 to 2), also
// through symbolic links to one of them. Nothing for any other path.
std::optional<int> named(QByteArrayView path);

} // namespace StandardDescriptors
