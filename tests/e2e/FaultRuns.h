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

// Program and read-data reports carry an address and a size; a run of them
// goes on while each starts where the one before ended (one byte per address).
inline std::vector<std::string> Runs(const std::vector<sim::Report>& log)
{
    using sim::ReportAddress;
    using sim::ReportCommand;
    std::vector<std::string> runs;
    size_t i = 0;
    while (i < log.size()) {
        const uint8_t command = ReportCommand(log[i]);
        const bool data = command == sim::CmdProgram || command == sim::CmdGetData;
        size_t end = i + 1;
        while (data && end < log.size() && ReportCommand(log[end]) == command &&
               ReportAddress(log[end]) == ReportAddress(log[end - 1]) + sim::ReportSize(log[end - 1]))
            ++end;
        std::ostringstream run;
        run << sim::CommandName(command);
        if (data)
            run << " " << std::hex << ReportAddress(log[i]) << std::dec << " x" << (end - i);
        else if (command == sim::CmdProgramComplete && ReportAddress(log[i]) != 0)
            run << " " << std::hex << ReportAddress(log[i]);
        runs.push_back(run.str());
        i = end;
    }
    return runs;
}

}  // namespace faultruns

#endif
