#ifndef OLMTOOL_SIM_SIMPRELOAD_H
#define OLMTOOL_SIM_SIMPRELOAD_H

// The module of a preloaded process, kept in the folder named by OLMSIM_DIR.

#include <string>

namespace sim {

// Attaches the kept module on the first call; later calls do nothing.
void AttachKeptModule();
// The folder the attached module lives in; empty when it is kept in memory only.
const std::string& KeptFolder();

}  // namespace sim

#endif
