/*
 * Defines the run's program-wide state with its starting values. The pointers stay null until
 * CreateProgramObjects makes the two images and the device, and it also resets the run's findings.
 */
#include "ProgramObjects.h"

Comm* comm = nullptr;
bool NoFlash = false;
DeviceData* deviceData = nullptr;
DeviceData* hexData = nullptr;
Device* device = nullptr;
Comm::BootInfo bootInfo = {};
Comm::ExtendedQueryInfo extendedBootInfo = {};
bool failureDetected = false;
bool eepromReadFromModule = false;
bool imageHoldsRejectedFile = false;
bool erasedRangeUnread = false;
unsigned rangeReadFailures = 0;
EepromData LocalEeprom;
UserIdData LocalUserId;

void CreateProgramObjects()
{
    deviceData = new DeviceData();
    hexData = new DeviceData();
    // Built over deviceData, so it has to be made after deviceData.
    device = new Device(deviceData);
    LocalEeprom.eeValid = false;
    LocalUserId.userIdValid = false;
    failureDetected = false;
    eepromReadFromModule = false;
    imageHoldsRejectedFile = false;
    erasedRangeUnread = false;
    rangeReadFailures = 0;
}
