#ifndef OLMTOOL_TESTS_FUZZ_ARGUMENTROAD_H
#define OLMTOOL_TESTS_FUZZ_ARGUMENTROAD_H

// The road of any argument list on the sweep's TX module, without faults:
// what the module must hold after the run, worked out from the options as a
// user reads them, so that the sweep's promises can judge the run.

#include <cstdint>
#include <string>
#include <vector>

#include "EepromWriteModel.h"
#include "Promises.h"
#include "Roads.h"

namespace argumentroad {

using sweep::Road;

// The firmware files an argument may name: TX firmware, RX firmware (refused
// on the TX module) and a file whose checksum breaks part-way.
struct Files {
    Road firmware;
    Road refused;
    Road broken;
};

inline Files MakeFiles(const std::string& folder)
{
    return {sweep::FirmwareRoad(folder), sweep::RefusedFileRoad(folder), sweep::BrokenFileRoad(folder)};
}

// The file a road loads: the argument after its "-f".
inline const std::string& FileOf(const Road& road)
{
    return road.args[1];
}

// The argument after the first `option`, or "" when there is none.
inline std::string ValueAfter(const std::vector<std::string>& args, const std::string& option)
{
    for (size_t k = 0; k + 1 < args.size(); ++k)
        if (args[k] == option)
            return args[k + 1];
    return std::string();
}

inline bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A pair of feature switches and the record bit it stands for: the first
// switch clears the bit (the feature's flag set), the second sets it.
struct FeatureBit {
    const char* clearing;
    const char* setting;
    size_t offset;
    int bit;
};

const FeatureBit FeatureBits[] = {
    {"-SDisTempComp", "-CDisTempComp", sweep::FeatureByte0, 0},
    {"-SDisRiRdClkStretch", "-CDisRiRdClkStretch", sweep::FeatureByte0, 1},
    {"-SDisCec", "-CDisCec", sweep::FeatureByte0, 2},
    {"-SDisScdc", "-CDisScdc", sweep::FeatureByte0, 3},
    {"-SDisDblRiRd", "-CDisDblRiRd", sweep::FeatureByte1, 0},
    {"-SAlw2ByteRiRd", "-CAlw2ByteRiRd", sweep::FeatureByte2, 0},
};

// A TX module's feature bytes after the switches: each flag as the module's
// record had it unless a switch names it, every other bit 1.
inline void SetFeatureBytes(const std::vector<uint8_t>& own, const std::vector<std::string>& args,
                            std::vector<uint8_t>& record)
{
    for (size_t offset : {sweep::FeatureByte0, sweep::FeatureByte1, sweep::FeatureByte2})
        record[offset] = 0xFF;
    for (const FeatureBit& feature : FeatureBits) {
        bool flag = (own[feature.offset] & (1 << feature.bit)) == 0;
        if (sweep::HasArgument(args, feature.clearing))
            flag = true;
        if (sweep::HasArgument(args, feature.setting))
            flag = false;
        if (flag)
            record[feature.offset] = static_cast<uint8_t>(record[feature.offset] & ~(1 << feature.bit));
    }
}

// Without "-p" nothing changes; "-h", "-d", "-i" and a missing file name end
// the run before it. A refused or broken file gives way to the module's own
// contents; with TX firmware the module takes the file and keeps its identity.
// "-WE" writes into the record, and the feature bytes are encoded afresh after it.
inline Road RoadOf(const std::vector<std::string>& args, const Files& files)
{
    const sim::SimModule& module = files.firmware.module;
    Road road{"", args, module, module.memory, files.refused.forbidden};
    road.forbidden.insert(road.forbidden.end(), files.broken.forbidden.begin(), files.broken.forbidden.end());
    for (const std::string& arg : args)
        road.name += (road.name.empty() ? "" : " ") + arg;

    if (args.empty() || !sweep::HasArgument(args, "-p"))
        return road;
    for (const char* ending : {"-h", "-d", "-i"})
        if (sweep::HasArgument(args, ending))
            return road;
    const bool loads = sweep::HasArgument(args, "-f");
    std::string fileName = ValueAfter(args, "-f");
    if (loads && (fileName.empty() || fileName[0] == '-'))
        return road;
    if (loads && !EndsWith(fileName, ".hex"))
        fileName += ".hex";
    if (loads && fileName == FileOf(files.firmware))
        road.intended = files.firmware.intended;

    const size_t eeprom = sweep::RegionOf(module, sweep::TypeEeprom);
    std::vector<uint8_t>& record = road.intended[eeprom];
    const std::string write = ValueAfter(args, "-WE");
    if (!write.empty())
        eepromwrite::Apply(write, record.data());
    SetFeatureBytes(module.memory[eeprom], args, record);

    // A byte the run is meant to write is no byte of a refused file.
    std::vector<sweep::ForbiddenByte> forbidden;
    for (const sweep::ForbiddenByte& byte : road.forbidden)
        if (road.intended[byte.region][byte.offset] != byte.value)
            forbidden.push_back(byte);
    road.forbidden = forbidden;
    return road;
}

}  // namespace argumentroad

#endif
