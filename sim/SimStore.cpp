// Keeps a simulated module in a folder, so that separate runs of the tool meet the same module.
//
//   module.conf   text, one `key=value` per line; numbers decimal or 0x-hexadecimal:
//                   present=1|0  open_fails=1|0  family=N  packet=N  marker=N
//                   region=TYPE ADDRESS LENGTH      one line per region record, in order
//                   fault=KIND INDEX VALUE          KIND: write_error read_error no_answer
//                                                   wrong_echo bad_count write_zero write_late;
//                                                   INDEX counts the reports of the run
//                   stuck=ADDRESS  drift=ADDRESS    one line each
//                 Blank lines and lines starting with '#' are skipped; any other line that
//                 is not understood makes the module absent, with a message on stderr.
//   region<i>.bin the raw memory of region i (shorter files leave the rest erased).
//   reports.log   every report received, one per line as 130 hexadecimal digits, over every run.
//                 Saving into the folder the module was loaded from (or last saved to)
//                 appends the reports received since; saving elsewhere writes the whole log.
//   A module written through to its folder stores each report's changes as it acts on
//   them: the changed bytes of the region files, then the report's line in the log.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "SimModule.h"

namespace sim {

namespace {

const char* const FaultNames[] = {"write_error", "read_error", "no_answer", "wrong_echo",
                                  "bad_count",   "write_zero", "write_late"};
const FaultKind FaultKinds[] = {FaultKind::WriteError, FaultKind::ReadError, FaultKind::NoAnswer, FaultKind::WrongEcho,
                                FaultKind::BadCount,   FaultKind::WriteZero, FaultKind::WriteLate};
const size_t FaultKindCount = sizeof FaultKinds / sizeof FaultKinds[0];

std::string ConfPath(const std::string& folder)
{
    return folder + "/module.conf";
}

std::string RegionPath(const std::string& folder, size_t i)
{
    return folder + "/region" + std::to_string(i) + ".bin";
}

std::string LogPath(const std::string& folder)
{
    return folder + "/reports.log";
}

// A whole word as a number, decimal or 0x-hexadecimal, optionally negative, within [low, high].
bool ParseNumber(const std::string& word, long long low, long long high, long long* value)
{
    size_t at = 0;
    bool negative = !word.empty() && word[0] == '-';
    if (negative)
        ++at;
    int base = 10;
    if (word.size() > at + 1 && word[at] == '0' && (word[at + 1] == 'x' || word[at + 1] == 'X')) {
        base = 16;
        at += 2;
    }
    if (at == word.size())
        return false;
    long long result = 0;
    for (; at < word.size(); ++at) {
        char c = word[at];
        int digit = c >= '0' && c <= '9'                 ? c - '0'
                    : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
        if (digit < 0 || digit >= base)
            return false;
        result = result * base + digit;
        if (result > 0xFFFFFFFFFFLL)
            return false;
    }
    if (negative)
        result = -result;
    if (result < low || result > high)
        return false;
    *value = result;
    return true;
}

// The remaining words as `count` numbers within [low, high]; false unless there are exactly `count`.
bool ParseNumbers(std::istringstream& words, size_t count, long long low, long long high, long long* values)
{
    std::string word;
    for (size_t i = 0; i < count; ++i)
        if (!(words >> word) || !ParseNumber(word, low, high, &values[i]))
            return false;
    return !(words >> word);
}

bool ParseFaultKind(const std::string& name, FaultKind* kind)
{
    for (size_t i = 0; i < FaultKindCount; ++i)
        if (name == FaultNames[i]) {
            *kind = FaultKinds[i];
            return true;
        }
    return false;
}

const char* FaultName(FaultKind kind)
{
    for (size_t i = 0; i < FaultKindCount; ++i)
        if (kind == FaultKinds[i])
            return FaultNames[i];
    return "";
}

// Takes one `key=value` line into `config`; false when the key is unknown or the value does not parse.
bool ApplyConfLine(const std::string& key, std::istringstream& rest, ModuleConfig& config)
{
    const long long U32 = 0xFFFFFFFFLL;
    long long v[3];
    if (key == "present" && ParseNumbers(rest, 1, 0, 1, v))
        config.present = v[0] != 0;
    else if (key == "open_fails" && ParseNumbers(rest, 1, 0, 1, v))
        config.openFails = v[0] != 0;
    else if (key == "family" && ParseNumbers(rest, 1, 0, 255, v))
        config.family = static_cast<uint8_t>(v[0]);
    else if (key == "packet" && ParseNumbers(rest, 1, 0, 255, v))
        config.bytesPerPacket = static_cast<uint8_t>(v[0]);
    else if (key == "marker" && ParseNumbers(rest, 1, 0, 255, v))
        config.extendedInfoMarker = static_cast<uint8_t>(v[0]);
    else if (key == "region" && ParseNumbers(rest, 3, 0, U32, v))
        config.regions.push_back(
            {static_cast<uint8_t>(v[0] & 0xFF), static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2])});
    else if (key == "stuck" && ParseNumbers(rest, 1, 0, U32, v))
        config.stuckBytes.push_back(static_cast<uint32_t>(v[0]));
    else if (key == "drift" && ParseNumbers(rest, 1, 0, U32, v))
        config.driftBytes.push_back(static_cast<uint32_t>(v[0]));
    else if (key == "fault") {
        std::string name;
        FaultKind kind;
        if (!(rest >> name) || !ParseFaultKind(name, &kind) || !ParseNumbers(rest, 2, INT32_MIN, INT32_MAX, v))
            return false;
        config.faults.push_back({kind, static_cast<int>(v[0]), static_cast<int>(v[1])});
    } else
        return false;
    return true;
}

