/*
 * Measures a full -f -p run of the real tool against the simulated TX module. srec_cat builds a
 * firmware HEX file from random code, a random table and a user ID. The tool binary then runs ten
 * times with the simulator preloaded, each round on a freshly saved module folder, and the
 * module's program memory and user ID are checked afterwards. The last round's report log is
 * compared with the least the protocol allows. CPU time per report comes from in-process
 * olmlinkrun rounds that must send the same number of reports, with the module's own CPU time
 * taken off. Peak resident memory is checked against the range buffers plus 8 MiB.
 */
#include <algorithm>
#include <fstream>
#include <iostream>

#include "BenchSupport.h"
#include "Benches.h"
#include "ReportTally.h"
#include "SimModule.h"

namespace bench {

namespace {

const int Rounds = 10;
// The report counts assume the TX module's family (see ReportTally.h).
const uint8_t Family = 1;
const double UsbSecondsPerReport = 1e-3;  // full speed: one report per frame
// The tool may use at most 1 % of the time the USB link itself needs: 10 us per 1 ms report.
const double CpuShareGoal = 0.01;
const long MemoryGoalKiB = 8 * 1024;

// Firmware as a build would lay it out: code, an unused stretch, a table; the
// rest of program memory is left out of the file. Device addresses.
const uint32_t CodeStart = 0x1000;
// Code spans 0xA000 = 40960 bytes and the table 0x1800 = 6144 bytes, with 0xB000 to 0xC000 left
// out of the file.
const uint32_t CodeEnd = 0xB000;
const uint32_t TableStart = 0xC000;
const uint32_t TableEnd = 0xD800;
const uint32_t UserIdAddress = 0x200000;
const std::vector<uint8_t> FirmwareUserId = {0, 2, 0, 3, 0, 0, 0, 4};  // a TX firmware

// Returns regions.size() when no region has the type; callers index memory with the result, so the
// type must be in the config.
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
    std::vector<uint8_t>& program = expected.memory[RegionIndex(fresh, sim::RegionProgram)];
    const uint32_t base = fresh.config.regions[RegionIndex(fresh, sim::RegionProgram)].address;
    // Offsets are taken from the region's base: with a base of 0, code lands at index 0x1000. Code
    // and table must fit inside the program region.
    std::copy(code.begin(), code.end(), program.begin() + (CodeStart - base));
    std::copy(table.begin(), table.end(), program.begin() + (TableStart - base));
    // The user ID region is replaced whole by the eight firmware bytes.
    expected.memory[RegionIndex(fresh, sim::RegionUserId)] = FirmwareUserId;
    return expected;
}

struct InProcess {
    size_t reports = 0;
    double runSeconds = 0;     // the whole run of the tool, module included
    double moduleSeconds = 0;  // the simulated module alone, for the same reports
};

InProcess RunInProcess(const std::string& folder, const std::string& hexPath)
{
    InProcess run;
    const std::string figuresPath = folder + "/inprocess.txt";
    // Only the figures file is used; a failed child or an unreadable file leaves zero reports,
    // which RunInProcessRounds rejects.
    if (RunChild({OLMLINKRUN_PATH, figuresPath, "-f", hexPath, "-p"}).status == 0) {
        std::ifstream figures(figuresPath);
        figures >> run.reports >> run.runSeconds >> run.moduleSeconds;
    }
    return run;
}

// A run that printed none of the tool's failure lines and imported the file.
bool CleanRun(const ChildRun& run)
{
    // Substrings catch several forms: "ail" matches fail, Fail and failed, and "rror" matches
    // error and Error. Any of them rejects the run even when it exits with 0.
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
    // Each binary is placed at its device address and written in 16-byte records; addresses not
    // covered are absent from the file.
    const ChildRun run = RunChild({"srec_cat", folder + "/code.bin", "-binary", "-offset", std::to_string(CodeStart),
                                   folder + "/table.bin", "-binary", "-offset", std::to_string(TableStart),
                                   folder + "/userid.bin", "-binary", "-offset", std::to_string(UserIdAddress), "-o",
                                   hexPath, "-intel", "-Output_Block_Size", "16"});
    if (run.status != 0)
        std::cout << "srec_cat failed: " << run.out << std::endl;
    return run.status == 0;
}

// The real binary with the simulated module preloaded, each round on a fresh module.
struct BinaryRuns {
    bool clean = false;
    double cpuSeconds = 0;  // the best round
    long peakKiB = 0;       // the highest round
    sim::SimModule after;   // the module after the last round
};

BinaryRuns RunBinary(const std::string& folder, const sim::SimModule& fresh, const std::string& hexPath)
{
    BinaryRuns runs;
    const std::string moduleFolder = folder + "/module";
    for (int round = 0; round < Rounds; ++round) {
        // Removing the folder and saving fresh again makes each round start from the same module
        // state.
        RemoveFolder(moduleFolder);
        fresh.Save(moduleFolder);
        const ChildRun run = RunChild({OLMTOOL_PATH, "-f", hexPath, "-p"},
                                      {std::string("LD_PRELOAD=") + OLMSIM_PATH, "OLMSIM_DIR=" + moduleFolder});
        // One failing round leaves clean false and after unloaded.
        if (!CleanRun(run)) {
            std::cout << "The run of the tool did not go through:" << std::endl << run.out << std::endl;
            return runs;
        }
        // CPU takes the best round and memory the worst.
        runs.cpuSeconds = round == 0 ? run.cpuSeconds : std::min(runs.cpuSeconds, run.cpuSeconds);
        runs.peakKiB = std::max(runs.peakKiB, run.maxRssKiB);
    }
    runs.after.Load(moduleFolder);
    runs.clean = true;
    return runs;
}

// The best of the in-process rounds, each sending as many reports as the binary did.
bool RunInProcessRounds(const std::string& folder, const std::string& hexPath, size_t reports, InProcess& best)
{
    // Each figure takes its own minimum, so runSeconds and moduleSeconds may come from different
    // rounds.
    for (int round = 0; round < Rounds; ++round) {
        const InProcess run = RunInProcess(folder, hexPath);
        if (run.reports != reports) {
            std::cout << "The in-process run sent " << run.reports << " reports, the binary " << reports << "."
                      << std::endl;
            return false;
        }
        best.reports = reports;
        best.runSeconds = round == 0 ? run.runSeconds : std::min(best.runSeconds, run.runSeconds);
        best.moduleSeconds = round == 0 ? run.moduleSeconds : std::min(best.moduleSeconds, run.moduleSeconds);
    }
    return true;
}

bool PrintReports(const sim::SimModule& fresh, const Tally& sent, const Tally& least)
{
    return PrintFigure("Link efficiency, -f -p on the TX module (" +
                           std::to_string(fresh.config.regions[RegionIndex(fresh, sim::RegionProgram)].length) +
                           " bytes of program memory)",
                       std::to_string(sent.Total()) + " reports sent (" + Breakdown(sent) + "); least " +
                           std::to_string(least.Total()) + " (" + Breakdown(least) + ")",
                       "not one report above the least", sent.Total() <= least.Total());
}

bool PrintCpu(const InProcess& own, double binarySeconds)
{
    // For example, 500 reports need 0.5 s of USB time, so the goal is under 5 ms of own CPU time;
    // 2 ms would be 0.4 % and 4 us per report.
    const double ownSeconds = own.runSeconds - own.moduleSeconds;
    const double reports = static_cast<double>(own.reports);
    const double usbSeconds = UsbSecondsPerReport * reports;
    return PrintFigure("Tool CPU time per report, simulated module answering at once",
                       Fixed(ownSeconds * 1e3, 2) + " ms CPU for " + std::to_string(own.reports) +
                           " reports (an in-process run's " + Fixed(own.runSeconds * 1e3, 2) +
                           " ms less the simulated module's " + Fixed(own.moduleSeconds * 1e3, 2) + " ms; best of " +
                           std::to_string(Rounds) + "): " + Fixed(ownSeconds / reports * 1e6, 2) + " us per report, " +
                           Fixed(100.0 * ownSeconds / usbSeconds, 3) + " % of the " + Fixed(usbSeconds * 1e3, 0) +
                           " ms a full-speed USB link needs; the whole process of the binary, "
                           "its start and the module folder included: " +
                           Fixed(binarySeconds * 1e3, 2) + " ms",
                       "under " + Fixed(CpuShareGoal * 100, 0) + " % (" +
                           Fixed(CpuShareGoal * UsbSecondsPerReport * 1e6, 0) + " us per report)",
                       ownSeconds < CpuShareGoal * usbSeconds);
}

bool PrintMemory(const sim::SimModule& module, long peakKiB)
{
    size_t bufferBytes = 0;
    for (size_t i = 0; i < module.config.regions.size(); ++i) {
        const uint8_t type = module.config.regions[i].type;
        if (type == sim::RegionProgram || type == sim::RegionEeprom || type == sim::RegionUserId)
            bufferBytes += 2 * module.memory[i].size();  // one buffer in each of the two images
    }
    // For example, 64 KiB of program memory, 1 KiB of EEPROM and an 8-byte user ID give 2 x 66568
    // = 133136 bytes, about 130.0 KiB, so the peak must stay under about 8322 KiB.
    const double bufferKiB = static_cast<double>(bufferBytes) / 1024.0;
    return PrintFigure("Peak resident memory of that run",
                       Fixed(static_cast<double>(peakKiB) / 1024.0, 2) + " MiB; the range buffers of both images " +
                           Fixed(bufferKiB, 1) + " KiB",
                       "buffers + under 8 MiB", static_cast<double>(peakKiB) < bufferKiB + MemoryGoalKiB);
}

}  // namespace

