/*
 * Carries out the device side of the report protocol over the modelled memory. Write takes a
 * report, checks the write faults set for its index in this run, logs it and lets Act dispatch on
 * the command: query and get-data fill a pending answer, while erase, program and program-complete
 * change memory through Locate, which maps a device address and byte index to a cell. While the
 * module is written through to a folder, NoteChange records each byte before it changes, so a
 * report whose changes cannot be stored is undone and its index comes again. Read hands over the
 * pending answer once.
 */
#include "SimModule.h"

#include <algorithm>
#include <climits>

namespace sim {

namespace {

// A 65-byte report less the report ID, command, four address bytes and size (7 bytes) leaves 58
// bytes of data.
const size_t ReportDataSize = 58;
const size_t AnswerSize = 64;
// An answer starts with the command, four address bytes and the count, so get-data bytes occupy
// bytes 6 to 63.
const size_t AnswerDataStart = 6;
// Each record is a type byte and two little-endian 32-bit words; six records from byte 3 end at
// byte 56, just before MarkerOffset.
const size_t RegionRecordSize = 9;
const size_t MarkerOffset = 57;

// Families whose program memory holds more than one byte per address; every
// other memory, and every other family, holds one. The host's image subsystem
// has a family table of its own with the same sizes: the module keeps this copy
// because it is the device, which knows its layout whatever the host believes.
struct FamilyLayout {
    uint8_t family;
    unsigned programBytesPerAddress;
};
// Program memory of families 2 and 4 holds two bytes per address; every other family falls back to
// one.
const FamilyLayout FamilyLayouts[] = {{2, 2}, {4, 2}};

// Least significant byte first: 0x00F00000 is stored as 00 00 F0 00.
void PutLE32(uint8_t* at, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        at[k] = static_cast<uint8_t>(value >> (8 * k));
}

}  // namespace

unsigned SimModule::BytesPerAddress(uint8_t type) const
{
    // Only program regions consult the family, so EEPROM and user-ID regions always count one byte
    // per address.
    if (type == RegionProgram)
        for (const FamilyLayout& layout : FamilyLayouts)
            if (layout.family == config.family)
                return layout.programBytesPerAddress;
    return 1;
}

uint64_t SimModule::RegionBytes(const Region& region) const
{
    // A program region of length 0xF000 spans 0xF000 bytes in family 1 and 0x1E000 in family 2.
    return static_cast<uint64_t>(region.length) * BytesPerAddress(region.type);
}

void SimModule::ResetMemory()
{
    // Resizing keeps the bytes that still fit and fills new ones with 0xFF; a region over
    // MaxStoredRegionBytes is held only up to the cut.
    memory.resize(config.regions.size());
    for (size_t i = 0; i < config.regions.size(); ++i)
        memory[i].resize(static_cast<size_t>(std::min(RegionBytes(config.regions[i]), MaxStoredRegionBytes)), 0xFF);
}

// Byte `byteIndex` of the bytes that start at device address `address`.
uint8_t* SimModule::Locate(uint32_t address, uint32_t byteIndex, int* regionIndex)
{
    // The first listed region that holds the address wins; config regions are skipped, so get-data
    // reads them as 0xFF and program ignores them.
    for (size_t i = 0; i < config.regions.size(); ++i) {
        const Region& region = config.regions[i];
        if (region.type != RegionProgram && region.type != RegionEeprom && region.type != RegionUserId)
            continue;
        unsigned bpa = BytesPerAddress(region.type);
        // In family 2 program memory, address 0x1000 with byte index 5 gives target 0x1002 and
        // offset 2*2+1 = 5; in family 1 it gives target 0x1005 and offset 5.
        uint64_t target = static_cast<uint64_t>(address) + byteIndex / bpa;
        // The sum is taken in 64 bits so that an address near the top plus an index cannot wrap
        // round to a low address.
        if (target < region.address || target - region.address >= region.length)
            continue;
        uint64_t offset = (target - region.address) * bpa + byteIndex % bpa;
        // A byte past the stored cut gives null at once; no later region is tried.
        if (i >= memory.size() || offset >= memory[i].size())
            return nullptr;
        if (regionIndex != nullptr)
            *regionIndex = static_cast<int>(i);
        return &memory[i][static_cast<size_t>(offset)];
    }
    return nullptr;
}

uint8_t* SimModule::ByteAt(uint32_t address, int* regionIndex)
{
    return Locate(address, 0, regionIndex);
}

bool SimModule::IsStuck(const uint8_t* cell)
{
    // Compares cell pointers, so a stuck address matches whichever byte index led to the same
    // first byte.
    for (uint32_t address : config.stuckBytes)
        if (ByteAt(address) == cell)
            return true;
    return false;
}

const Fault* SimModule::FindFault(FaultKind kind, int index) const
{
    // The first fault with this kind and index is the one used; any later duplicate has no effect.
    for (const Fault& fault : config.faults)
        if (fault.kind == kind && fault.index == index)
            return &fault;
    return nullptr;
}

int SimModule::Write(const unsigned char* data, size_t length)
{
    if (data == nullptr || length == 0)
        return -1;
    // A report that is refused is not logged, so its retry gets the same index.
    int index = static_cast<int>(reportLog.size() - runStart);
    // Since nothing is logged, the index stays the same and every later write of the run fails as
    // well.
    if (FindFault(FaultKind::WriteError, index) != nullptr)
        return -1;
    if (WriteWaits(index))
        return 0;

    // The report is zero-filled; input longer than 65 bytes is cut, and shorter input leaves the
    // remaining bytes zero.
    Report report{};
    std::copy(data, data + std::min(length, report.size()), report.begin());
    // Saved before Act so that a refused report leaves any earlier pending answer in place.
    const AnswerState answerBefore = answer_;
    reportLog.push_back(report);
    Act(report, index);
    if (!liveFolder.empty() && !StoreChanges()) {
        // Not received: StoreChanges put the memory back, and the same report index comes again.
        reportLog.pop_back();
        answer_ = answerBefore;
        return -1;
    }
    // Cleared so that a write-zero or late fault on the next index starts counting afresh.
    zeroWritesGiven_ = 0;
    lateWaiting_ = false;
    // Reports the full length written, clamped to INT_MAX, even though at most 65 bytes were kept.
    return static_cast<int>(std::min<size_t>(length, INT_MAX));
}

// The report at `index` is not taken yet: hid_write gives 0 while a write-zero
// fault has zeros left to give or a late one its time left to wait.
bool SimModule::WriteWaits(int index)
{
    const Fault* zero = FindFault(FaultKind::WriteZero, index);
    // A negative value means the report is never taken: every write gives 0.
    if (zero != nullptr && zero->value < 0)
        return true;
    // With value 2, the first two calls give 0 and the third goes on to the late check.
    if (zero != nullptr && zeroWritesGiven_ < zero->value) {
        ++zeroWritesGiven_;
        return true;
    }
    if (const Fault* late = FindFault(FaultKind::WriteLate, index)) {
        const auto now = std::chrono::steady_clock::now();
        // The wait starts at the first attempt on this index; Write clears lateWaiting_ once the
        // report is taken, and a value of 0 passes at once.
        if (!lateWaiting_) {
            lateWaiting_ = true;
            lateSince_ = now;
        }
        if (now - lateSince_ < std::chrono::milliseconds(late->value))
            return true;
    }
    return false;
}

void SimModule::NoteChange(size_t region, size_t first, size_t end)
{
    if (changed_.size() < memory.size())
        changed_.resize(memory.size(), {0, 0});
    // The span grows to cover both ranges: [4,5) and then [10,11) give [4,11).
    std::pair<size_t, size_t>& span = changed_[region];
    if (span.first == span.second)
        span = {first, end};
    else
        span = {std::min(span.first, first), std::max(span.second, end)};
    if (liveFolder.empty())
        return;
    // Must run before the bytes change, because it copies their old values.
    const auto bytes = memory[region].begin();
    // A program packet changes its cells one after the other: they make one entry.
    OldBytes* last = undo_.empty() ? nullptr : &undo_.back();
    // An entry covering [10,12) is extended by a change starting at 12 instead of getting a new
    // entry.
    if (last != nullptr && last->region == region && last->first + last->bytes.size() == first)
        last->bytes.insert(last->bytes.end(), bytes + first, bytes + end);
    else
        undo_.push_back({region, first, std::vector<uint8_t>(bytes + first, bytes + end)});
}

void SimModule::NoteChange(const uint8_t* cell, int region)
{
    // The cell's offset within its region's stored bytes.
    const size_t offset = static_cast<size_t>(cell - memory[static_cast<size_t>(region)].data());
    NoteChange(static_cast<size_t>(region), offset, offset + 1);
}

// Puts back what the report changed, newest first, so that a byte changed twice ends as it was.
void SimModule::UndoChanges()
{
    // Going newest first means the oldest saved copy of a byte is written last.
    for (auto old = undo_.rbegin(); old != undo_.rend(); ++old)
        std::copy(old->bytes.begin(), old->bytes.end(), memory[old->region].begin() + old->first);
    undo_.clear();
}

void SimModule::Act(const Report& report, int index)
{
    // A report with no answer clears any answer that was still pending.
    answer_ = AnswerState();
    uint8_t command = ReportCommand(report);
    uint32_t address = ReportAddress(report);
    uint8_t size = ReportSize(report);
    switch (command) {
    case CmdQuery: AnswerQuery(); break;
    case CmdExtendedQuery:
        // The extended-query answer carries only its command byte; the rest stays zero.
        answer_.answer[0] = CmdExtendedQuery;
        answer_.pending = true;
        break;
    case CmdErase: Erase(); break;
    case CmdProgram: Program(address, size, report); break;
    case CmdProgramComplete: Drift(); break;
    case CmdGetData: {
        const Fault* badCount = FindFault(FaultKind::BadCount, index);
        // Without a fault the count is the report's size capped at 58.
        uint8_t count = badCount != nullptr ? static_cast<uint8_t>(badCount->value)
                                            : static_cast<uint8_t>(std::min<size_t>(size, ReportDataSize));
        AnswerGetData(address, count);
        break;
    }
    default: break;  // lock/unlock, reset, application boot and unknown codes: accepted, no answer
    }
    // Answer faults apply only when there is an answer to change.
    if (!answer_.pending)
        return;
    // With no answer pending, any wrong echo or read error set below is never delivered.
    if (FindFault(FaultKind::NoAnswer, index) != nullptr)
        answer_.pending = false;
    if (const Fault* echo = FindFault(FaultKind::WrongEcho, index))
        answer_.answer[0] = static_cast<uint8_t>(echo->value);
    // Read consumes a failing answer and gives -1.
    answer_.fails = FindFault(FaultKind::ReadError, index) != nullptr;
}

void SimModule::AnswerQuery()
{
    answer_.answer[0] = CmdQuery;
    answer_.answer[1] = config.bytesPerPacket;
    answer_.answer[2] = config.family;
    // Record i starts at byte 3 + 9i; with six regions there is no end record, and any region past
    // six is not listed.
    for (size_t i = 0; i < MaxRegions; ++i) {
        uint8_t* record = &answer_.answer[3 + i * RegionRecordSize];
        if (i < config.regions.size()) {
            record[0] = config.regions[i].type;
            PutLE32(record + 1, config.regions[i].address);
            PutLE32(record + 5, config.regions[i].length);
        } else {
            record[0] = RegionListEnd;
            break;
        }
    }
    answer_.answer[MarkerOffset] = config.extendedInfoMarker;
    answer_.pending = true;
}

void SimModule::AnswerGetData(uint32_t address, uint8_t count)
{
    answer_.answer[0] = CmdGetData;
    PutLE32(&answer_.answer[1], address);
    answer_.answer[5] = count;
    // The data ends at the last byte; a count too large for the data area shows its tail only.
    long first = static_cast<long>(AnswerSize) - count;
    for (long at = std::max(first, static_cast<long>(AnswerDataStart)); at < static_cast<long>(AnswerSize); ++at) {
        const uint8_t* cell = Locate(address, static_cast<uint32_t>(at - first), nullptr);
        answer_.answer[at] = cell != nullptr ? *cell : 0xFF;
    }
    answer_.pending = true;
}

void SimModule::Erase()
{
    // Stuck cells are read before the fill and put back after it; EEPROM is never erased.
    std::vector<std::pair<uint8_t*, uint8_t>> kept;
    for (uint32_t address : config.stuckBytes)
        if (uint8_t* cell = ByteAt(address))
            kept.emplace_back(cell, *cell);
    for (size_t i = 0; i < config.regions.size() && i < memory.size(); ++i)
        if (config.regions[i].type == RegionProgram || config.regions[i].type == RegionUserId) {
            // The whole stored region is noted, so while written through the undo list keeps a
            // full copy of it.
            NoteChange(i, 0, memory[i].size());
            std::fill(memory[i].begin(), memory[i].end(), 0xFF);
        }
    for (const auto& cell : kept)
        *cell.first = cell.second;
}

void SimModule::Program(uint32_t address, uint8_t size, const Report& report)
{
    size_t count = std::min<size_t>(size, ReportDataSize);
    // Data is right-aligned: with size 4, the data is the last four bytes of the 65-byte report.
    const uint8_t* data = report.data() + report.size() - count;
    for (size_t k = 0; k < count; ++k) {
        int region = 0;
        uint8_t* cell = Locate(address, static_cast<uint32_t>(k), &region);
        // Cells that are stuck or not mapped are skipped before being noted, so they never enter
        // the undo list.
        if (cell == nullptr || IsStuck(cell))
            continue;
        NoteChange(cell, region);
        // Flash programming can only clear bits; EEPROM cells take the byte as given.
        if (config.regions[region].type == RegionEeprom)
            *cell = data[k];
        else
            *cell &= data[k];
    }
}

void SimModule::Drift()
{
    int region = 0;
    for (uint32_t address : config.driftBytes)
        if (uint8_t* cell = ByteAt(address, &region)) {
            NoteChange(cell, region);
            // Wraps round from 0xFF to 0x00; stuck cells drift too.
            ++*cell;
        }
}

int SimModule::Read(unsigned char* data, size_t length)
{
    if (data == nullptr)
        return -1;
    // Gives 0 while nothing is pending, whether or not the host set nonBlocking.
    if (!answer_.pending || length == 0)
        return 0;
    // The answer is consumed before the fault check, so a read error gives -1 once and then 0.
    answer_.pending = false;
    if (answer_.fails)
        return -1;
    // A short buffer gets the first bytes, and the rest of the answer is lost.
    size_t count = std::min(length, AnswerSize);
    std::copy(answer_.answer.begin(), answer_.answer.begin() + count, data);
    return static_cast<int>(count);
}

SimModule*& AttachedModule()
{
    // A function-local static returned by reference, so callers attach a module by assigning to
    // it; null until they do.
    static SimModule* attached = nullptr;
    return attached;
}

}  // namespace sim
