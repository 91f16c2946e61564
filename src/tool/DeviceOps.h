#ifndef OLMTOOL_TOOL_DEVICEOPS_H
#define OLMTOOL_TOOL_DEVICEOPS_H

#include <string>

#include "InputParser.h"

// The device operations over the program-wide objects of ProgramObjects.h.
// Each returns nothing, prints its own messages on standard output and leaves
// the run to go on, whatever failed; what they found is left in those objects.

// Queries the bootloader into bootInfo, sets the geometry of `device`, builds
// the same map in deviceData and hexData (program memory only unless noFlash)
// and reads the module with ReadDevice. Prints "Query not sent, device not
// connected.", "Unable to communicate the device." (nothing mapped) or
// "Operation timed out." (mapped all the same). Sets erasedRangeUnread for a
// program-memory or user-ID region left out of the map or cut short.
void GetQuery(bool noFlash);

// Reads every mapped range into deviceData and mirrors it into its partner in
// hexData; the EEPROM range also into LocalEeprom (eeValid, serial number,
// eepromReadFromModule) and the user-ID range into LocalUserId (userIdValid,
// repacked when it already was valid). A range that fails prints "Error
// reading device.", keeps what its partner held, counts in rangeReadFailures
// and, for program memory or the user ID, sets erasedRangeUnread.
void ReadDevice(bool noFlash);

// "-p": unless ReasonToRefuseProgramming gives a reason (then nothing is sent
// and failureDetected is set), puts LocalEeprom into hexData's EEPROM range
// when the record was read from the module (else the record is left out and
// failureDetected set), erases unless noFlash, programs each range in map
// order and verifies. A failed program command prints "Programming failed."
// and skips the verify; every failure of erase, programming or verify sets
// failureDetected.
void WriteDevice(bool noFlash);

// The erase command, then a new query into bootInfo only (the map stays as
// built). Prints "Erase Failed." and sets failureDetected when the erase fails.
void EraseDevice();

// Reads every programmed range back into deviceData and compares it with
// hexData, outside the EEPROM verify windows (and family 2's phantom bytes).
// Prints the two-line mismatch report at the first difference, or after a
// failed read-back ("Error reading device.") the eight-line closing report;
// either sets failureDetected. Silent when the module matches.
void VerifyDevice(bool noFlash);

// "-f": prints the region count, imports the HEX file into hexData and, on
// success, merges the module's identity bytes into the record (LocalEeprom
// valid) and takes the file's user ID, or refuses firmware of the other kind.
// A refused file or an import that stopped part-way is read over again from
// the module and the record decoded anew; when that read-back fails for a
// range, imageHoldsRejectedFile is set and "-p" will not program the image.
// Prints the importer's and its own result lines.
void LoadFile(std::string fileName);

// The option actions in their fixed order ("-d", "-i", "-f", "-WE", the
// feature switches, "-p", "-v"), after the query and read-back; prints
// "Module Programming failed." after "-p" whenever failureDetected is set, and
// the "-v" success line only otherwise.
void RunOptionActions(const InputParser& input);

#endif
