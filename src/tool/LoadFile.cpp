#include "DeviceOps.h"

void LoadFile(std::string) {}
