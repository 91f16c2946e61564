#include "DeviceOps.h"

void WriteDevice(bool) {}
void EraseDevice() {}
void VerifyDevice(bool) {}
