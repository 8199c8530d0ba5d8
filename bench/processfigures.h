#pragma once

// What the benchmark programs measure of their own process.

#include <QByteArray>
#include <QFile>
#include <QList>

#include <ctime>
#include <unistd.h>

// CPU time of the whole process, every thread, in milliseconds.
inline double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The resident memory of this process now, in MB.
inline double residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() < 2 ? 0
                             : double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}
