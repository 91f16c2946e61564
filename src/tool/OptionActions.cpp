#include "DeviceOps.h"

void RunOptionActions(const InputParser&) {}
