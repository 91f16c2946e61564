#ifndef OLMTOOL_TESTS_SUPPORT_QUERYFAULTS_H
#define OLMTOOL_TESTS_SUPPORT_QUERYFAULTS_H

// The faults of the run's one query that leave nothing mapped and nothing read,
// with what each prints and which reports reach the module. The in-process and
// the end-to-end tests both take them from here, so that the two agree.

#include <ostream>
#include <string>
#include <vector>

#include "SimModule.h"

namespace testsupport {

struct QueryFault {
    const char* name;
    bool openFails;
    std::vector<sim::Fault> faults;
    std::vector<std::string> printed;
    std::vector<std::string> sent;  // command names of the reports the module received

    sim::SimModule On(sim::SimModule module) const
    {
        module.config.openFails = openFails;
        module.config.faults = faults;
        return module;
    }
};

inline void PrintTo(const QueryFault& fault, std::ostream* out)
{
    *out << fault.name;
}

inline const std::vector<QueryFault>& QueryFaults()
{
    static const std::vector<QueryFault> faults = {
        {"OpenFailed", true, {}, {"Unable to open device.", "Query not sent, device not connected."}, {}},
        {"WriteFailed",
         false,
         {{sim::FaultKind::WriteError, 0, 0}},
         {"Write Failed.", "Unable to communicate the device."},
         {}},
        {"ReadFailed",
         false,
         {{sim::FaultKind::ReadError, 0, 0}},
         {"Read Failed.", "Received incorrect command.", "Unable to communicate the device."},
         {"query"}},
        {"WrongEcho",
         false,
         {{sim::FaultKind::WrongEcho, 0, 5}},
         {"Received incorrect command.", "Unable to communicate the device."},
         {"query"}},
    };
    return faults;
}

}  // namespace testsupport

#endif
