#ifndef OLMTOOL_TESTS_E2E_MODULERUNS_H
#define OLMTOOL_TESTS_E2E_MODULERUNS_H

// Whole runs of the real binary on a simulated module, and the printouts that
// a run is compared with, line for line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "SimModule.h"
#include "ToolRun.h"

namespace moduleruns {

using Transcript = std::vector<std::string>;

// Region indexes of the default modules: program memory, EEPROM, user ID.
const int ProgramRegion = 0;
const int EepromRegion = 1;
const int UserIdRegion = 2;
const uint32_t ProgramStart = 0x001000;

using sim::CmdErase;
using sim::CmdGetData;
using sim::CmdProgram;

using testsupport::ModuleFolder;

// Every run ends with status 0 and writes nothing to standard error.
inline Transcript RunLines(const std::vector<std::string>& args, const std::string& folder)
{
    testsupport::RunResult run = testsupport::RunOlmtool(args, folder);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    return testsupport::Lines(run.out);
}

inline Transcript Join(std::initializer_list<Transcript> parts)
{
    Transcript joined;
    for (const Transcript& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

inline const Transcript ProgressLines = {"Attempting to open device....", "Device Attached.", "Connecting..."};

// The information block: lock-status line, module information, user ID.
struct Information {
    std::string lockLine = "Tessarine    Lock Status:  OPEN";
    std::string serial = "K7Q3M9X2P4";
    std::string label = "OLM4K-TX-0412";
    std::string mode = "Normal.";
    Transcript features = {"No Special Features."};
    std::string kind = "TX Module detected.";
    std::string userId = "01.03.00.03";

    Transcript Lines() const
    {
        Transcript lines = {lockLine, "Serial No.:      " + serial, "Label No.:      " + label,
                            "Module Mode:     " + mode};
        lines.insert(lines.end(), features.begin(), features.end());
        lines.push_back(kind);
        lines.push_back("User ID is:      " + userId);
        return lines;
    }
};

inline Information TxInformation()
{
    return Information();
}

inline Information RxInformation()
{
    Information info;
    info.serial = "R5T8W2N6C1";
    info.label = "OLM4K-RX-0412";
    info.kind = "RX Module detected.";
    info.userId = "81.03.00.03";
    return info;
}

inline Transcript DumpLines(const std::vector<uint8_t>& record)
{
    Transcript lines = {"Starting EEPROM dump."};
    for (size_t row = 0; row < 16; ++row) {
        char text[8];
        std::snprintf(text, sizeof text, "%02zX: ", row * 16);
        std::string line = text;
        for (size_t k = row * 16; k < row * 16 + 16; ++k) {
            std::snprintf(text, sizeof text, "%02X ", static_cast<unsigned>(record.at(k)));
            line += text;
        }
        lines.push_back(line);
    }
    lines.push_back("EEPROM dump complete.");
    return lines;
}

// Data records of at most 16 bytes from `address` on, within one 64 KiB segment.
inline Transcript DataRecords(uint16_t address, const std::vector<uint8_t>& bytes)
{
    Transcript records;
    for (size_t at = 0; at < bytes.size(); at += 16) {
        size_t end = std::min(bytes.size(), at + 16);
        std::vector<uint8_t> chunk(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end));
        records.push_back(testsupport::HexRecord(0, static_cast<uint16_t>(address + at), chunk));
    }
    return records;
}

inline std::string SegmentRecord(uint16_t upperAddress)
{
    return testsupport::HexRecord(4, 0, {static_cast<uint8_t>(upperAddress >> 8), static_cast<uint8_t>(upperAddress)});
}

inline std::string EndRecord()
{
    return testsupport::HexRecord(1, 0, {});
}

inline std::string HexText(const Transcript& records)
{
    std::string text;
    for (const std::string& record : records)
        text += record + "\n";
    return text;
}

// A firmware file: program bytes from ProgramStart on, EEPROM bytes from offset 0
// on and user-ID locations, each part left out when empty.
struct Firmware {
    std::vector<uint8_t> program;
    std::vector<uint8_t> record;
    std::vector<uint8_t> userId;

    std::string Text() const { return HexText(Records()); }

    // The file's lines, without their line ends.
    Transcript Records() const
    {
        Transcript records = DataRecords(static_cast<uint16_t>(ProgramStart), program);
        if (!record.empty()) {
            records.push_back(SegmentRecord(0x00F0));
            Transcript data = DataRecords(0, record);
            records.insert(records.end(), data.begin(), data.end());
        }
        if (!userId.empty()) {
            records.push_back(SegmentRecord(0x0020));
            Transcript data = DataRecords(0, userId);
            records.insert(records.end(), data.begin(), data.end());
        }
        records.push_back(EndRecord());
        return records;
    }

    // What the importer prints for this file: each segment change, then success.
    Transcript ImportLines() const
    {
        Transcript lines;
        if (!record.empty())
            lines.push_back("Detected segment change in hex file.  New Line Address is:  0xf00000");
        if (!userId.empty())
            lines.push_back("Detected segment change in hex file.  New Line Address is:  0x200000");
        lines.push_back("Hex File Imported successfully.");
        return lines;
    }
};

// TX firmware whose every byte differs from the default TX module's, with the mode Normal_High_Speed_Diag.
inline Firmware TxFirmware()
{
    Firmware firmware;
    for (unsigned k = 0; k < 48; ++k)
        firmware.program.push_back(static_cast<uint8_t>(k * 29 + 0xC3));
    for (unsigned k = 0; k < 256; ++k)
        firmware.record.push_back(static_cast<uint8_t>(k ^ 0xA5));
    firmware.record[0x40] = 0x82;
    firmware.userId = {0, 2, 0, 5, 0, 0, 0, 1};
    return firmware;
}

inline Firmware RxFirmware()
{
    Firmware firmware = TxFirmware();
    firmware.userId[0] = 8;
    return firmware;
}

inline std::string WriteFirmware(const std::string& folder, const std::string& name, const Firmware& firmware)
{
    return testsupport::WriteFile(folder, name, firmware.Text());
}

// The record after a firmware load: the module keeps its label (56-63, 192-207),
// generation, feature bytes and serial number (220-239); the rest is the file's.
inline std::vector<uint8_t> MergedRecord(std::vector<uint8_t> moduleRecord, const std::vector<uint8_t>& fileRecord)
{
    for (size_t k = 0; k < 256 && k < fileRecord.size(); ++k) {
        bool kept = (k >= 56 && k <= 63) || (k >= 192 && k <= 207) || (k >= 220 && k <= 239);
        if (!kept)
            moduleRecord[k] = fileRecord[k];
    }
    return moduleRecord;
}

// Index in the module's report log of the first read-data request for `address`.
inline size_t FirstReadOf(const sim::SimModule& module, uint32_t address)
{
    for (size_t i = 0; i < module.reportLog.size(); ++i)
        if (sim::ReportCommand(module.reportLog[i]) == CmdGetData && sim::ReportAddress(module.reportLog[i]) == address)
            return i;
    return module.reportLog.size();
}

// Index in the module's report log of the first `command` from index `from` on; the log's size when none.
inline size_t FirstReportOf(const sim::SimModule& module, uint8_t command, size_t from = 0)
{
    for (size_t i = from; i < module.reportLog.size(); ++i)
        if (sim::ReportCommand(module.reportLog[i]) == command)
            return i;
    return module.reportLog.size();
}

// Index of the last `command` in the module's report log; the log's size when none.
inline size_t LastReportOf(const sim::SimModule& module, uint8_t command)
{
    for (size_t i = module.reportLog.size(); i > 0; --i)
        if (sim::ReportCommand(module.reportLog[i - 1]) == command)
            return i - 1;
    return module.reportLog.size();
}

inline size_t CountReports(const sim::SimModule& module, uint8_t command)
{
    size_t count = 0;
    for (const sim::Report& report : module.reportLog)
        if (sim::ReportCommand(report) == command)
            ++count;
    return count;
}

// A run of `args` on a fresh copy of `module`: its transcript and the module it leaves.
struct Reference {
    Transcript lines;
    sim::SimModule after;
};

inline Reference RunOnFreshModule(const std::vector<std::string>& args,
                                  sim::SimModule module = sim::SimModule::TxModule())
{
    const std::string folder = ModuleFolder("reference", module);
    Reference reference;
    reference.lines = RunLines(args, folder);
    reference.after = testsupport::TakeModule(folder);
    return reference;
}

// What a run prints when the module is attached but cannot be opened.
inline Transcript FailedOpenLines(const std::vector<std::string>& args)
{
    sim::SimModule module = sim::SimModule::TxModule();
    module.config.openFails = true;
    return RunOnFreshModule(args, module).lines;
}

inline std::string NodeOf(const std::string& folder)
{
    return folder + "/" + sim::NodeFileName;
}

}  // namespace moduleruns

#endif
