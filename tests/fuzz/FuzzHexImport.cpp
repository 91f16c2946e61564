// Any file content, imported over a small map: the importer must neither crash,
// hang, nor write outside the buffers, nor take a file for whole without its end record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "Device.h"
#include "DeviceData.h"
#include "ImportExportHex.h"

namespace {

struct FuzzSetting {
    std::string fileName;
    std::ofstream sink{"/dev/null"};
    DeviceData image;
    Device device{&image};

    FuzzSetting()
    {
        // TMPDIR as run-fuzzers.sh sets it, else a folder in memory where there is one:
        // on disk, writing each input costs most of the run.
        const char* tmpdir = std::getenv("TMPDIR");
        const std::string folder = tmpdir && *tmpdir ? tmpdir : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = folder + "/olm-fuzz-hex-XXXXXX";
        const int descriptor = mkstemp(pattern.data());
        if (descriptor < 0) {
            std::abort();
        }
        close(descriptor);
        fileName = pattern;
        // The importer's lines are of no interest here and would slow every run.
        std::cout.rdbuf(sink.rdbuf());

        device.programBytesPerAddress = 2;
        image.ranges.emplace_back(RangeProgram, 0x0000, 0x0080, 0x100);
        image.ranges.emplace_back(RangeEeprom, 0xF00000, 0xF00100, 0x100);
        image.ranges.emplace_back(RangeConfig, 0x300000, 0x300010, 0x10);
        image.ranges.emplace_back(RangeProgram, 0x8000, 0x8100, 0x80);  // buffer shorter than its span
        image.ranges.emplace_back();                                    // a user-ID range without a buffer
        DeviceData::MemoryRange& noBuffer = image.ranges.back();
        noBuffer.type = RangeUserId;
        noBuffer.start = 0x200000;
        noBuffer.end = 0x200008;
        noBuffer.bufferSize = 8;
    }

    ~FuzzSetting() { std::remove(fileName.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzSetting setting;
    {
        std::ofstream file(setting.fileName, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    HexImporter importer;
    const ImportResult result = importer.ImportHexFile(setting.fileName, &setting.image, &setting.device);
    // A file counts only when it was read to its end record.
    if ((result == ImportSuccess || result == ImportNoAddressInRange) && !importer.endRecordSeen) {
        std::abort();
    }
    return 0;
}
