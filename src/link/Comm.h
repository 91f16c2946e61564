#ifndef OLMTOOL_LINK_COMM_H
#define OLMTOOL_LINK_COMM_H

#include <chrono>
#include <cstdint>

#include <hidapi.h>

// The link to the module's bootloader: one USB HID device, one report per command.
class Comm {
public:
    hid_device* hidHandle;
    bool connected;

    static const uint32_t SyncWaitTime = 40000;
    // How long SendPacket and ReceivePacket keep polling a device that reports
    // nothing done before they give TimedOut; SyncWaitTime read as milliseconds.
    // Tests shorten it; nothing else changes it.
    static std::chrono::steady_clock::duration pollBound;

    static const unsigned short VendorId = 0x04D8;
    static const unsigned short ProductId = 0x003C;
    static const int PacketSize = 65;
    static const int PacketDataSize = 58;

    enum CommandCode : uint8_t {
        CmdQuery = 2,
        CmdLockUnlockConfig = 3,
        CmdErase = 4,
        CmdProgram = 5,
        CmdProgramComplete = 6,
        CmdGetData = 7,
        CmdReset = 8,
        CmdSignFlash = 9,
        CmdExtendedQuery = 0x0C
    };

    enum ResultCode : int {
        Success = 0,
        NotConnected = 1,
        Failed = 2,
        IncorrectCommand = 3,
        TimedOut = 4
    };

#pragma pack(push, 1)
    // One output report: report ID 0, then the command; multi-byte fields little-endian.
    struct CommandPacket {
        uint8_t reportId;
        uint8_t command;
        uint8_t address[4];
        uint8_t size;
        uint8_t data[PacketDataSize];
    };

    // One input report as read: the report ID does not reach the buffer.
    struct ReplyPacket {
        uint8_t command;
        uint8_t address[4];
        uint8_t size;
        uint8_t data[PacketDataSize];
        uint8_t unused;
    };

    struct RegionEntry {
        uint8_t type;
        uint32_t address;
        uint32_t length;
    };

    struct BootInfo {
        uint8_t command;
        uint8_t bytesPerPacket;
        uint8_t deviceFamily;
        RegionEntry regions[6];
        uint8_t extendedInfoMarker;
        uint8_t rest[6];
        uint8_t unused;
    };

    struct ExtendedQueryInfo {
        uint8_t command;
        uint8_t rest[63];
        uint8_t unused;
    };
#pragma pack(pop)

    Comm();
    ~Comm();

    void PollUSB();
    bool isConnected();
    int open();
    void close();

    int ReadBootloaderInfo(BootInfo* info);
    int ReadExtendedQueryInfo(ExtendedQueryInfo* info);
    int Erase();
    void Reset();
    int LockUnlockConfig(bool lock);
    int SignFlash();

    // skipBlankPackets: the erase has blanked the range, so a packet of erased bytes
    // need not be sent; a range the erase leaves as it is gets every packet.
    int Program(uint32_t address, uint8_t bytesPerPacket, uint8_t bytesPerAddress, uint8_t bytesPerWord,
                uint8_t deviceFamily, uint32_t endAddress, unsigned char* buffer, bool skipBlankPackets);
    // Program's parameter test, which it applies before anything else: a caller
    // may ask it first, so as not to change the module when a range would be refused.
    static bool ProgramParametersAccepted(uint32_t address, uint8_t bytesPerPacket, uint8_t bytesPerAddress,
                                          uint8_t bytesPerWord, uint32_t endAddress, const unsigned char* buffer);
    int GetData(uint32_t address, uint8_t bytesPerPacket, uint8_t bytesPerAddress, uint8_t bytesPerWord,
                uint32_t endAddress, unsigned char* buffer);

    int SendPacket(unsigned char* report, int length);
    int ReceivePacket(unsigned char* buffer, int length);
};

static_assert(sizeof(Comm::CommandPacket) == Comm::PacketSize, "a report is 65 bytes");
static_assert(sizeof(Comm::ReplyPacket) == Comm::PacketSize, "an answer buffer is 65 bytes");
static_assert(sizeof(Comm::RegionEntry) == 9, "a region record is 9 bytes");
static_assert(sizeof(Comm::BootInfo) == Comm::PacketSize, "the query reply is 65 bytes");
static_assert(sizeof(Comm::ExtendedQueryInfo) == Comm::PacketSize, "the extended reply is 65 bytes");

#endif
