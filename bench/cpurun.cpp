// cpurun RESULT COMMAND [ARGS...]: runs COMMAND (standard streams inherited) and writes to the file
// RESULT one line "CPU_MS PEAK_KB STATUS": the CPU time (user + system) of the whole process in
// milliseconds to the microsecond, its peak resident memory, and its exit status (128 + the
// signal's number when a signal ended it). For bench/compare.sh: /usr/bin/time counts only to
// 10 ms.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char *argv[]) {
    if (argc < 3) {
        std::fputs("usage: cpurun RESULT COMMAND [ARGS...]\n", stderr);
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("cpurun: fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "cpurun: %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("cpurun: wait4");
            return 2;
        }
    }
    const double ms = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    FILE *out = std::fopen(argv[1], "w");
    if (!out || std::fprintf(out, "%.3f %ld %d\n", ms, usage.ru_maxrss, code) < 0 ||
        std::fclose(out) != 0) {
        std::perror("cpurun: result");
        return 2;
    }
    return 0;
}
