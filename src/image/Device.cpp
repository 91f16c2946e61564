#include "Device.h"

Device::Device(DeviceData* map) : memoryMap(map) { setUnknown(); }
void Device::setUnknown() {}
