// Keeps a simulated module in a folder, so that separate runs of the tool meet the same module.
//
//   module.conf   text, one `key=value` per line; numbers decimal or 0x-hexadecimal; each key
//                 it does not give takes the default TX module's value:
//                   present=1|0  open_fails=1|0  family=BYTE  packet=BYTE  marker=BYTE
//                   region=TYPE ADDRESS LENGTH      one line per region record, in order, at most
//                                                   MaxRegions; none: the default module's regions
//                   region=none                     a module that lists no region
//                   fault=KIND INDEX VALUE          KIND and VALUE as FaultKindTable says;
//                                                   INDEX counts the reports of the run, from 0
//                   stuck=ADDRESS  drift=ADDRESS    one line each
//                 Blank lines and lines whose first character other than a blank is '#' are
//                 skipped; any other line that is not understood, or a value that does not fit
//                 its field, makes the module absent, with a message on stderr.
//   region<i>.bin the raw memory of region i (shorter files leave the rest as the module
//                 had it: the default module's bytes for its own regions, else erased).
//   reports.log   every report received, one per line as 130 hexadecimal digits, over every run.
//                 Saving into the folder the module was loaded from (or last saved to)
//                 appends the reports received since; saving elsewhere writes the whole log.
//   A module written through to its folder stores each report's changes as it acts on
//   them: the changed bytes of the region files, then the report's line in the log.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <new>
#include <sstream>
#include <system_error>

#include "SimModule.h"

namespace sim {

namespace {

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

// What one number of a line may be.
struct Field {
    long long low;
    long long high;
};

const Field Bit = {0, 1};
const Field Byte = {0, 0xFF};
const Field Word32 = {0, 0xFFFFFFFFLL};
const Field ReportIndex = {0, INT_MAX};

// The words as one number per field, each within its field; false unless there are exactly as many.
bool ParseNumbers(const std::string& text, std::initializer_list<Field> fields, long long* values)
{
    std::istringstream words(text);
    std::string word;
    for (const Field& field : fields)
        if (!(words >> word) || !ParseNumber(word, field.low, field.high, values++))
            return false;
    return !(words >> word);
}

// module.conf as read: the configuration, and what it leaves to the default module.
struct ConfReading {
    ModuleConfig config;
    bool regionsGiven = false;  // by region lines or region=none
    bool noRegion = false;      // region=none
    std::vector<int> regionLineNumbers;
};

bool ApplyRegionLine(const std::string& value, ConfReading& reading)
{
    if (value == "none") {
        reading.noRegion = true;
        reading.regionsGiven = true;
        return reading.config.regions.empty();
    }
    long long v[3];
    if (reading.noRegion || reading.config.regions.size() == MaxRegions ||
        !ParseNumbers(value, {Byte, Word32, Word32}, v))
        return false;
    reading.config.regions.push_back(
        {static_cast<uint8_t>(v[0]), static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2])});
    reading.regionsGiven = true;
    return true;
}

bool ApplyFaultLine(const std::string& value, ModuleConfig& config)
{
    std::istringstream words(value);
    std::string name;
    const FaultKindRow* row = words >> name ? FaultKindRowNamed(name) : nullptr;
    std::string numbers;
    std::getline(words, numbers);
    long long v[2];
    if (row == nullptr || !ParseNumbers(numbers, {ReportIndex, {row->lowestValue, row->highestValue}}, v))
        return false;
    config.faults.push_back({row->kind, static_cast<int>(v[0]), static_cast<int>(v[1])});
    return true;
}