// Reads the configuration; false, after a message on stderr naming the first line
// that is not understood, when there is one: a user must not believe a fault is set
// that the module never took.
bool ParseConf(std::istream& in, const std::string& path, ModuleConfig& config)
{
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const size_t equals = line.find('=');
        std::istringstream rest(equals != std::string::npos ? line.substr(equals + 1) : std::string());
        if (equals == std::string::npos || !ApplyConfLine(line.substr(0, equals), rest, config)) {
            std::fprintf(stderr, "olmsim: %s line %d is not understood, so the module is not present: %s\n",
                         path.c_str(), number, line.c_str());
            return false;
        }
    }
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ParseReport(const std::string& line, Report* report)
{
    if (line.size() != report->size() * 2)
        return false;
    for (size_t i = 0; i < report->size(); ++i) {
        int high = HexDigit(line[2 * i]);
        int low = HexDigit(line[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        (*report)[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

std::string Hex(long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", value);
    return text;
}

void WriteConf(std::ostream& out, const ModuleConfig& config)
{
    out << "present=" << (config.present ? 1 : 0) << '\n';
    out << "open_fails=" << (config.openFails ? 1 : 0) << '\n';
    out << "family=" << static_cast<int>(config.family) << '\n';
    out << "packet=" << static_cast<int>(config.bytesPerPacket) << '\n';
    out << "marker=" << Hex(config.extendedInfoMarker) << '\n';
    for (const Region& region : config.regions)
        out << "region=" << static_cast<int>(region.type) << ' ' << Hex(region.address) << ' ' << Hex(region.length)
            << '\n';
    for (const Fault& fault : config.faults)
        out << "fault=" << FaultName(fault.kind) << ' ' << fault.index << ' ' << fault.value << '\n';
    for (uint32_t address : config.stuckBytes)
        out << "stuck=" << Hex(address) << '\n';
    for (uint32_t address : config.driftBytes)
        out << "drift=" << Hex(address) << '\n';
}

void WriteReport(std::ostream& out, const Report& report)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(report.size() * 2 + 1);
    for (uint8_t b : report) {
        line += Digits[b >> 4];
        line += Digits[b & 0x0F];
    }
    line += '\n';
    out << line;
}

bool WriteRegion(const std::string& folder, size_t i, const std::vector<uint8_t>& bytes)
{
    std::ofstream bin(RegionPath(folder, i), std::ios::binary | std::ios::trunc);
    bin.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bin.close();
    return !bin.fail();
}

// Writes bytes [first, end) of region i over the same bytes of its file.
bool WriteRegionSpan(const std::string& folder, size_t i, const std::vector<uint8_t>& bytes, size_t first, size_t end)
{
    std::fstream bin(RegionPath(folder, i), std::ios::binary | std::ios::in | std::ios::out);
    bin.seekp(static_cast<std::streamoff>(first));
    bin.write(reinterpret_cast<const char*>(bytes.data() + first), static_cast<std::streamsize>(end - first));
    bin.close();
    return !bin.fail();
}

}  // namespace

bool SimModule::Load(const std::string& folder)
{
    std::ifstream conf(ConfPath(folder));
    if (!conf)
        return false;
    SimModule loaded;
    if (!ParseConf(conf, ConfPath(folder), loaded.config)) {
        loaded.config = ModuleConfig();
        loaded.config.present = false;
    }
    loaded.ResetMemory();
    for (size_t i = 0; i < loaded.memory.size(); ++i) {
        std::ifstream bin(RegionPath(folder, i), std::ios::binary);
        std::vector<uint8_t>& bytes = loaded.memory[i];
        if (bin)
            bin.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::ifstream log(LogPath(folder));
    std::string line;
    Report report{};
    while (std::getline(log, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (ParseReport(line, &report))
            loaded.reportLog.push_back(report);
    }
    loaded.runStart = loaded.reportLog.size();
    loaded.storeFolder_ = folder;
    loaded.storedReports_ = loaded.reportLog.size();
    *this = std::move(loaded);
    return true;
}

bool SimModule::Save(const std::string& folder) const
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    std::ofstream conf(ConfPath(folder), std::ios::trunc);
    WriteConf(conf, config);
    conf.close();
    bool ok = !conf.fail();
    for (size_t i = 0; i < memory.size(); ++i)
        ok = WriteRegion(folder, i, memory[i]) && ok;
    return StoreLog(folder) && ok;
}

bool SimModule::StoreLog(const std::string& folder) const
{
    bool continues = folder == storeFolder_ && storedReports_ <= reportLog.size();
    size_t first = continues ? storedReports_ : 0;
    std::ofstream log(LogPath(folder), continues ? std::ios::app : std::ios::trunc);
    for (size_t i = first; i < reportLog.size(); ++i)
        WriteReport(log, reportLog[i]);
    log.close();
    if (log.fail())
        return false;
    storeFolder_ = folder;
    storedReports_ = reportLog.size();
    return true;
}

bool SimModule::WriteThroughTo(const std::string& folder)
{
    bool ok = true;
    if (folder != storeFolder_) {
        ok = Save(folder);
    } else {
        for (size_t i = 0; i < memory.size(); ++i) {
            std::error_code unknown;
            if (std::filesystem::file_size(RegionPath(folder, i), unknown) != memory[i].size() || unknown)
                ok = WriteRegion(folder, i, memory[i]) && ok;
        }
        ok = StoreLog(folder) && ok;
    }
    liveFolder = folder;
    return ok;
}

// A report's changes go to the region files before its line goes to the log, so
// that a report the log shows has left its mark.
bool SimModule::StoreChanges()
{
    bool ok = true;
    for (size_t i = 0; i < changed_.size() && i < memory.size(); ++i) {
        std::pair<size_t, size_t>& span = changed_[i];
        if (span.first != span.second)
            ok = WriteRegionSpan(liveFolder, i, memory[i], span.first, span.second) && ok;
        span = {0, 0};
    }
    return StoreLog(liveFolder) && ok;
}

}  // namespace sim
