#ifndef OLMTOOL_TESTS_SWEEP_ROADS_H
#define OLMTOOL_TESTS_SWEEP_ROADS_H

// The runs that the sweep puts faults into: a command line, the module it
// finds, and what the module must hold after a run that went through.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "SimModule.h"
#include "ToolRun.h"

namespace sweep {

using Memory = std::vector<std::vector<uint8_t>>;

// A byte of a refused or partly imported file that must never reach the module.
struct ForbiddenByte {
    size_t region;
    size_t offset;
    uint8_t value;
};

struct Road {
    std::string name;
    std::vector<std::string> args;
    sim::SimModule module;
    Memory intended;
    std::vector<ForbiddenByte> forbidden;
};

const uint8_t TypeProgram = 1;
const uint8_t TypeEeprom = 2;
const uint8_t TypeUserId = 4;

// EEPROM offsets that are the module's identity: label, generation, feature bytes, serial number.
inline bool IsIdentityOffset(size_t offset)
{
    return (offset >= 56 && offset <= 63) || (offset >= 192 && offset <= 207) || (offset >= 220 && offset <= 239);
}

inline size_t RegionOf(const sim::SimModule& module, uint8_t type)
{
    for (size_t i = 0; i < module.config.regions.size(); ++i)
        if (module.config.regions[i].type == type)
            return i;
    return module.config.regions.size();
}

// Record offsets of the feature bytes: bit 0 of the first and of the second
// are TX-only switches (temperature compensation, RI read retry).
const size_t FeatureByte0 = 221;
const size_t FeatureByte1 = 222;
const size_t FeatureByte2 = 223;

enum class ModuleKind { Tx, Rx, Unknown };

// A module with a short program memory, so that one run takes a few dozen
// reports and every one of them can be failed in turn. Its record has feature
// switches set: CEC off and 2-byte RI read on, and on a TX module the TX-only
// temperature compensation off and RI read retry off. A record re-encoded from
// flags that were never decoded, or for the wrong kind of module, differs from
// it. An RX module's TX-only bits are 1, as every write leaves them. The
// module of unknown kind is a TX module whose user ID is erased.
inline sim::SimModule SweepModule(ModuleKind kind = ModuleKind::Tx)
{
    const bool rx = kind == ModuleKind::Rx;
    sim::SimModule module = rx ? sim::SimModule::RxModule() : sim::SimModule::TxModule();
    module.config.regions[RegionOf(module, TypeProgram)].length = 0x100;
    module.ResetMemory();
    std::vector<uint8_t>& record = module.memory[RegionOf(module, TypeEeprom)];
    record[FeatureByte0] = rx ? 0xFB : 0xFA;
    record[FeatureByte1] = rx ? 0xFF : 0xFE;
    record[FeatureByte2] = 0xFE;
    if (kind == ModuleKind::Unknown) {
        std::vector<uint8_t>& userId = module.memory[RegionOf(module, TypeUserId)];
        std::fill(userId.begin(), userId.end(), 0xFF);
    }
    return module;
}

// A file byte that differs from the module's and from the erased state, so
// that its arrival in the module cannot be mistaken.
inline uint8_t Foreign(uint8_t own, uint8_t mask)
{
    uint8_t value = static_cast<uint8_t>(own ^ mask);
    return value == 0xFF ? 0x11 : value;
}

// Lines of an Intel HEX file that put `bytes` at HEX byte address `address`.
inline std::vector<std::string> HexLines(uint32_t address, const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> lines = {
        testsupport::HexRecord(4, 0, {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16)})};
    for (size_t at = 0; at < bytes.size(); at += 16) {
        std::vector<uint8_t> chunk(bytes.begin() + static_cast<long>(at),
                                   bytes.begin() + static_cast<long>(std::min(at + 16, bytes.size())));
        lines.push_back(testsupport::HexRecord(0, static_cast<uint16_t>(address + at), chunk));
    }
    return lines;
}

// One section of a firmware file: bytes for one region, from its start.
struct Section {
    size_t region;
    std::vector<uint8_t> bytes;
};

inline std::vector<std::string> SectionLines(const sim::SimModule& module, const Section& section)
{
    return HexLines(module.config.regions[section.region].address, section.bytes);
}

inline std::string FileText(const std::vector<std::vector<std::string>>& parts)
{
    std::string text;
    for (const std::vector<std::string>& part : parts)
        for (const std::string& line : part)
            text += line + "\n";
    return text;
}

inline std::vector<ForbiddenByte> ForbiddenOf(const sim::SimModule& module, const std::vector<Section>& sections)
{
    std::vector<ForbiddenByte> forbidden;
    for (const Section& section : sections)
        for (size_t k = 0; k < section.bytes.size(); ++k)
            if (section.bytes[k] != module.memory[section.region][k] && section.bytes[k] != 0xFF)
                forbidden.push_back({section.region, k, section.bytes[k]});
    return forbidden;
}

// The sections of a firmware file: new program bytes over the first half of
// program memory, a whole EEPROM record unlike the module's, and a user ID
// whose first location names the module kind (0 TX, 8 RX).
inline std::vector<Section> FirmwareSections(const sim::SimModule& module, uint8_t kind)
{
    const size_t program = RegionOf(module, TypeProgram);
    const size_t eeprom = RegionOf(module, TypeEeprom);
    const size_t userId = RegionOf(module, TypeUserId);
    Section code{program, {}};
    for (size_t k = 0; k < module.memory[program].size() / 2; ++k)
        code.bytes.push_back(Foreign(module.memory[program][k], 0x5A));
    Section record{eeprom, {}};
    for (uint8_t own : module.memory[eeprom])
        record.bytes.push_back(Foreign(own, 0x3C));
    Section id{userId, {kind, 2, 0, 5, 0, 0, 0, 7}};
    return {code, record, id};
}

