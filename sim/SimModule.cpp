#include "SimModule.h"

#include <algorithm>
#include <climits>

namespace sim {

namespace {

const size_t ReportDataSize = 58;
const size_t AnswerSize = 64;
const size_t AnswerDataStart = 6;
const size_t RegionRecords = 6;
const size_t RegionRecordSize = 9;
const size_t MarkerOffset = 57;
// Keeps huge regions affordable: bytes beyond it read as erased and ignore writes.
const uint64_t MaxStoredRegionBytes = 16u * 1024u * 1024u;

const uint32_t ApplicationBytes = 0x2000;

// Families whose program memory holds more than one byte per address; every
// other memory, and every other family, holds one. The host's image subsystem
// has a family table of its own with the same sizes: the module keeps this copy
// because it is the device, which knows its layout whatever the host believes.
struct FamilyLayout {
    uint8_t family;
    unsigned programBytesPerAddress;
};
const FamilyLayout FamilyLayouts[] = {{2, 2}, {4, 2}};

// The record of a module as production calibrated it, before the identity of a module kind.
// clang-format off
const uint8_t BaseRecord[256] = {
    0xE2, 0xF8, 0x83, 0x1D, 0x0A, 0x00, 0x00, 0x31, 0xB2, 0x2C, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x23, 0x25, 0x00, 0x27, 0x21, 0x0D, 0x25, 0x23, 0x09, 0x25, 0x22, 0x00, 0x18, 0x26, 0x28, 0x26,
    0xF3, 0xF6, 0xF4, 0xF7, 0x1E, 0x20, 0x1D, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x80, 0xFF, 0x12, 0x02, 0x21, 0xFF, 0xFF, 0xFF, 0x47, 0x22, 0x21, 0x4E, 0x98, 0xFF, 0xFF, 0xFF,
    0x02, 0x03, 0x02, 0x02, 0x05, 0x06, 0x05, 0x04, 0x07, 0x07, 0x08, 0x07, 0x08, 0x09, 0x08, 0x08,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x41, 0x11, 0x3F, 0x10, 0x42, 0x0F, 0x40, 0x12,
    0xFD, 0x9C, 0x01, 0x82, 0x91, 0xFF, 0xFF, 0xFF, 0xFD, 0x9F, 0x01, 0xB1, 0x8F, 0xFF, 0xFF, 0xFF,
    0xFC, 0x00, 0x61, 0x00, 0x52, 0x00, 0x00, 0x5F, 0x0F, 0x05, 0x51, 0x07, 0x00, 0x08, 0xC1, 0x00,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x05, 0x5B, 0x07, 0x00, 0x66, 0x0D, 0x00,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'T',  0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0x3A, 0x91, 0x5E, 0x07, 0xC4, 0x2B, 0x86, 0xF0, 0x19, 0x6D, 0xA2, 0x54, 0xE8, 0x0B, 0x73, 0xCF,
};
// clang-format on

const size_t LabelOffset = 192;
const size_t SerialOffset = 224;
const uint8_t TextEnd = 0x0D;

// What tells one module kind from the other.
struct Identity {
    const char* label;
    const char* serial;
    uint8_t userId[8];
};

const Identity TxIdentity = {"OLM4K-TX-0412", "K7Q3M9X2P4", {0, 1, 0, 3, 0, 0, 0, 3}};
const Identity RxIdentity = {"OLM4K-RX-0412", "R5T8W2N6C1", {8, 1, 0, 3, 0, 0, 0, 3}};

void PutText(std::vector<uint8_t>& record, size_t offset, const char* text)
{
    for (; *text != '\0'; ++text)
        record[offset++] = static_cast<uint8_t>(*text);
    record[offset] = TextEnd;
}

void PutLE32(uint8_t* at, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        at[k] = static_cast<uint8_t>(value >> (8 * k));
}

SimModule ModuleOf(const Identity& identity)
{
    SimModule module;
    module.config.regions = {
        {RegionProgram, 0x001000, 0xF000}, {RegionEeprom, 0xF00000, 256}, {RegionUserId, 0x200000, 8}};
    module.ResetMemory();

    std::vector<uint8_t>& application = module.memory[0];
    for (uint32_t k = 0; k < ApplicationBytes; ++k)
        application[k] = static_cast<uint8_t>((k * 37 + 11) % 251);

    std::vector<uint8_t>& record = module.memory[1];
    record.assign(BaseRecord, BaseRecord + sizeof BaseRecord);
    PutText(record, LabelOffset, identity.label);
    PutText(record, SerialOffset, identity.serial);

    module.memory[2].assign(identity.userId, identity.userId + sizeof identity.userId);
    return module;
}

}  // namespace

SimModule SimModule::TxModule()
{
    return ModuleOf(TxIdentity);
}

SimModule SimModule::RxModule()
{
    return ModuleOf(RxIdentity);
}

unsigned SimModule::BytesPerAddress(uint8_t type) const
{
    if (type == RegionProgram)
        for (const FamilyLayout& layout : FamilyLayouts)
            if (layout.family == config.family)
                return layout.programBytesPerAddress;
    return 1;
}

void SimModule::ResetMemory()
{
    memory.resize(config.regions.size());
    for (size_t i = 0; i < config.regions.size(); ++i) {
        const Region& region = config.regions[i];
        uint64_t bytes = static_cast<uint64_t>(region.length) * BytesPerAddress(region.type);
        memory[i].resize(static_cast<size_t>(std::min(bytes, MaxStoredRegionBytes)), 0xFF);
    }
}

// Byte `byteIndex` of the bytes that start at device address `address`.
uint8_t* SimModule::Locate(uint32_t address, uint32_t byteIndex, int* regionIndex)
{
    for (size_t i = 0; i < config.regions.size(); ++i) {
        const Region& region = config.regions[i];
        if (region.type != RegionProgram && region.type != RegionEeprom && region.type != RegionUserId)
            continue;
        unsigned bpa = BytesPerAddress(region.type);
        uint64_t target = static_cast<uint64_t>(address) + byteIndex / bpa;
        if (target < region.address || target - region.address >= region.length)
            continue;
        uint64_t offset = (target - region.address) * bpa + byteIndex % bpa;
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
    for (uint32_t address : config.stuckBytes)
        if (ByteAt(address) == cell)
            return true;
    return false;
}

const Fault* SimModule::FindFault(FaultKind kind, int index) const
{
    for (const Fault& fault : config.faults)
        if (fault.kind == kind && fault.index == index)
            return &fault;
    return nullptr;
}

int SimModule::Write(const unsigned char* data, size_t length)
{
    if (data == nullptr || length == 0)
        return -1;
    int index = static_cast<int>(reportLog.size() - runStart);
    if (FindFault(FaultKind::WriteError, index) != nullptr)
        return -1;
    if (WriteWaits(index))
        return 0;

    Report report{};
    std::copy(data, data + std::min(length, report.size()), report.begin());
    reportLog.push_back(report);
    Act(report, index);
    if (!liveFolder.empty())
        StoreChanges();
    return static_cast<int>(std::min<size_t>(length, INT_MAX));
}

// The report at `index` is not taken yet: hid_write gives 0 while a write-zero
// fault has zeros left to give or a late one its time left to wait.
bool SimModule::WriteWaits(int index)
{
    const Fault* zero = FindFault(FaultKind::WriteZero, index);
    if (zero != nullptr && zero->value < 0)
        return true;
    if (zero != nullptr && zeroWritesGiven_ < zero->value) {
        ++zeroWritesGiven_;
        return true;
    }
    if (const Fault* late = FindFault(FaultKind::WriteLate, index)) {
        const auto now = std::chrono::steady_clock::now();
        if (!lateWaiting_) {
            lateWaiting_ = true;
            lateSince_ = now;
        }
        if (now - lateSince_ < std::chrono::milliseconds(late->value))
            return true;
    }
    zeroWritesGiven_ = 0;
    lateWaiting_ = false;
    return false;
}

void SimModule::NoteChange(size_t region, size_t first, size_t end)
{
    if (changed_.size() < memory.size())
        changed_.resize(memory.size(), {0, 0});
    std::pair<size_t, size_t>& span = changed_[region];
    if (span.first == span.second)
        span = {first, end};
    else
        span = {std::min(span.first, first), std::max(span.second, end)};
}

void SimModule::NoteChange(const uint8_t* cell, int region)
{
    const size_t offset = static_cast<size_t>(cell - memory[static_cast<size_t>(region)].data());
    NoteChange(static_cast<size_t>(region), offset, offset + 1);
}

void SimModule::Act(const Report& report, int index)
{
    answerPending_ = false;
    answerFails_ = false;
    answer_.fill(0);
    uint8_t command = ReportCommand(report);
    uint32_t address = ReportAddress(report);
    uint8_t size = ReportSize(report);
    switch (command) {
    case CmdQuery: AnswerQuery(); break;
    case CmdExtendedQuery:
        answer_[0] = CmdExtendedQuery;
        answerPending_ = true;
        break;
    case CmdErase: Erase(); break;
    case CmdProgram: Program(address, size, report); break;
    case CmdProgramComplete: Drift(); break;
    case CmdGetData: {
        const Fault* badCount = FindFault(FaultKind::BadCount, index);
        uint8_t count = badCount != nullptr ? static_cast<uint8_t>(badCount->value)
                                            : static_cast<uint8_t>(std::min<size_t>(size, ReportDataSize));
        AnswerGetData(address, count);
        break;
    }
    default: break;  // lock/unlock, reset, application boot and unknown codes: accepted, no answer
    }
    if (!answerPending_)
        return;
    if (FindFault(FaultKind::NoAnswer, index) != nullptr)
        answerPending_ = false;
    if (const Fault* echo = FindFault(FaultKind::WrongEcho, index))
        answer_[0] = static_cast<uint8_t>(echo->value);
    answerFails_ = FindFault(FaultKind::ReadError, index) != nullptr;
}

void SimModule::AnswerQuery()
{
    answer_[0] = CmdQuery;
    answer_[1] = config.bytesPerPacket;
    answer_[2] = config.family;
    for (size_t i = 0; i < RegionRecords; ++i) {
        uint8_t* record = &answer_[3 + i * RegionRecordSize];
        if (i < config.regions.size()) {
            record[0] = config.regions[i].type;
            PutLE32(record + 1, config.regions[i].address);
            PutLE32(record + 5, config.regions[i].length);
        } else {
            record[0] = RegionListEnd;
            break;
        }
    }
    answer_[MarkerOffset] = config.extendedInfoMarker;
    answerPending_ = true;
}

void SimModule::AnswerGetData(uint32_t address, uint8_t count)
{
    answer_[0] = CmdGetData;
    PutLE32(&answer_[1], address);
    answer_[5] = count;
    // The data ends at the last byte; a count too large for the data area shows its tail only.
    long first = static_cast<long>(AnswerSize) - count;
    for (long at = std::max(first, static_cast<long>(AnswerDataStart)); at < static_cast<long>(AnswerSize); ++at) {
        const uint8_t* cell = Locate(address, static_cast<uint32_t>(at - first), nullptr);
        answer_[at] = cell != nullptr ? *cell : 0xFF;
    }
    answerPending_ = true;
}

void SimModule::Erase()
{
    std::vector<std::pair<uint8_t*, uint8_t>> kept;
    for (uint32_t address : config.stuckBytes)
        if (uint8_t* cell = ByteAt(address))
            kept.emplace_back(cell, *cell);
    for (size_t i = 0; i < config.regions.size() && i < memory.size(); ++i)
        if (config.regions[i].type == RegionProgram || config.regions[i].type == RegionUserId) {
            std::fill(memory[i].begin(), memory[i].end(), 0xFF);
            NoteChange(i, 0, memory[i].size());
        }
    for (const auto& cell : kept)
        *cell.first = cell.second;
}

void SimModule::Program(uint32_t address, uint8_t size, const Report& report)
{
    size_t count = std::min<size_t>(size, ReportDataSize);
    const uint8_t* data = report.data() + report.size() - count;
    for (size_t k = 0; k < count; ++k) {
        int region = 0;
        uint8_t* cell = Locate(address, static_cast<uint32_t>(k), &region);
        if (cell == nullptr || IsStuck(cell))
            continue;
        // Flash programming can only clear bits; EEPROM cells take the byte as given.
        if (config.regions[region].type == RegionEeprom)
            *cell = data[k];
        else
            *cell &= data[k];
        NoteChange(cell, region);
    }
}

void SimModule::Drift()
{
    int region = 0;
    for (uint32_t address : config.driftBytes)
        if (uint8_t* cell = ByteAt(address, &region)) {
            ++*cell;
            NoteChange(cell, region);
        }
}

int SimModule::Read(unsigned char* data, size_t length)
{
    if (data == nullptr)
        return -1;
    if (!answerPending_ || length == 0)
        return 0;
    answerPending_ = false;
    if (answerFails_)
        return -1;
    size_t count = std::min(length, AnswerSize);
    std::copy(answer_.begin(), answer_.begin() + count, data);
    return static_cast<int>(count);
}

SimModule*& AttachedModule()
{
    static SimModule* attached = nullptr;
    return attached;
}

}  // namespace sim
