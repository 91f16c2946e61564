#include <algorithm>
#include <iostream>

#include "BenchSupport.h"
#include "Benches.h"
#include "SimModule.h"

namespace bench {

namespace {

const int Rounds = 10;
const uint8_t TypeProgram = 1;
const uint8_t TypeEeprom = 2;
const uint8_t TypeUserId = 4;
const uint8_t ListEndMarker = 0xA5;
// The TX module is of family 1: one byte per address everywhere, two-byte program words.
const uint8_t Family = 1;
const size_t ProgramWordBytes = 2;
const double UsbSecondsPerReport = 1e-3;  // full speed: one report per frame
const double CpuShareGoal = 0.01;
const long MemoryGoalKiB = 8 * 1024;

// Firmware as a build would lay it out: code, an unused stretch, a table; the
// rest of program memory is left out of the file. Device addresses.
const uint32_t CodeStart = 0x1000;
const uint32_t CodeEnd = 0xB000;
const uint32_t TableStart = 0xC000;
const uint32_t TableEnd = 0xD800;
const uint32_t UserIdAddress = 0x200000;
const std::vector<uint8_t> FirmwareUserId = {0, 2, 0, 3, 0, 0, 0, 4};  // a TX firmware

// Reports by command code.
struct Tally {
    size_t query = 0;          // 2, and 12 for the extended query
    size_t erase = 0;          // 4
    size_t program = 0;        // 5
    size_t programComplete = 0;  // 6
    size_t readRequest = 0;    // 7
    size_t other = 0;

    size_t Total() const { return query + erase + program + programComplete + readRequest + other; }
};

Tally Count(const std::vector<sim::Report>& log)
{
    Tally tally;
    for (const sim::Report& report : log) {
        switch (report[1]) {
        case 2:
        case 12:
            ++tally.query;
            break;
        case 4:
            ++tally.erase;
            break;
        case 5:
            ++tally.program;
            break;
        case 6:
            ++tally.programComplete;
            break;
        case 7:
            ++tally.readRequest;
            break;
        default:
            ++tally.other;
        }
    }
    return tally;
}

bool Blank(const uint8_t* bytes, size_t count)
{
    return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0xFF; });
}

// The least a "-f -p" run can send for the module as it ends up programmed: the
// query (and the extended one the reply announces), the read-back, the erase with
// its new query, each packet that is not erased once with one program-complete
// per run of them (a range that is all erased still takes its one), and the verify.
Tally Least(const sim::SimModule& module)
{
    const sim::ModuleConfig& config = module.config;
    Tally least;
    least.query = 2 + (config.regions.size() < 6 && config.extendedInfoMarker == ListEndMarker ? 1 : 0);
    least.erase = 1;
    const size_t packet = config.bytesPerPacket;
    for (size_t i = 0; i < config.regions.size(); ++i) {
        const uint8_t type = config.regions[i].type;
        if (type != TypeProgram && type != TypeEeprom && type != TypeUserId)
            continue;
        const std::vector<uint8_t>& bytes = module.memory[i];
        least.readRequest += 2 * ((bytes.size() + packet - 1) / packet);
        const size_t word = type == TypeProgram ? ProgramWordBytes : 1;
        const size_t step = packet / word * word;
        size_t runs = 0;
        bool inRun = false;
        for (size_t at = 0; at < bytes.size(); at += step) {
            const bool blank = Blank(bytes.data() + at, std::min(step, bytes.size() - at));
            if (!blank) {
                ++least.program;
                runs += inRun ? 0 : 1;
            }
            inRun = !blank;
        }
        least.programComplete += std::max<size_t>(runs, 1);
    }
    return least;
}

std::string Breakdown(const Tally& t)
{
    return "queries " + std::to_string(t.query) + ", erase " + std::to_string(t.erase) + ", program " +
           std::to_string(t.program) + ", program-complete " + std::to_string(t.programComplete) +
           ", read requests " + std::to_string(t.readRequest) + ", other " + std::to_string(t.other);
}

size_t RegionIndex(const sim::SimModule& module, uint8_t type)
{
    for (size_t i = 0; i < module.config.regions.size(); ++i)
        if (module.config.regions[i].type == type)
            return i;
    return module.config.regions.size();
}

// The program memory and user ID the module must hold after the run: its own
// contents with the file's bytes over them.
sim::SimModule Expected(const sim::SimModule& fresh, const std::vector<uint8_t>& code,
                        const std::vector<uint8_t>& table)
{
    sim::SimModule expected = fresh;
    std::vector<uint8_t>& program = expected.memory[RegionIndex(fresh, TypeProgram)];
    const uint32_t base = fresh.config.regions[RegionIndex(fresh, TypeProgram)].address;
    std::copy(code.begin(), code.end(), program.begin() + (CodeStart - base));
    std::copy(table.begin(), table.end(), program.begin() + (TableStart - base));
    expected.memory[RegionIndex(fresh, TypeUserId)] = FirmwareUserId;
    return expected;
}

bool CleanRun(const ChildRun& run)
{
    for (const char* sign : {"ail", "rror", "Unable", "Attempt", "Not Detected"})
        if (run.out.find(sign) != std::string::npos)
            return false;
    return run.status == 0 && run.out.find("Hex File Imported successfully.") != std::string::npos;
}

