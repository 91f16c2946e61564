// Any answers from the module: the input's first byte picks a command line, the
// rest is read as the module's answers, 64 bytes each, in the order the tool
// reads them (the query reply first). The hid_* calls are answered here.
#include <hidapi.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Comm.h"
#include "InProcessRun.h"

struct hid_device_ {
    int unused;
};

namespace {

const size_t AnswerSize = 64;
const size_t RegionRecords = 6;
const size_t RegionRecordSize = 9;
const size_t FirstLengthOffset = 3 + 5;
// A region of many megabytes costs time and memory and reaches no code that a short one does not.
const uint32_t LongestRegion = 0x1000;

struct AnswerSource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    uint8_t lastCommand = 0;
};

AnswerSource source;
hid_device theDevice;
hid_device_info theDeviceInfo;

void ShortenRegions(unsigned char* reply)
{
    for (size_t i = 0; i < RegionRecords; ++i) {
        unsigned char* length = reply + FirstLengthOffset + i * RegionRecordSize;
        uint32_t value = 0;
        for (int k = 0; k < 4; ++k)
            value |= static_cast<uint32_t>(length[k]) << (8 * k);
        value %= LongestRegion;
        for (int k = 0; k < 4; ++k)
            length[k] = static_cast<unsigned char>(value >> (8 * k));
    }
}

const std::vector<std::vector<std::string>> CommandLines = {
    {"-i"},
    {"-d"},
    {"-WE", "0410A1B2C3D4", "-SDisCec", "-p", "-v"},
    {"-f", OLM_FUZZ_FILES "/fw.hex", "-p", "-v"},
    {"-f", OLM_FUZZ_FILES "/rx.hex", "-p"},
    {"-f", OLM_FUZZ_FILES "/bad.hex", "-p"},
};

}  // namespace

struct hid_device_info* hid_enumerate(unsigned short, unsigned short)
{
    theDeviceInfo = hid_device_info{};
    return &theDeviceInfo;
}

void hid_free_enumeration(struct hid_device_info*) {}

hid_device* hid_open(unsigned short, unsigned short, const wchar_t*)
{
    return &theDevice;
}

int hid_set_nonblocking(hid_device*, int)
{
    return 0;
}

int hid_write(hid_device*, const unsigned char* data, size_t length)
{
    source.lastCommand = length > 1 ? data[1] : 0;
    return static_cast<int>(length);
}

// When the input runs out the module is gone: every further read fails.
int hid_read(hid_device*, unsigned char* data, size_t length)
{
    if (source.size - source.at < AnswerSize || length < AnswerSize)
        return -1;
    std::memcpy(data, source.data + source.at, AnswerSize);
    source.at += AnswerSize;
    if (source.lastCommand == Comm::CmdQuery)
        ShortenRegions(data);
    return static_cast<int>(AnswerSize);
}

void hid_close(hid_device*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Comm::pollBound = std::chrono::milliseconds(10);
    source = AnswerSource{data + 1, size - 1, 0, 0};
    inprocess::RunInProcess(CommandLines[data[0] % CommandLines.size()]);
    return 0;
}
