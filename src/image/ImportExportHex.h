#ifndef OLMTOOL_IMAGE_IMPORTEXPORTHEX_H
#define OLMTOOL_IMAGE_IMPORTEXPORTHEX_H

#include <string>

#include "Device.h"
#include "DeviceData.h"

enum ImportResult : int {
    // Read to its end record, unchanged since it was opened, and at least one byte stored.
    ImportSuccess = 0,
    ImportCouldNotOpenFile = 1,  // no regular file of that name opened
    // Read to its end record, unchanged since it was opened, and no byte fell into a range.
    ImportNoAddressInRange = 2,
    // A line that is no record or has a bad checksum, one that ends before its
    // checksum, a record of type 00, 02 or 04 without both checksum digits, a start
    // code after a record's checksum, a file that ends before its end record, a
    // failed read, a file that changed while it was read. A record of another type
    // that lacks checksum digits is checked against those it has (none reads as 0,
    // so one whose bytes sum to 0 passes): a type 01 one then ends the file, and
    // one of type 03, 05 or any other is ignored as a whole one is.
    ImportHexFileError = 3,
    ImportMemoryAllocationFailed = 4  // a data byte fell into a range without a buffer, or one too small for it
};

// Lays the data records of an Intel HEX file over a memory map.
class HexImporter {
public:
    bool endRecordSeen = false;  // the last import ended at an end-of-file record
    // The last import stored into a configuration range; none is ever mapped, and the tool does not read it.
    bool configDataSeen = false;

    HexImporter();
    ~HexImporter();

    // Reads the file of exactly that name line by line.
    //  - Every record's checksum is checked; types 00, 01, 02 and 04 are acted
    //    on, the others ignored.
    //  - Each data byte goes where device->GetDeviceAddressFromHexAddress places
    //    it in `data`; bytes outside every range are dropped.
    //  - No line after the end record is read (the chunk that held it may have
    //    held more of the file). Once there, every byte read so far, that chunk
    //    whole, is read again through the open file, and the file is refused
    //    should those bytes differ or its state have changed since it was opened
    //    (HexLineReader::ChangedSinceOpen: a file renamed over meanwhile was read
    //    whole and is taken).
    // Prints:
    //  - each segment change (its address in hexadecimal with base prefix, which
    //    std::cout keeps);
    //  - "Segment change error in hex file." for a 02 or 04 record cut short;
    //  - "Hex File Imported successfully." on ImportSuccess.
    // The other results print nothing here. Nothing is undone: bytes stored
    // before a failure stay in the buffers.
    ImportResult ImportHexFile(std::string fileName, DeviceData* data, Device* device);
};

#endif