// Takes one `key=value` line; false when the key is unknown or the value does not fit its field.
bool ApplyConfLine(const std::string& key, const std::string& value, ConfReading& reading)
{
    ModuleConfig& config = reading.config;
    long long v[1];
    if (key == "region")
        return ApplyRegionLine(value, reading);
    if (key == "fault")
        return ApplyFaultLine(value, config);
    if (key == "present" && ParseNumbers(value, {Bit}, v))
        config.present = v[0] != 0;
    else if (key == "open_fails" && ParseNumbers(value, {Bit}, v))
        config.openFails = v[0] != 0;
    else if (key == "family" && ParseNumbers(value, {Byte}, v))
        config.family = static_cast<uint8_t>(v[0]);
    else if (key == "packet" && ParseNumbers(value, {Byte}, v))
        config.bytesPerPacket = static_cast<uint8_t>(v[0]);
    else if (key == "marker" && ParseNumbers(value, {Byte}, v))
        config.extendedInfoMarker = static_cast<uint8_t>(v[0]);
    else if (key == "stuck" && ParseNumbers(value, {Word32}, v))
        config.stuckBytes.push_back(static_cast<uint32_t>(v[0]));
    else if (key == "drift" && ParseNumbers(value, {Word32}, v))
        config.driftBytes.push_back(static_cast<uint32_t>(v[0]));
    else
        return false;
    return true;
}

bool NotUnderstood(const std::string& path, int number, const std::string& line)
{
    std::fprintf(stderr, "olmsim: %s line %d is not understood, so the module is not present: %s\n", path.c_str(),
                 number, line.c_str());
    return false;
}

// Reads the configuration; false, after a message on stderr naming the first line
// that is not understood, when there is one: a user must not believe a fault is set
// that the module never took.
bool ParseConf(std::istream& in, const std::string& path, ConfReading& reading)
{
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos || !ApplyConfLine(line.substr(0, equals), line.substr(equals + 1), reading))
            return NotUnderstood(path, static_cast<int>(lines.size()), line);
        if (line.compare(0, equals, "region") == 0 && !reading.noRegion)
            reading.regionLineNumbers.push_back(static_cast<int>(lines.size()));
    }
    // Checked once the family is known, which sets the bytes per address.
    SimModule sized;
    sized.config = reading.config;
    for (size_t i = 0; i < sized.config.regions.size(); ++i)
        if (sized.RegionBytes(sized.config.regions[i]) > MaxStoredRegionBytes) {
            const int number = reading.regionLineNumbers[i];
            return NotUnderstood(path, number, lines[static_cast<size_t>(number - 1)]);
        }
    return true;
}

enum class ConfRead { Missing, Understood, NotUnderstood };

// The folder's configuration, the default module's regions where it gives none.
ConfRead ReadConf(const std::string& folder, ConfReading* reading)
{
    std::ifstream conf(ConfPath(folder));
    if (!conf)
        return ConfRead::Missing;
    if (!ParseConf(conf, ConfPath(folder), *reading))
        return ConfRead::NotUnderstood;
    if (!reading->regionsGiven)
        reading->config.regions = SimModule::TxModule().config.regions;
    return ConfRead::Understood;
}

ModuleConfig AbsentModule()
{
    ModuleConfig config;
    config.present = false;
    return config;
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

std::string ConfText(const ModuleConfig& config)
{
    std::ostringstream out;
    out << "present=" << (config.present ? 1 : 0) << '\n';
    out << "open_fails=" << (config.openFails ? 1 : 0) << '\n';
    out << "family=" << static_cast<int>(config.family) << '\n';
    out << "packet=" << static_cast<int>(config.bytesPerPacket) << '\n';
    out << "marker=" << Hex(config.extendedInfoMarker) << '\n';
    if (config.regions.empty())
        out << "region=none\n";
    for (const Region& region : config.regions)
        out << "region=" << static_cast<int>(region.type) << ' ' << Hex(region.address) << ' ' << Hex(region.length)
            << '\n';
    for (const Fault& fault : config.faults)
        out << "fault=" << FaultKindRowOf(fault.kind)->name << ' ' << fault.index << ' ' << fault.value << '\n';
    for (uint32_t address : config.stuckBytes)
        out << "stuck=" << Hex(address) << '\n';
    for (uint32_t address : config.driftBytes)
        out << "drift=" << Hex(address) << '\n';
    return out.str();
}

std::string ReportLine(const Report& report)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(report.size() * 2 + 1);
    for (uint8_t b : report) {
        line += Digits[b >> 4];
        line += Digits[b & 0x0F];
    }
    line += '\n';
    return line;
}

std::string Failure(const std::string& path, int error)
{
    return path + ": " + std::strerror(error);
}

