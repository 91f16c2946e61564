#include "ReportTally.h"

#include <algorithm>

namespace bench {

namespace {

using sim::CmdErase;
using sim::CmdExtendedQuery;
using sim::CmdGetData;
using sim::CmdProgram;
using sim::CmdProgramComplete;
using sim::CmdQuery;
const uint8_t ExtendedQueryMarker = 0xA5;
const size_t RegionRecords = 6;
const size_t ProgramWordBytes = 2;

bool Blank(const uint8_t* bytes, size_t count)
{
    return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0xFF; });
}

}  // namespace

Tally Count(const std::vector<sim::Report>& log)
{
    Tally tally;
    for (const sim::Report& report : log) {
        const uint8_t command = sim::ReportCommand(report);
        size_t& kind = command == CmdQuery || command == CmdExtendedQuery ? tally.query
                       : command == CmdErase                              ? tally.erase
                       : command == CmdProgram                            ? tally.program
                       : command == CmdProgramComplete                    ? tally.programComplete
                       : command == CmdGetData                            ? tally.readRequest
                                                                          : tally.other;
        ++kind;
    }
    return tally;
}

// The query (with the extended query that the reply announces when its region
// list ends early), the read-back, the erase and its new query, each packet
// that is not erased once with one program-complete per run of them (a range
// that is all erased still takes its one), every EEPROM packet (the erase
// leaves the EEPROM as it is, so its packets must all be written), and the
// verify.
Tally Least(const sim::SimModule& programmed)
{
    const sim::ModuleConfig& config = programmed.config;
    Tally least;
    const bool extendedQuery =
        config.regions.size() < RegionRecords && config.extendedInfoMarker == ExtendedQueryMarker;
    least.query = 2 + (extendedQuery ? 1 : 0);
    least.erase = 1;
    const size_t packet = config.bytesPerPacket;
    for (size_t i = 0; i < config.regions.size(); ++i) {
        const uint8_t type = config.regions[i].type;
        if (type != sim::RegionProgram && type != sim::RegionEeprom && type != sim::RegionUserId)
            continue;
        const std::vector<uint8_t>& bytes = programmed.memory[i];
        least.readRequest += 2 * ((bytes.size() + packet - 1) / packet);
        const size_t word = type == sim::RegionProgram ? ProgramWordBytes : 1;
        const size_t step = packet / word * word;
        const bool erased = type != sim::RegionEeprom;
        size_t runs = 0;
        bool inRun = false;
        for (size_t at = 0; at < bytes.size(); at += step) {
            const bool blank = erased && Blank(bytes.data() + at, std::min(step, bytes.size() - at));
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

std::string Breakdown(const Tally& tally)
{
    return "queries " + std::to_string(tally.query) + ", erase " + std::to_string(tally.erase) + ", program " +
           std::to_string(tally.program) + ", program-complete " + std::to_string(tally.programComplete) +
           ", read requests " + std::to_string(tally.readRequest) + ", other " + std::to_string(tally.other);
}

}  // namespace bench
