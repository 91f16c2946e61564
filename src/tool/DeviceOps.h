#ifndef OLMTOOL_TOOL_DEVICEOPS_H
#define OLMTOOL_TOOL_DEVICEOPS_H

#include <string>

#include "InputParser.h"

// The device operations over the program-wide objects of ProgramObjects.h.
// Each returns nothing, prints its own messages on standard output and leaves
// the run to go on, whatever failed; what they found is left in those objects.
// The number formatting their lines set on std::cout stays there: hexadecimal
// with base prefix, and upper case after a dump or a user-ID line (a load's
// "Previous User ID was:" and "New User ID is:", the information block's
// "User ID is:"), so that a later line with a base prefix shows "0X". LoadFile's
// region count, the one decimal number, sets decimal itself.

// Queries the bootloader into bootInfo, sets the geometry of `device` from it,
// builds the same map in deviceData and hexData and reads the module with
// ReadDevice.
//  - The map holds, in the list's order, the program-memory (not when
//    noFlash), EEPROM and user-ID regions before the list's end.
//  - At that end (a full list of six has none) the extended query goes into
//    extendedBootInfo when bootInfo announces it, its result not looked at (a
//    failure that closes the link fails every read).
//  - A region length above 0x0FFFFFFF is cut to it inside bootInfo; a region
//    whose end would pass the top of the address space is left out; either
//    sets erasedRangeUnread for program memory or the user ID.
// Failures:
//  - "Query not sent, device not connected." or "Unable to communicate the
//    device.": nothing mapped, nothing read.
//  - "Operation timed out.": the report was not written, the link is closed,
//    and what bootInfo held before (zeros at a run's start: no region) is mapped.
void GetQuery(bool noFlash);

// Reads every mapped range into deviceData and mirrors it into its partner in
// hexData (the first hexData range with the same start, whatever its type);
// the EEPROM range also into LocalEeprom (eeValid, serial number,
// eepromReadFromModule) and the user-ID range into LocalUserId (userIdValid,
// repacked when it already was valid). A range that fails prints "Error
// reading device.", keeps what its partner held, counts in rangeReadFailures
// and, for program memory or the user ID, sets erasedRangeUnread.
void ReadDevice(bool noFlash);

// "-p", in this order:
//  - when ReasonToRefuseProgramming gives a reason, nothing more: nothing is
//    sent, nothing printed, and failureDetected is set;
//  - LocalEeprom, when the record was read from the module, goes into every
//    hexData range that starts where an EEPROM range of the map starts,
//    whatever its type (its first 256 bytes at most); when it was not and the
//    map holds an EEPROM range, the record is left out and failureDetected set;
//  - the erase unless noFlash (programming goes on after a failed erase);
//  - each range that Programmed names is programmed, in map order; a failed
//    program command prints "Programming failed." and skips every later range
//    and the verify;
//  - the verify.
// Every failure of erase, programming or verify sets failureDetected.
void WriteDevice(bool noFlash);

// The erase command, then a new query into bootInfo only (the map stays as
// built; the query's result is not looked at). Prints "Erase Failed." and sets
// failureDetected when the erase fails.
void EraseDevice();

// Reads every programmed range back into deviceData (neither mirrored nor
// decoded), in map order, and compares it with each hexData range of the same
// start, outside the EEPROM verify windows (and family 2's phantom bytes):
//  - at the first difference it prints the two-line mismatch report and reads
//    no further range;
//  - a range whose read-back fails prints "Error reading device." and is
//    compared all the same: past the bytes read before the failure its buffer
//    holds what it held before the verify (read before programming), so the
//    difference reported can lie where the verify read nothing;
//  - a failed read-back and no difference give the eight-line closing report,
//    at the start of the first range that failed, once every range is read.
// Either report sets failureDetected. Silent when the module matches.
void VerifyDevice(bool noFlash);

// "-f": prints the region count, imports the HEX file into hexData over the
// module's contents and, on success, takes the file's EEPROM bytes into the
// record but for the module's identity bytes, which go back into the image
// (LocalEeprom then valid), and takes the file's user ID, or refuses firmware
// of the other kind. A refused file or an import that stopped part-way is
// read over again from the module with ReadDevice(NoFlash) (the
// program-wide flag, not a parameter) and decoded anew; when that read-back
// fails for a range, imageHoldsRejectedFile is set and "-p" will not program
// the image. Prints the importer's and its own result lines.
void LoadFile(std::string fileName);

// The option actions in their fixed order after the query and read-back:
//  1. "-d" dumps the record and ends the run; otherwise the module data are
//     decoded (DecodeModuleData).
//  2. "-i" prints the information block and ends the run.
//  3. "-f" without a usable name (none, or one starting with "-") prints
//     " -f option specified with no filename." and ends it. A file name not
//     ending in ".hex" gets it, with "New File Name is:  " and the new name;
//     then the load.
//  4. "-WE".
//  5. The feature switches: while the record is valid the three feature bytes
//     are then encoded anew from the flags, switch or not, over any "-WE"
//     write into them.
//  6. "-p", which is followed by "Module Programming failed." whenever
//     failureDetected is set, and by the "-v" success line only otherwise.
//  7. Last, "-v" decodes the module data again and prints the information
//     block and the record's dump.
void RunOptionActions(const InputParser& input);

#endif