// A file of the folder, held open while one store writes it.
class FolderFile {
public:
    FolderFile() = default;
    FolderFile(const FolderFile&) = delete;
    FolderFile& operator=(const FolderFile&) = delete;
    ~FolderFile()
    {
        if (descriptor >= 0)
            close(descriptor);
    }

    // "" when it opened, else what failed.
    std::string Open(const std::string& name, int flags)
    {
        path = name;
        descriptor = open(name.c_str(), flags | O_CLOEXEC, 0644);
        return descriptor >= 0 ? "" : Failure(path, errno);
    }
    // Writes all of `bytes` at `offset` (-1: where the file's end is, for O_APPEND); "" or what failed.
    std::string Write(const void* bytes, size_t size, off_t offset = -1)
    {
        const char* next = static_cast<const char*>(bytes);
        while (size > 0) {
            const ssize_t done = offset < 0 ? write(descriptor, next, size) : pwrite(descriptor, next, size, offset);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return Failure(path, done < 0 ? errno : EIO);
            next += done;
            size -= static_cast<size_t>(done);
            if (offset >= 0)
                offset += done;
        }
        return "";
    }
    // Cuts the file back to `size` bytes; best effort, for a line written in part.
    void CutTo(off_t size)
    {
        if (ftruncate(descriptor, size) != 0) {
            // Nothing more to do: the next load skips a line that is not whole.
        }
    }
    off_t Size() const
    {
        struct stat status;
        return fstat(descriptor, &status) == 0 ? status.st_size : -1;
    }
    // Closes it; "" or what failed (a network file system may tell of a failed write only here).
    std::string Close()
    {
        const int closed = close(descriptor);
        descriptor = -1;
        return closed == 0 ? "" : Failure(path, errno);
    }

private:
    std::string path;
    int descriptor = -1;
};

// Writes the file whole: into a new file beside it, then renamed over it, so that
// a process killed meanwhile leaves the file as it was. "" or what failed.
std::string WriteWhole(const std::string& path, const void* bytes, size_t size)
{
    std::string temporary = path + ".new-XXXXXX";
    const int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0)
        return Failure(path, errno);
    close(descriptor);
    FolderFile file;
    std::string failure = file.Open(temporary, O_WRONLY);
    if (failure.empty())
        failure = file.Write(bytes, size, 0);
    if (failure.empty())
        failure = file.Close();
    if (failure.empty() && (chmod(temporary.c_str(), 0644) != 0 || rename(temporary.c_str(), path.c_str()) != 0))
        failure = Failure(path, errno);
    if (!failure.empty())
        unlink(temporary.c_str());
    return failure;
}

std::string WriteWhole(const std::string& path, const std::string& text)
{
    return WriteWhole(path, text.data(), text.size());
}

}  // namespace

bool SimModule::StoreFailed(const std::string& what) const
{
    if (!storeFailureNamed_)
        std::fprintf(stderr, "olmsim: the module cannot be stored, so what would change it is not received: %s\n",
                     what.c_str());
    storeFailureNamed_ = true;
    return false;
}

bool SimModule::LoadConfig(const std::string& folder, ModuleConfig* config)
{
    ConfReading reading;
    const ConfRead read = ReadConf(folder, &reading);
    if (read == ConfRead::Missing)
        return false;
    *config = read == ConfRead::Understood ? reading.config : AbsentModule();
    return true;
}

