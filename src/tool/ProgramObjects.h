#ifndef OLMTOOL_TOOL_PROGRAMOBJECTS_H
#define OLMTOOL_TOOL_PROGRAMOBJECTS_H

#include "Comm.h"
#include "Device.h"
#include "DeviceData.h"
#include "EepromData.h"
#include "UserIdData.h"

// The program-wide objects of one run. The pointers are set once by the run
// frame and live until the process ends.
extern Comm* comm;
// The run has no "-f": it is EEPROM-only, and program memory is neither read,
// erased nor programmed. RunTool sets it true, for arguments without "-f",
// before the objects are made; nothing sets it false again.
extern bool NoFlash;
extern DeviceData* deviceData;
extern DeviceData* hexData;
extern Device* device;
extern Comm::BootInfo bootInfo;
extern Comm::ExtendedQueryInfo extendedBootInfo;
// "-p" failed or refused in this run: set by WriteDevice (a refusal, a record
// left out, a failed program command), EraseDevice and VerifyDevice, and
// cleared by CreateProgramObjects alone. RunOptionActions then prints "Module
// Programming failed.".
extern bool failureDetected;
// The module's EEPROM range was read back in this run: only then may "-p"
// program the record. The record it programs is that read-back record with the
// file's bytes, the "-WE" edits (but for the feature bytes) and the switches over it.
extern bool eepromReadFromModule;
// hexData still holds bytes of a refused or partly imported file that no
// read-back replaced: "-p" must not program such an image.
extern bool imageHoldsRejectedFile;
// A region that the erase wipes (program memory, user ID) did not come back
// from the module, or the map left it out or cut it short: "-p" must not
// erase, or the bytes it could not read are lost.
extern bool erasedRangeUnread;
// Ranges whose read-back failed in ReadDevice, counted over the run: a caller
// compares the count before and after a read to learn whether every range came back.
extern unsigned rangeReadFailures;
extern EepromData LocalEeprom;
extern UserIdData LocalUserId;

// Makes the two images, empty, and over deviceData a geometry of an unknown
// family, without freeing any made before. Marks the record and the user ID
// not valid and clears the run's findings (failureDetected, eepromReadFromModule,
// imageHoldsRejectedFile, erasedRangeUnread, rangeReadFailures); the bytes and
// decoded values of the record and the user ID, bootInfo, extendedBootInfo,
// NoFlash and comm keep what they hold.
void CreateProgramObjects();

#endif
