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

    enum ResultCode : int { Success = 0, NotConnected = 1, Failed = 2, IncorrectCommand = 3, TimedOut = 4 };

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

    // Every command below gives a ResultCode and prints its own failure lines on
    // standard output. A failed HID write or read, and a write still unfinished
    // at pollBound, close the link: every later command then gives NotConnected
    // (or its own failure) at once. An answer that does not come within
    // pollBound leaves the link open.

    // A link that is not connected; nothing is opened.
    Comm();
    // Forgets the handle without closing it: the owner calls close() first.
    ~Comm();

    // Looks once for a device with VendorId and ProductId: connected tells
    // whether one is attached. Opens nothing, prints nothing.
    void PollUSB();
    bool isConnected();
    // Opens the first matching device with non-blocking reads: Success, or
    // NotConnected with "Unable to open device." (the link is then not connected).
    int open();
    // Closes the device if open; the link is not connected afterwards. Safe to repeat.
    void close();

    // The query (and the extended query): one command report, one answer into
    // `info`, which must echo the command. NotConnected, nothing sent; Failed
    // after "Write Failed." or "Read Failed." (link closed); TimedOut when the
    // report could not be written in time (link closed); IncorrectCommand with
    // "Received incorrect command." when the answer does not echo the command,
    // also when none came (link open). `info` keeps what arrived.
    int ReadBootloaderInfo(BootInfo* info);
    int ReadExtendedQueryInfo(ExtendedQueryInfo* info);
    // The erase command; no answer is read. NotConnected with "Device not
    // connected."; a failed or unfinished write prints "Erasing Device Failed."
    // after the write's own line and gives Failed or TimedOut (link closed).
    int Erase();
    // Sends the reset command when connected, with "Sending Reset Command..."
    // (and "Sending reset command failed." when the write fails).
    void Reset();
    // Sends the lock (true) or unlock command for the configuration bits,
    // announcing it; "Device not connected." when not connected.
    int LockUnlockConfig(bool lock);
    // Sends the application-boot command after announcing it.
    int SignFlash();

    // Programs device addresses [address, endAddress) from `buffer` in packets
    // of whole words (at most PacketDataSize bytes), closing each run of program
    // reports with one program-complete report; no answer is read.
    // skipBlankPackets: the erase has blanked the range, so a packet of erased
    // bytes need not be sent; a range the erase leaves as it is gets every packet.
    // Failed with "Bad parameters specified when calling program() funciton."
    // when ProgramParametersAccepted refuses (tested first, nothing sent);
    // NotConnected; Success for an empty range, nothing sent; a failed send's
    // result after "Error during program sending packet with address:  " and
    // the address (link closed). Packets already sent stay programmed.
    int Program(uint32_t address, uint8_t bytesPerPacket, uint8_t bytesPerAddress, uint8_t bytesPerWord,
                uint8_t deviceFamily, uint32_t endAddress, unsigned char* buffer, bool skipBlankPackets);
    // Program's parameter test, which it applies before anything else: a caller
    // may ask it first, so as not to change the module when a range would be refused.
    static bool ProgramParametersAccepted(uint32_t address, uint8_t bytesPerPacket, uint8_t bytesPerAddress,
                                          uint8_t bytesPerWord, uint32_t endAddress, const unsigned char* buffer);
    // Reads device addresses [address, endAddress) into `buffer`, one request
    // and one answer per packet of at most PacketDataSize bytes. NotConnected,
    // printing nothing; Failed with "Error, bad parameters provided to call of
    // GetData()."; Success for an empty range, nothing sent; a failed send's or
    // receive's result after "Error during verify sending packet with
    // address:  " or "Error reading packet with address:  " and the address; an
    // answer whose count is 0, above the count asked or not whole addresses
    // gives Failed with the second line (link open). `buffer` keeps what was
    // read before a failure; nothing is written past the range.
    int GetData(uint32_t address, uint8_t bytesPerPacket, uint8_t bytesPerAddress, uint8_t bytesPerWord,
                uint32_t endAddress, unsigned char* buffer);

    // One report out (report ID first) or one answer in, polled until done or
    // pollBound. Success; Failed after "Write Failed." or "Read Failed." (link
    // closed); TimedOut (closing the link after an unfinished write only).
    int SendPacket(unsigned char* report, int length);
    int ReceivePacket(unsigned char* buffer, int length);
};

static_assert(sizeof(Comm::CommandPacket) == Comm::PacketSize, "a report is 65 bytes");
static_assert(sizeof(Comm::ReplyPacket) == Comm::PacketSize, "an answer buffer is 65 bytes");
static_assert(sizeof(Comm::RegionEntry) == 9, "a region record is 9 bytes");
static_assert(sizeof(Comm::BootInfo) == Comm::PacketSize, "the query reply is 65 bytes");
static_assert(sizeof(Comm::ExtendedQueryInfo) == Comm::PacketSize, "the extended reply is 65 bytes");

#endif
