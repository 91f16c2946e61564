#ifndef OLMTOOL_SIM_SIMPRELOAD_H
#define OLMTOOL_SIM_SIMPRELOAD_H

// The module of a preloaded process, kept in the folder named by OLMSIM_DIR.
// As a module on a USB port, it is seen on the bus before it is opened, and read
// only once opened: so that a run held up between the two works on the module
// as it is when the run opens it, under the run's lock on its node, not on a
// copy from before another run's change.

#include <string>

namespace sim {

// At hid_enumerate: attaches the kept module as its folder's module.conf
// describes it (present or not), reading nothing else of the folder and writing
// nothing to it; without OLMSIM_DIR, the default module in memory, once. A module
// that is open is left as it is.
void LookForKeptModule();
// At hid_open_path, with the host's lock on the node held: loads the kept module
// whole from its folder, first storing the default module there when the folder
// holds none, and from then on writes each report through to the folder. False
// when the folder cannot hold the module. A module that is open is left as it is.
bool OpenKeptModule();
// The folder the attached module lives in; empty when it is kept in memory only.
const std::string& KeptFolder();

}  // namespace sim

#endif
