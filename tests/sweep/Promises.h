#ifndef OLMTOOL_TESTS_SWEEP_PROMISES_H
#define OLMTOOL_TESTS_SWEEP_PROMISES_H

// What every run of the tool promises, whatever fails during it. Each check
// gives the broken promise in words, or an empty string.

#include <algorithm>
#include <set>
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
const char ProgrammingFailedLine[] = "Module Programming failed.";

// A line by which the tool says that something did not work, as the tool
// prints it. A line that goes on with an address, a value or a file name
// matches by the text before it. Some are printed only while "-p" erases,
// programs or verifies.
struct FailureText {
    const char* text;
    bool prefix;
    bool whileProgramming;
};

const FailureText FailureTexts[] = {
    // The link.
    {"Unable to open device.", false, false},
    {"Write Failed.", false, false},
    {"Read Failed.", false, false},
    {"Received incorrect command.", false, false},
    {"Device not connected.", false, false},
    {"Erasing Device Failed.", false, true},
    {"Sending reset command failed.", false, false},
    {"Unseccessfully send unlock command.", false, false},
    {"Bad parameters specified when calling program() funciton.", false, true},
    {"Error, bad parameters provided to call of GetData().", false, false},
    {"Error during program sending packet with address:  ", true, true},
    {"Error during verify sending packet with address:  ", true, false},
    {"Error reading packet with address:  ", true, false},
    // Finding the module, the query and the read-back.
    {"Device Not Detected.  Verify device is attached and in firmware update mode.", false, false},
    {"Query not sent, device not connected.", false, false},
    {"Unable to communicate the device.", false, false},
    {"Operation timed out.", false, false},
    {"Error reading device.", false, false},
    // The firmware load.
    {"Segment change error in hex file.", false, false},
    {"Error:  Could not open file:  ", true, false},
    {"No address within range in file:  ", true, false},
    {"Verify the correct firware image was specified and designed for your device.", false, false},
    {"Error in hex file.", false, false},
    {"Please make sure the firware image supplied was designed for the device to be programmed.", false, false},
    {"Memory allocation failed.", false, false},
    {"Please close other applications to free up system RAM and try again.", false, false},
    {"Failed to import:  ", true, false},
    {"Attempt to load TX Code to RX Module or vice-versa.", false, false},
    {"Errasing all New Program Data from Hex File and restoring Module data.", false, false},
    // The option actions.
    {" -f option specified with no filename.", false, false},
    {"Write EEPROM Failed.", false, false},
    {"Module Programming failed.", false, true},
    // Erase, program and verify: the mismatch report and the closing report.
    {"Erase Failed.", false, true},
    {"Programming failed.", false, true},
    {"Device:  ", true, true},
    {"Failed verify at address:  ", true, true},
    {"Verify failed at address:  ", true, true},
    {"Expected result:  ", true, true},
    {"Actual result:  ", true, true},
    {"Operation aborted due to error encountered during verify operation.", false, true},
    {"Please try the erase/program/verify sequence again.", false, true},
    {"If repeated failures are encountered, this may indicate the flash", false, true},
    {"memory has worn out, that the device has been damaged, or that", false, true},
    {"there is some other unidentified problem.", false, true},
};

inline const FailureText* FailureTextOf(const std::string& line)
{
    for (const FailureText& failure : FailureTexts) {
        const std::string text = failure.text;
        if (failure.prefix ? line.size() > text.size() && line.compare(0, text.size(), text) == 0 : line == text)
            return &failure;
    }
    return nullptr;
}

inline bool IsFailureLine(const std::string& line)
{
    return FailureTextOf(line) != nullptr;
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

inline bool HasArgument(const std::vector<std::string>& args, const std::string& option)
{
    return std::find(args.begin(), args.end(), option) != args.end();
}

using testsupport::FirstDifference;

// The run ends, with status 0 and nothing on standard error.
inline std::string BrokenRunPromise(const RunReport& run)
{
    if (!run.ended)
        return "the run did not end";
    if (run.status != 0)
        return "exit status " + std::to_string(run.status);
    if (!run.err.empty())
        return "wrote to standard error: " + run.err;
    return std::string();
}

// `written`: every report the module received, in order.
inline std::string BrokenCommandPromise(const std::vector<std::string>& args, const std::vector<sim::Report>& written)
{
    for (const sim::Report& report : written) {
        const uint8_t command = report[1];
        if (command == 3 || command == 8 || command == 9)
            return "sent a lock, reset or application-boot command";
        if (!HasArgument(args, "-p") &&
            (command == sim::CmdErase || command == sim::CmdProgram || command == sim::CmdProgramComplete))
            return "changed the module without -p";
    }
    return std::string();
}

// A failure of erase, programming or verify is never followed by the success line.
inline std::string BrokenReportPromise(const std::string& out)
{
    if (!HasLine(out, SuccessLine))
        return std::string();
    for (const std::string& line : testsupport::Lines(out)) {
        const FailureText* failure = FailureTextOf(line);
        if (failure != nullptr && failure->whileProgramming)
            return "reported success after \"" + line + "\"";
    }
    return std::string();
}

// The module holds its own identity bytes or the intended ones, no byte of a
// refused file, and where it differs from its image the run said so.
// `cleanFailures`: the failure lines of the road's run without a fault (a
// refused file says so in every run).
inline std::string BrokenMemoryPromise(const Road& road, const std::string& out, const sim::SimModule& after,
                                       const std::set<std::string>& cleanFailures)
{
    const size_t eeprom = RegionOf(road.module, TypeEeprom);
    for (size_t k = 0; k < road.module.memory[eeprom].size(); ++k) {
        const uint8_t held = after.memory[eeprom][k];
        if (IsIdentityOffset(k) && held != road.module.memory[eeprom][k] && held != road.intended[eeprom][k])
            return "identity byte " + std::to_string(k) + " of the EEPROM record changed";
    }

    for (const ForbiddenByte& byte : road.forbidden)
        if (after.memory[byte.region][byte.offset] == byte.value)
            return "a byte of a refused or partly imported file was programmed (region " + std::to_string(byte.region) +
                   " byte " + std::to_string(byte.offset) + ")";

    const std::string difference = FirstDifference(after, road.intended);
    if (difference.empty())
        return std::string();
    const std::set<std::string> failures = FailureLines(out);
    const bool saidSo = std::any_of(failures.begin(), failures.end(),
                                    [&](const std::string& line) { return cleanFailures.count(line) == 0; });
    if (!saidSo)
        return "printed no failure line beyond those of the run without a fault, yet the module differs from its "
               "image: " +
               difference;
    if (HasArgument(road.args, "-p") && !HasLine(out, ProgrammingFailedLine))
        return std::string("did not print \"") + ProgrammingFailedLine +
               "\", yet the module differs from its image: " + difference;
    if (HasLine(out, SuccessLine))
        return "reported success, yet the module differs from its image: " + difference;
    return std::string();
}

inline std::string BrokenPromise(const Road& road, const RunReport& run, const sim::SimModule& after,
                                 const std::set<std::string>& cleanFailures)
{
    for (const std::string& broken :
         {BrokenRunPromise(run), BrokenCommandPromise(road.args, after.reportLog), BrokenReportPromise(run.out)})
        if (!broken.empty())
            return broken;
    return BrokenMemoryPromise(road, run.out, after, cleanFailures);
}

}  // namespace sweep

#endif