Outcome RunLinkBench(const std::string& folder)
{
    Outcome outcome;
    const sim::SimModule fresh = sim::SimModule::TxModule();
    const std::vector<uint8_t> code = RandomBytes(CodeEnd - CodeStart, 0x5EED0002);
    const std::vector<uint8_t> table = RandomBytes(TableEnd - TableStart, 0x5EED0003);
    const std::string hexPath = folder + "/firmware.hex";
    // The report counts in ReportTally assume family 1, so another family stops before anything
    // runs.
    outcome.measured = fresh.config.family == Family && MakeFirmware(folder, code, table, hexPath);
    if (!outcome.measured)
        return outcome;

    const BinaryRuns runs = RunBinary(folder, fresh, hexPath);
    const sim::SimModule expected = Expected(fresh, code, table);
    // runs.clean is tested before memory is indexed, so a failed run, whose after was never
    // loaded, is never indexed.
    for (uint8_t type : {sim::RegionProgram, sim::RegionUserId})
        outcome.measured =
            outcome.measured && runs.clean &&
            runs.after.memory[RegionIndex(runs.after, type)] == expected.memory[RegionIndex(expected, type)];
    if (!outcome.measured) {
        std::cout << "The module does not hold the firmware after the run." << std::endl;
        return outcome;
    }
    // Counted from the last round's module, which saw one full run.
    const Tally sent = Count(runs.after.reportLog);
    outcome.Count(PrintReports(fresh, sent, Least(runs.after)));

    InProcess own;
    // The in-process rounds must send exactly as many reports as the binary did.
    outcome.measured = RunInProcessRounds(folder, hexPath, sent.Total(), own);
    if (!outcome.measured)
        return outcome;
    outcome.Count(PrintCpu(own, runs.cpuSeconds));
    outcome.Count(PrintMemory(runs.after, runs.peakKiB));
    return outcome;
}

}  // namespace bench
