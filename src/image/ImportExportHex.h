#ifndef OLMTOOL_IMAGE_IMPORTEXPORTHEX_H
#define OLMTOOL_IMAGE_IMPORTEXPORTHEX_H

#include <string>

#include "Device.h"
#include "DeviceData.h"

enum ImportResult : int {
    ImportSuccess = 0,
    ImportCouldNotOpenFile = 1,
    ImportNoAddressInRange = 2,
    ImportHexFileError = 3,
    ImportMemoryAllocationFailed = 4
};

// Reads an Intel HEX file over a memory map.
class HexImporter {
public:
    bool endRecordSeen = false;
    bool configDataSeen = false;

    HexImporter();
    ~HexImporter();

    ImportResult ImportHexFile(std::string fileName, DeviceData* data, Device* device);
};

#endif