bool SimModule::Load(const std::string& folder)
{
    ConfReading reading;
    const ConfRead read = ReadConf(folder, &reading);
    if (read == ConfRead::Missing)
        return false;
    SimModule loaded;
    try {
        if (read == ConfRead::Understood) {
            // The default module's bytes stand wherever its own regions have no file to give them.
            if (!reading.regionsGiven)
                loaded = TxModule();
            loaded.config = reading.config;
            loaded.ResetMemory();
            for (size_t i = 0; i < loaded.memory.size(); ++i) {
                std::ifstream bin(RegionPath(folder, i), std::ios::binary);
                std::vector<uint8_t>& bytes = loaded.memory[i];
                if (bin)
                    bin.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            }
        } else {
            loaded.config = AbsentModule();
        }
        std::ifstream log(LogPath(folder));
        Report report{};
        for (std::string line; std::getline(log, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (ParseReport(line, &report))
                loaded.reportLog.push_back(report);
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "olmsim: %s is more than memory can hold, so the module is not present\n", folder.c_str());
        loaded = SimModule();
        loaded.config = AbsentModule();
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
    for (size_t i = 0; i < memory.size(); ++i) {
        const std::string failure = WriteWhole(RegionPath(folder, i), memory[i].data(), memory[i].size());
        if (!failure.empty())
            return StoreFailed(failure);
    }
    if (!StoreLog(folder))
        return false;
    // Last: a folder without module.conf holds no module, whatever else it holds.
    const std::string failure = WriteWhole(ConfPath(folder), ConfText(config));
    return failure.empty() || StoreFailed(failure);
}

bool SimModule::StoreLog(const std::string& folder) const
{
    const bool continues = folder == storeFolder_ && storedReports_ <= reportLog.size();
    std::string lines;
    for (size_t i = continues ? storedReports_ : 0; i < reportLog.size(); ++i)
        lines += ReportLine(reportLog[i]);
    std::string failure;
    if (!continues) {
        failure = WriteWhole(LogPath(folder), lines);
    } else if (!lines.empty()) {
        FolderFile log;
        failure = log.Open(LogPath(folder), O_WRONLY | O_APPEND | O_CREAT);
        if (failure.empty())
            failure = log.Write(lines.data(), lines.size());
        if (failure.empty())
            failure = log.Close();
    }
    if (!failure.empty())
        return StoreFailed(failure);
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
        for (size_t i = 0; i < memory.size() && ok; ++i) {
            std::error_code unknown;
            if (std::filesystem::file_size(RegionPath(folder, i), unknown) != memory[i].size() || unknown) {
                const std::string failure = WriteWhole(RegionPath(folder, i), memory[i].data(), memory[i].size());
                ok = failure.empty() || StoreFailed(failure);
            }
        }
        ok = ok && StoreLog(folder);
    }
    liveFolder = folder;
    return ok;
}

// A report's changes go to the region files before its line goes to the log, so
// that a report the log shows has left its mark. Every file is opened before any
// is written, so that one that does not open (read-only, no descriptor left)
// leaves the folder as it was.
bool SimModule::StoreChanges()
{
    std::vector<FolderFile> regionFiles(changed_.size());
    std::string failure;
    for (size_t i = 0; i < changed_.size() && failure.empty(); ++i)
        if (changed_[i].first != changed_[i].second)
            failure = regionFiles[i].Open(RegionPath(liveFolder, i), O_WRONLY);
    FolderFile log;
    if (failure.empty())
        failure = log.Open(LogPath(liveFolder), O_WRONLY | O_APPEND | O_CREAT);
    const auto writeSpans = [&] {
        std::string first;
        for (size_t i = 0; i < changed_.size(); ++i) {
            const std::pair<size_t, size_t>& span = changed_[i];
            if (span.first != span.second && first.empty())
                first = regionFiles[i].Write(memory[i].data() + span.first, span.second - span.first,
                                             static_cast<off_t>(span.first));
        }
        return first;
    };
    bool spansWritten = false;
    if (failure.empty()) {
        failure = writeSpans();
        spansWritten = true;
    }
    if (failure.empty()) {
        const std::string line = ReportLine(reportLog.back());
        const off_t logSize = log.Size();
        failure = log.Write(line.data(), line.size());
        if (!failure.empty() && logSize >= 0)
            log.CutTo(logSize);
    }
    if (failure.empty())
        failure = log.Close();
    if (failure.empty()) {
        storedReports_ = reportLog.size();
    } else {
        UndoChanges();
        // The region files back to the memory as it was, as far as they take it.
        if (spansWritten)
            writeSpans();
    }
    for (std::pair<size_t, size_t>& span : changed_)
        span = {0, 0};
    undo_.clear();
    return failure.empty() || StoreFailed(failure);
}

}  // namespace sim
