#ifndef OLMTOOL_SIM_SIMMODULE_H
#define OLMTOOL_SIM_SIMMODULE_H

// The simulated module: a bootloader device that speaks the report protocol
// over a modelled memory. The same model answers the hid_* calls in-process
// (unit tests) and, built as a preloaded shared library, for the real binary.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FaultKinds.h"

namespace sim {

using Report = std::array<uint8_t, 65>;

// Command codes of the reports the module takes (byte 1 of a report).
const uint8_t CmdQuery = 2;
const uint8_t CmdLockUnlockConfig = 3;
const uint8_t CmdErase = 4;
const uint8_t CmdProgram = 5;
const uint8_t CmdProgramComplete = 6;
const uint8_t CmdGetData = 7;
const uint8_t CmdReset = 8;
const uint8_t CmdSignFlash = 9;
const uint8_t CmdExtendedQuery = 0x0C;

// Region types of the query reply's region list.
const uint8_t RegionProgram = 1;
const uint8_t RegionEeprom = 2;
const uint8_t RegionConfig = 3;
const uint8_t RegionUserId = 4;
const uint8_t RegionListEnd = 0xFF;

// The fields of a report as the module receives it: report ID, command,
// little-endian address, size, then the data area, its data right-aligned.
inline uint8_t ReportCommand(const Report& report)
{
    return report[1];
}

inline uint32_t ReportAddress(const Report& report)
{
    return static_cast<uint32_t>(report[2]) | static_cast<uint32_t>(report[3]) << 8 |
           static_cast<uint32_t>(report[4]) << 16 | static_cast<uint32_t>(report[5]) << 24;
}

inline uint8_t ReportSize(const Report& report)
{
    return report[6];
}

// A report as the host sends it, with `tail` as the last bytes of the data area.
inline Report MakeReport(uint8_t command, uint32_t address = 0, uint8_t size = 0, const std::vector<uint8_t>& tail = {})
{
    Report report{};
    report[1] = command;
    for (int k = 0; k < 4; ++k)
        report[2 + k] = static_cast<uint8_t>(address >> (8 * k));
    report[6] = size;
    for (size_t k = 0; k < tail.size(); ++k)
        report[report.size() - tail.size() + k] = tail[k];
    return report;
}

// The short name of a command, as test transcripts of the reports show it.
inline std::string CommandName(uint8_t command)
{
    switch (command) {
    case CmdQuery: return "query";
    case CmdLockUnlockConfig: return "lock";
    case CmdErase: return "erase";
    case CmdProgram: return "program";
    case CmdProgramComplete: return "complete";
    case CmdGetData: return "get";
    case CmdReset: return "reset";
    case CmdSignFlash: return "sign";
    case CmdExtendedQuery: return "extended";
    default: return "command " + std::to_string(command);
    }
}

// One record of the query reply's region list, as the device lists it.
struct Region {
    uint8_t type = 0;
    uint32_t address = 0;
    uint32_t length = 0;
};

struct Fault {
    FaultKind kind = FaultKind::WriteError;
    int index = 0;  // 0-based index of the report among the reports of this run (from reportLog[runStart] on)
    int value = 0;  // what the kind says; not used by WriteError, ReadError and NoAnswer
};

// The file in a module's folder that stands for the module's device node, as
// /dev/hidrawN does for a module on a USB port: hid_enumerate lists its path.
const char NodeFileName[] = "hidraw";

// The most records the query reply's region list holds.
const size_t MaxRegions = 6;
// The most bytes of one region the module holds: bytes past them read as
// erased and ignore writes. It keeps huge regions affordable in tests; a module
// folder may not ask for more.
const uint64_t MaxStoredRegionBytes = 16u * 1024u * 1024u;

struct ModuleConfig {
    bool present = true;
    bool openFails = false;
    uint8_t family = 1;
    uint8_t bytesPerPacket = 58;
    uint8_t extendedInfoMarker = 0xA5;
    // Up to MaxRegions records; when fewer, the list ends with a RegionListEnd record.
    std::vector<Region> regions;
    std::vector<Fault> faults;
    // Device addresses of program-memory, EEPROM or user-ID bytes that keep their
    // value through programming and erase (a cell that will not program); where
    // an address holds more than one byte, its first.
    std::vector<uint32_t> stuckBytes;
    // Device addresses of bytes that the module changes by itself: each
    // program-complete command adds 1 to each of them.
    std::vector<uint32_t> driftBytes;
};

class SimModule {
public:
    ModuleConfig config;
    // Contents of each region of config.regions, by index; bytes per address
    // follow the device family as the bootloader reports it. At most
    // MaxStoredRegionBytes of a region are held.
    std::vector<std::vector<uint8_t>> memory;
    // Every report the module received, byte for byte, in order (report ID first);
    // a module loaded from a folder starts with the reports of the folder's earlier runs.
    std::vector<Report> reportLog;
    // Where this run's reports start in reportLog: the size of the log when the
    // module was loaded from its folder, 0 for a module made in memory.
    size_t runStart = 0;
    // Reads switched to non-blocking by the host; a real device read in the
    // other mode would wait for an answer, so tests check the host asked for it.
    bool nonBlocking = false;
    // Handles that hid_open_path gave on this module and hid_close has not yet
    // closed: a run that leaves one behind never let go of the device.
    int openHandles = 0;
    // The folder this module writes each report's changes to as it acts on it
    // (see WriteThroughTo); empty: kept in memory only.
    std::string liveFolder;

