#ifndef OLMTOOL_TESTS_IMAGE_IMAGETESTSUPPORT_H
#define OLMTOOL_TESTS_IMAGE_IMAGETESTSUPPORT_H

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Device.h"
#include "DeviceData.h"
#include "ImportExportHex.h"
#include "OutputCapture.h"

#if defined(__SANITIZE_ADDRESS__)
#define OLM_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OLM_UNDER_ASAN 1
#endif
#endif

// Lets this process take at most `extra` bytes of address space beyond what it
// has now; false when the cap could not be set. Not under the sanitizer, whose
// allocator reserves more address space than such a cap allows.
inline bool CapAddressSpace(size_t extra)
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    if (!(statm >> pages)) {
        return false;
    }
    const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extra;
    const rlimit limit{cap, cap};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// ":" + body + the checksum that makes the record valid; body is the hex digits
// of byte count, address, type and data.
inline std::string HexLine(const std::string& body)
{
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < body.size(); i += 2) {
        sum += std::stoul(body.substr(i, 2), nullptr, 16);
    }
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return ":" + body + checksum;
}

// A folder of its own for one test, removed with it.
class ScratchFolder {
public:
    std::filesystem::path path;

    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "olm-image-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }

    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::filesystem::path file = path / name;
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }
};

// One import with what it printed.
struct ImportRun {
    ImportResult result;
    std::string output;
};

inline ImportRun ImportCapturingOutput(HexImporter& importer, const std::string& file, DeviceData* image,
                                       Device* device)
{
    testsupport::OutputCapture capture;
    const ImportResult result = importer.ImportHexFile(file, image, device);
    return {result, capture.Text()};
}

#endif
