#ifndef OLMTOOL_SIM_SIMPRELOAD_H
#define OLMTOOL_SIM_SIMPRELOAD_H

// The module of a preloaded process, kept in the folder named by OLMSIM_DIR.

namespace sim {

// Attaches the kept module on the first call; later calls do nothing.
void AttachKeptModule();
// Stores the attached module when it changed since it was last stored.
void StoreKeptModule();

}  // namespace sim

#endif
