/*
 * Helpers the benchmarks share for running a program and measuring it, making test data, handling
 * files and temporary folders, and printing figures. RunChild starts the olmusage helper with a
 * fresh usage file and the program's arguments. It collects the child's standard output and
 * standard error through one pipe, waits for it, and then reads wall time, CPU time and peak
 * memory back from that file. RandomBytes gives the same bytes for a given seed on every machine.
 * PrintFigure returns whether the goal was met, so callers can count goals.
 */
#include "BenchSupport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

// The parent's environment, copied so that extraEnv can be appended to it for the child.
extern char** environ;

namespace bench {

namespace {

// Builds a null-terminated argv or envp array whose entries point into the strings' own buffers,
// so the strings must outlive the array and must not be resized while it is in use.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(&s[0]);
    pointers.push_back(nullptr);
    return pointers;
}

// TMPDIR when it is set, /tmp otherwise.
std::string TemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    return base != nullptr ? base : "/tmp";
}

}  // namespace

ChildRun RunChild(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv)
{
    ChildRun run;
    std::string usagePath = TemporaryFolder() + "/olmbench-usage-XXXXXX";
    // mkstemp replaces the XXXXXX in place, so usagePath then holds the real name; on failure the
    // result keeps status -1 and empty output.
    const int usageFile = mkstemp(&usagePath[0]);
    if (usageFile < 0)
        return run;
    // Only the name is passed on: olmusage opens the file by that name and writes to it.
    close(usageFile);

    // olmusage takes the usage file first and then the program to run with its arguments.
    std::vector<std::string> argStrings = {OLMUSAGE_PATH, usagePath};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e)
        envStrings.emplace_back(*e);
    // The extra variables follow every inherited one.
    envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<char*> envp = Pointers(envStrings);

    int outPipe[2];
    if (pipe(outPipe) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDERR_FILENO);
    // The child closes both original pipe ends after duplicating them, so the read end sees
    // end-of-file once the child and its descendants have exited.
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, outPipe[1]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end as well, or read would never return 0.
    close(outPipe[1]);
    char chunk[4096];
    ssize_t n;
    // The pipe is drained before waitpid, so a child that writes more than the pipe can hold does
    // not block forever.
    while (spawned == 0 && (n = read(outPipe[0], chunk, sizeof chunk)) > 0)
        run.out.append(chunk, static_cast<size_t>(n));
    close(outPipe[0]);
    int status = 0;
    // Status is set only when the child exited normally and all three numbers parsed; otherwise it
    // stays -1. olmusage exits with 2 on its own failures and otherwise with the program's exit
    // status.
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        std::ifstream usage(usagePath);
        if (usage >> run.wallSeconds >> run.cpuSeconds >> run.maxRssKiB)
            run.status = WEXITSTATUS(status);
    }
    unlink(usagePath.c_str());
    return run;
}

// The steady clock's epoch is arbitrary, so only differences between two calls mean anything.
double SecondsNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<uint8_t> RandomBytes(size_t count, uint64_t seed)
{
    // splitmix64: fast, and its stream does not depend on the standard library.
    std::vector<uint8_t> bytes(count);
    uint64_t state = seed;
    // Each 64-bit output fills eight bytes, lowest byte first, and the last word is cut short:
    // with count 10, the second word fills only bytes 8 and 9.
    for (size_t i = 0; i < count; i += 8) {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        for (size_t k = 0; k < 8 && i + k < count; ++k)
            bytes[i + k] = static_cast<uint8_t>(z >> (8 * k));
    }
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    // tellg returns -1 on failure, and a missing file gives size 0, so the result is then an empty
    // vector.
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(size > 0 ? size : 0));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

std::string MakeWorkFolder()
{
    std::string pattern = TemporaryFolder() + "/olmbench-XXXXXX";
    // mkdtemp creates the folder and fills in XXXXXX; an empty string signals failure, which main
    // checks.
    if (mkdtemp(&pattern[0]) == nullptr)
        return std::string();
    return pattern;
}

void RemoveFolder(const std::string& path)
{
    // Errors are ignored, so a path that does not exist is not an error.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool PrintFigure(const std::string& name, const std::string& value, const std::string& goal, bool met)
{
    std::cout << name << std::endl;
    std::cout << "    " << value << std::endl;
    std::cout << "    goal: " << goal << "  -> " << (met ? "met" : "NOT met") << std::endl;
    return met;
}

// For example, Fixed(3.14159, 2) gives "3.14".
std::string Fixed(double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

}  // namespace bench
