#include "DeviceData.h"

DeviceData::DeviceData() = default;
DeviceData::~DeviceData() = default;
