#ifndef OLMTOOL_TESTS_E2E_FAULTRUNS_H
#define OLMTOOL_TESTS_E2E_FAULTRUNS_H

// Modules with faults, and the reports a module received told as runs:
// consecutive reports of one command whose addresses follow on from each other
// ("get 1000 x1060").

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "SimModule.h"

namespace faultruns {

inline sim::SimModule WithFaults(sim::SimModule module, std::vector<sim::Fault> faults)
{
    module.config.faults = faults;
    return module;
}

inline std::string CommandName(uint8_t command)
{
    switch (command) {
    case 2: return "query";
    case 4: return "erase";
    case 5: return "program";
    case 6: return "complete";
    case 7: return "get";
    case 12: return "extended";
    default: return "command " + std::to_string(command);
    }
}

inline uint32_t AddressOf(const sim::Report& report)
{
    return static_cast<uint32_t>(report[2]) | static_cast<uint32_t>(report[3]) << 8 |
           static_cast<uint32_t>(report[4]) << 16 | static_cast<uint32_t>(report[5]) << 24;
}

// Program and read-data reports carry an address and a size; a run of them
// goes on while each starts where the one before ended (one byte per address).
inline std::vector<std::string> Runs(const std::vector<sim::Report>& log)
{
    std::vector<std::string> runs;
    size_t i = 0;
    while (i < log.size()) {
        const uint8_t command = log[i][1];
        const bool data = command == 5 || command == 7;
        size_t end = i + 1;
        while (data && end < log.size() && log[end][1] == command &&
               AddressOf(log[end]) == AddressOf(log[end - 1]) + log[end - 1][6])
            ++end;
        std::ostringstream run;
        run << CommandName(command);
        if (data)
            run << " " << std::hex << AddressOf(log[i]) << std::dec << " x" << (end - i);
        else if (command == 6 && AddressOf(log[i]) != 0)
            run << " " << std::hex << AddressOf(log[i]);
        runs.push_back(run.str());
        i = end;
    }
    return runs;
}

}  // namespace faultruns

#endif