    // The default module (DefaultModule.cpp): a TX module (family 1, 58 bytes
    // per packet, program memory at 0x001000 length 0xF000, EEPROM at 0xF00000
    // length 256, user ID at 0x200000 length 8, marker 0xA5) with a realistic record.
    static SimModule TxModule();
    // The same module as a receiver.
    static SimModule RxModule();

    // Sizes the memory to the regions (erased: 0xFF), keeping what fits.
    void ResetMemory();
    // The bytes that `region` spans in this module's family, before the MaxStoredRegionBytes cut.
    uint64_t RegionBytes(const Region& region) const;
    // The first byte at device address `address` of a program-memory, EEPROM or
    // user-ID region, its index into *regionIndex; null when no such region
    // holds the address or the byte lies past what memory holds.
    uint8_t* ByteAt(uint32_t address, int* regionIndex = nullptr);

    // The device side of hid_write / hid_read (report ID first on write, not on read).
    // A module written through to a folder that cannot store a report's changes
    // (a read-only file, no descriptor left, a full disk) does not receive it:
    // Write gives -1 and the module is as before the report, in memory and, as
    // far as the folder lets it, in the folder.
    int Write(const unsigned char* data, size_t length);
    int Read(unsigned char* data, size_t length);

    // Keeps the module in a folder (SimStore.cpp): module.conf, one memory file
    // per region (region<i>.bin) and reports.log (one line of hexadecimal bytes per
    // report: appended in the folder the module was loaded from or last saved to,
    // else written whole).
    //
    // Load starts a new run (runStart at the end of the folder's log).
    // - It gives false when the folder holds no module.conf.
    // - A key module.conf does not give takes the default TX module's value; a
    //   module.conf without a region line gives the default module's regions, each
    //   holding the default module's bytes where its region file has none.
    // - A module.conf line it does not understand, or a module too large to hold
    //   in memory, is named on stderr and gives the default configuration with
    //   present false and no region.
    //
    // Save writes the region files, module.conf and (into another folder) the
    // log whole, each to a temporary file renamed over it, module.conf last, so
    // that a process killed while saving leaves every file either as it was or
    // as saved, and a folder without module.conf holds no module. It stops at
    // the first file it could not write and gives false.
    bool Load(const std::string& folder);
    bool Save(const std::string& folder) const;
    // The configuration of the folder's module.conf alone, as Load reads it; false
    // when there is none. Nothing else of the folder is read.
    static bool LoadConfig(const std::string& folder, ModuleConfig* config);
    // From now on, every report received changes the folder as it changes the
    // module: its changed bytes in the region files, then its line in reports.log,
    // so that a run cut off at any point leaves the folder as it left the module.
    // First, into another folder than the one it was loaded from or last saved
    // to, the module is saved whole; into that one, each region file whose size
    // is not the region's stored size is written whole (one of the right size is
    // taken to hold the region's bytes) and module.conf is left as it is. Gives
    // false when a file could not be written.
    bool WriteThroughTo(const std::string& folder);

private:
    // What a report changes in how the module answers, kept so that a report
    // that is not received leaves it as it was.
    struct AnswerState {
        std::array<uint8_t, 64> answer{};
        bool pending = false;
        bool fails = false;
    };
    // Bytes a report changed, as they were before it.
    struct OldBytes {
        size_t region;
        size_t first;
        std::vector<uint8_t> bytes;
    };

    AnswerState answer_;
    // hid_write results of 0 already given for the report now being written.
    int zeroWritesGiven_ = 0;
    // A late report is being waited for, since lateSince_.
    bool lateWaiting_ = false;
    std::chrono::steady_clock::time_point lateSince_{};
    // Bytes of each region that the report being acted on changed: [first, end), empty when equal.
    std::vector<std::pair<size_t, size_t>> changed_;
    // What the report being acted on changed, oldest first; kept only while written through.
    std::vector<OldBytes> undo_;
    // The folder whose reports.log holds reportLog[0 .. storedReports_).
    mutable std::string storeFolder_;
    mutable size_t storedReports_ = 0;
    // A failure to store has been named on stderr: it is named once.
    mutable bool storeFailureNamed_ = false;

    const Fault* FindFault(FaultKind kind, int index) const;
    unsigned BytesPerAddress(uint8_t type) const;
    uint8_t* Locate(uint32_t address, uint32_t byteIndex, int* regionIndex);
    bool IsStuck(const uint8_t* cell);
    void Act(const Report& report, int index);
    void AnswerQuery();
    void AnswerGetData(uint32_t address, uint8_t count);
    void Erase();
    void Program(uint32_t address, uint8_t size, const Report& report);
    void Drift();
    bool WriteWaits(int index);
    // Notes that bytes [first, end) of a region are about to change.
    void NoteChange(size_t region, size_t first, size_t end);
    void NoteChange(const uint8_t* cell, int region);
    void UndoChanges();
    bool StoreLog(const std::string& folder) const;
    // Stores the changes of the report just acted on and its line in the log.
    // False when it could not: the memory is then put back, and so are the
    // region files as far as they can be written.
    bool StoreChanges();
    // Names on stderr, once, what could not be stored; gives false.
    bool StoreFailed(const std::string& what) const;
};

// The module the hid_* calls of this process talk to; null: no module attached.
SimModule*& AttachedModule();

}  // namespace sim

#endif
