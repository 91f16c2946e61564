#ifndef OLMTOOL_BENCH_BENCHSUPPORT_H
#define OLMTOOL_BENCH_BENCHSUPPORT_H

// What the benchmarks share: timing, child processes with their resource use,
// test data, and the one form in which every figure is printed.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ChildRun {
    int status = -1;  // exit status; -1 when the program did not exit normally
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user + system time of the program
    long maxRssKiB = 0;     // peak resident memory of the program
    std::string out;        // its standard output and standard error
};

// Runs args[0] (looked up in PATH) with the other `args`, in the environment
// extended by `extraEnv` ("NAME=value"), and measures it alone (by olmusage).
ChildRun RunChild(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});

double SecondsNow();

// The same bytes for the same seed, on every machine.
std::vector<uint8_t> RandomBytes(size_t count, uint64_t seed);

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// A new empty folder below TMPDIR (or /tmp), removed by RemoveFolder.
std::string MakeWorkFolder();
void RemoveFolder(const std::string& path);

// One figure: its value, what it is beside, the goal, and whether the goal is met.
// Gives `met`, so that callers can count the goals missed.
bool PrintFigure(const std::string& name, const std::string& value, const std::string& goal, bool met);

// A number with `decimals` places.
std::string Fixed(double value, int decimals);

}  // namespace bench

#endif