inline const std::string EndOfFile = testsupport::HexRecord(1, 0, {});

// "-f" with TX firmware and "-p": the file over the module, the identity kept.
inline Road FirmwareRoad(const std::string& folder)
{
    Road road{"-f fw.hex -p -v", {}, SweepModule(), {}, {}};
    const std::vector<Section> sections = FirmwareSections(road.module, 0x0);
    const std::string path = testsupport::WriteFile(folder, "fw.hex",
                                                    FileText({SectionLines(road.module, sections[0]),
                                                              SectionLines(road.module, sections[1]),
                                                              SectionLines(road.module, sections[2]),
                                                              {EndOfFile}}));
    road.args = {"-f", path, "-p", "-v"};
    road.intended = road.module.memory;
    for (const Section& section : sections)
        for (size_t k = 0; k < section.bytes.size(); ++k)
            if (section.region != RegionOf(road.module, TypeEeprom) || !IsIdentityOffset(k))
                road.intended[section.region][k] = section.bytes[k];
    return road;
}

inline const char* KindName(ModuleKind kind)
{
    switch (kind) {
    case ModuleKind::Tx: return "TX";
    case ModuleKind::Rx: return "RX";
    default: return "unknown";
    }
}

// An EEPROM-only edit: raw bytes, one switch set and one cleared, then "-p".
// The feature bytes are re-encoded from the module's own flags with the two
// switches; the TX-only ones are kept wherever the module is not known to be RX.
inline Road EepromEditRoad(ModuleKind kind = ModuleKind::Tx)
{
    Road road{std::string("-WE 0410A1B2C3D4 -SDisScdc -CDisCec -p -v on the ") + KindName(kind) + " module",
              {"-WE", "0410A1B2C3D4", "-SDisScdc", "-CDisCec", "-p", "-v"},
              SweepModule(kind),
              {},
              {}};
    road.intended = road.module.memory;
    std::vector<uint8_t>& record = road.intended[RegionOf(road.module, TypeEeprom)];
    record[0x10] = 0xA1;
    record[0x11] = 0xB2;
    record[0x12] = 0xC3;
    record[0x13] = 0xD4;
    // SCDC off clears bit 3 of the first byte, CEC on sets its bit 2.
    const bool rx = kind == ModuleKind::Rx;
    record[FeatureByte0] = rx ? 0xF7 : 0xF6;
    record[FeatureByte1] = rx ? 0xFF : 0xFE;
    record[FeatureByte2] = 0xFE;
    return road;
}

// "-i" or "-d": a printout, nothing changes.
inline Road PrintoutRoad(const std::string& option)
{
    Road road{option, {option}, SweepModule(), {}, {}};
    road.intended = road.module.memory;
    return road;
}

// RX firmware for the TX module: refused, so "-p" programs the module's own
// contents, every byte as it was.
inline Road RefusedFileRoad(const std::string& folder)
{
    Road road{"-f rx.hex -p", {}, SweepModule(), {}, {}};
    const std::vector<Section> sections = FirmwareSections(road.module, 0x8);
    const std::string path = testsupport::WriteFile(folder, "rx.hex",
                                                    FileText({SectionLines(road.module, sections[0]),
                                                              SectionLines(road.module, sections[1]),
                                                              SectionLines(road.module, sections[2]),
                                                              {EndOfFile}}));
    road.args = {"-f", path, "-p"};
    road.intended = road.module.memory;
    road.forbidden = ForbiddenOf(road.module, sections);
    return road;
}

// A file whose checksum breaks after its program and EEPROM bytes were laid
// over the image: none of them may be programmed, and "-p" leaves every byte as it was.
inline Road BrokenFileRoad(const std::string& folder)
{
    Road road{"-f broken.hex -p", {}, SweepModule(), {}, {}};
    const std::vector<Section> sections = FirmwareSections(road.module, 0x0);
    std::string badLine = testsupport::HexRecord(0, 0x0100, {1, 2, 3, 4});
    badLine.back() = badLine.back() == '0' ? '1' : '0';
    const std::string path = testsupport::WriteFile(folder, "broken.hex",
                                                    FileText({SectionLines(road.module, sections[0]),
                                                              SectionLines(road.module, sections[1]),
                                                              {badLine},
                                                              SectionLines(road.module, sections[2]),
                                                              {EndOfFile}}));
    road.args = {"-f", path, "-p"};
    road.intended = road.module.memory;
    road.forbidden = ForbiddenOf(road.module, sections);
    return road;
}

// Every road, in a fixed order (fuzz inputs pick a road by its place).
inline std::vector<Road> SweepRoads(const std::string& folder)
{
    return {PrintoutRoad("-i"),
            PrintoutRoad("-d"),
            EepromEditRoad(ModuleKind::Tx),
            FirmwareRoad(folder),
            RefusedFileRoad(folder),
            BrokenFileRoad(folder),
            EepromEditRoad(ModuleKind::Rx),
            EepromEditRoad(ModuleKind::Unknown)};
}

}  // namespace sweep

#endif
