// olmusage FILE PROGRAM [ARGS...]: runs PROGRAM and writes what it used to FILE as
// "<wall seconds> <CPU seconds> <peak resident KiB>". A small process of its own,
// because Linux starts a child's peak resident memory at that of the process it
// was forked from: forked from the benchmark it would report the benchmark's.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return 2;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    FILE* file = std::fopen(argv[1], "w");
    if (file == nullptr)
        return 2;
    std::fprintf(file, "%.6f %.6f %ld\n", wall, cpu, usage.ru_maxrss);
    std::fclose(file);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
