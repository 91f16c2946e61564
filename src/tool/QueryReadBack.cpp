#include "DeviceOps.h"
#include "ProgramObjects.h"

void CreateProgramObjects()
{
    deviceData = new DeviceData();
    hexData = new DeviceData();
    device = new Device(deviceData);
    LocalEeprom.eeValid = false;
    LocalUserId.userIdValid = false;
}

void GetQuery(bool) {}
void ReadDevice(bool) {}
