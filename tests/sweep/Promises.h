#ifndef OLMTOOL_TESTS_SWEEP_PROMISES_H
#define OLMTOOL_TESTS_SWEEP_PROMISES_H

// What every run of the tool promises, whatever fails during it. Each check
// gives the broken promise in words, or an empty string.

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Roads.h"
#include "SimModule.h"
#include "ToolRun.h"

namespace sweep {

// What a run tells about its own end.
struct RunReport {
    std::string out;
    std::string err;
    int status = -1;
    bool ended = true;
};

const char SuccessLine[] = "Module Erase, Program, Verify Completed Successfully.";

// A line by which the tool says that something did not work.
inline bool IsFailureLine(const std::string& line)
{
    static const char* const signs[] = {"Failed",      "failed",    "Error",       "Unable",   "not connected",
                                        "timed out",   "incorrect", "Not Detected", "Not Available",
                                        "not available", "Attempt to load", "Errasing", "Device:  ", "aborted"};
    for (const char* sign : signs)
        if (line.find(sign) != std::string::npos)
            return true;
    return false;
}

inline std::set<std::string> FailureLines(const std::string& out)
{
    std::set<std::string> lines;
    for (const std::string& line : testsupport::Lines(out))
        if (IsFailureLine(line))
            lines.insert(line);
    return lines;
}

inline bool HasLine(const std::string& out, const std::string& wanted)
{
    for (const std::string& line : testsupport::Lines(out))
        if (line == wanted)
            return true;
    return false;
}

// Where the module first differs from `wanted`, in words; empty when it does not.
inline std::string FirstDifference(const sim::SimModule& module, const Memory& wanted)
{
    for (size_t region = 0; region < wanted.size(); ++region)
        for (size_t k = 0; k < wanted[region].size(); ++k)
            if (module.memory[region][k] != wanted[region][k]) {
                std::ostringstream where;
                where << "region " << region << " byte " << k << " holds " << int(module.memory[region][k])
                      << ", meant " << int(wanted[region][k]);
                return where.str();
            }
    return std::string();
}

inline bool Programs(const Road& road)
{
    for (const std::string& arg : road.args)
        if (arg == "-p")
            return true;
    return false;
}

// `cleanFailures`: the failure lines of the road's run without a fault (a
// refused file says so in every run).
inline std::string BrokenPromise(const Road& road, const RunReport& run, const sim::SimModule& after,
                                 const std::set<std::string>& cleanFailures)
{
    if (!run.ended)
        return "the run did not end";
    if (run.status != 0)
        return "exit status " + std::to_string(run.status);
    if (!run.err.empty())
        return "wrote to standard error: " + run.err;

    for (const sim::Report& report : after.reportLog) {
        const uint8_t command = report[1];
        if (command == 3 || command == 8 || command == 9)
            return "sent a lock, reset or application-boot command";
        if (!Programs(road) && (command == 4 || command == 5 || command == 6))
            return "changed the module without -p";
    }

    const size_t eeprom = RegionOf(road.module, TypeEeprom);
    for (size_t k = 0; k < road.module.memory[eeprom].size(); ++k) {
        const uint8_t held = after.memory[eeprom][k];
        if (IsIdentityOffset(k) && held != road.module.memory[eeprom][k] && held != road.intended[eeprom][k])
            return "identity byte " + std::to_string(k) + " of the EEPROM record changed";
    }

    for (const ForbiddenByte& byte : road.forbidden)
        if (after.memory[byte.region][byte.offset] == byte.value)
            return "a byte of a refused or partly imported file was programmed (region " +
                   std::to_string(byte.region) + " byte " + std::to_string(byte.offset) + ")";

    const std::string difference = FirstDifference(after, road.intended);
    if (difference.empty())
        return std::string();
    const std::set<std::string> failures = FailureLines(run.out);
    bool saidSo = false;
    for (const std::string& line : failures)
        saidSo = saidSo || cleanFailures.count(line) == 0;
    if (!saidSo)
        return "printed no failure line, yet the module differs from its image: " + difference;
    if (HasLine(run.out, SuccessLine))
        return "reported success, yet the module differs from its image: " + difference;
    return std::string();
}

}  // namespace sweep

#endif