bool MakeFirmware(const std::string& folder, const std::vector<uint8_t>& code, const std::vector<uint8_t>& table,
                  const std::string& hexPath)
{
    WriteBytes(folder + "/code.bin", code);
    WriteBytes(folder + "/table.bin", table);
    WriteBytes(folder + "/userid.bin", FirmwareUserId);
    const ChildRun run = RunChild({"srec_cat", folder + "/code.bin", "-binary", "-offset", std::to_string(CodeStart),
                                   folder + "/table.bin", "-binary", "-offset", std::to_string(TableStart),
                                   folder + "/userid.bin", "-binary", "-offset", std::to_string(UserIdAddress),
                                   "-o", hexPath, "-intel", "-Output_Block_Size", "16"});
    if (run.status != 0)
        std::cout << "srec_cat failed: " << run.out << std::endl;
    return run.status == 0;
}

}  // namespace

Outcome RunLinkBench(const std::string& folder, const std::string& toolPath, const std::string& simPath)
{
    Outcome outcome;
    const sim::SimModule fresh = sim::SimModule::TxModule();
    const std::vector<uint8_t> code = RandomBytes(CodeEnd - CodeStart, 0x5EED0002);
    const std::vector<uint8_t> table = RandomBytes(TableEnd - TableStart, 0x5EED0003);
    const std::string hexPath = folder + "/firmware.hex";
    if (fresh.config.family != Family || !MakeFirmware(folder, code, table, hexPath)) {
        outcome.measured = false;
        return outcome;
    }

    const std::string moduleFolder = folder + "/module";
    const std::vector<std::string> moduleEnvironment = {"LD_PRELOAD=" + simPath, "OLMSIM_DIR=" + moduleFolder};
    ChildRun best;
    long peakKiB = 0;
    sim::SimModule after;
    for (int round = 0; round < Rounds; ++round) {
        RemoveFolder(moduleFolder);
        fresh.Save(moduleFolder);
        const ChildRun run = RunChild({toolPath, "-f", hexPath, "-p"}, moduleEnvironment);
        if (!CleanRun(run)) {
            std::cout << "The run of the tool did not go through:" << std::endl << run.out << std::endl;
            outcome.measured = false;
            return outcome;
        }
        if (round == 0 || run.cpuSeconds < best.cpuSeconds)
            best = run;
        peakKiB = std::max(peakKiB, run.maxRssKiB);
        after = sim::SimModule();
        after.Load(moduleFolder);
    }
    const sim::SimModule expected = Expected(fresh, code, table);
    for (uint8_t type : {TypeProgram, TypeUserId}) {
        if (after.memory[RegionIndex(after, type)] != expected.memory[RegionIndex(expected, type)]) {
            std::cout << "The module does not hold the firmware after the run." << std::endl;
            outcome.measured = false;
            return outcome;
        }
    }

    const Tally sent = Count(after.reportLog);
    const Tally least = Least(after);
    outcome.Count(PrintFigure("Link efficiency, -f -p on the TX module (" +
                                  std::to_string(fresh.config.regions[RegionIndex(fresh, TypeProgram)].length) +
                                  " bytes of program memory)",
                              std::to_string(sent.Total()) + " reports sent (" + Breakdown(sent) + "); least " +
                                  std::to_string(least.Total()) + " (" + Breakdown(least) + ")",
                              "not one report above the least", sent.Total() <= least.Total()));

    // Starting a process costs the same with or without a module: a help run
    // measures it, and what is left is the tool's work for the reports (the
    // simulated module's share still in it).
    double startSeconds = 0;
    for (int round = 0; round < Rounds; ++round) {
        const ChildRun help = RunChild({toolPath, "-h"}, moduleEnvironment);
        if (round == 0 || help.cpuSeconds < startSeconds)
            startSeconds = help.cpuSeconds;
    }
    const double ownSeconds = best.cpuSeconds - startSeconds;
    const double usbSeconds = UsbSecondsPerReport * static_cast<double>(sent.Total());
    outcome.Count(PrintFigure(
        "Tool CPU time per report, simulated module answering at once",
        Fixed(ownSeconds * 1e3, 2) + " ms CPU for " + std::to_string(sent.Total()) + " reports (the run's " +
            Fixed(best.cpuSeconds * 1e3, 2) + " ms less " + Fixed(startSeconds * 1e3, 2) +
            " ms process start; the simulated module's share still in it; best of " + std::to_string(Rounds) +
            "): " +
            Fixed(ownSeconds / static_cast<double>(sent.Total()) * 1e6, 2) + " us per report, " +
            Fixed(100.0 * ownSeconds / usbSeconds, 3) + " % of the " + Fixed(usbSeconds * 1e3, 0) +
            " ms a full-speed USB link needs",
        "under " + Fixed(CpuShareGoal * 100, 0) + " % (" + Fixed(CpuShareGoal * UsbSecondsPerReport * 1e6, 0) +
            " us per report)",
        ownSeconds < CpuShareGoal * usbSeconds));

    size_t bufferBytes = 0;
    for (size_t i = 0; i < after.config.regions.size(); ++i) {
        const uint8_t type = after.config.regions[i].type;
        if (type == TypeProgram || type == TypeEeprom || type == TypeUserId)
            bufferBytes += 2 * after.memory[i].size();  // one buffer in each of the two images
    }
    const double bufferKiB = static_cast<double>(bufferBytes) / 1024.0;
    outcome.Count(PrintFigure("Peak resident memory of that run",
                              Fixed(static_cast<double>(peakKiB) / 1024.0, 2) + " MiB; the range buffers of both "
                                  "images " + Fixed(bufferKiB, 1) + " KiB",
                              "buffers + under 8 MiB", static_cast<double>(peakKiB) < bufferKiB + MemoryGoalKiB));
    return outcome;
}

}  // namespace bench
