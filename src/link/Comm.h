#ifndef OLMTOOL_LINK_COMM_H
#define OLMTOOL_LINK_COMM_H

#include <chrono>
#include <cstdint>

#include <hidapi.h>

// The link to the module's bootloader: one USB HID device, one report per command.
class Comm {
public:
    // Public for reading; only Comm's own calls write these three, as open()
    // pairs the handle with the node's lock, close() lets go of both, and a
    // caller that set them would break that pairing.
    // The open device; nullptr when none.
    hid_device* hidHandle;
    // Set by PollUSB (a device is listed), open() (it opened) and close() (false).
    bool connected;
    // The module's node, held open for its lock while the link is open; -1 when none is held.
    int nodeLock;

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

    // One record of the query reply's region list, as the device sends it.
    struct RegionEntry {
        uint8_t type;      // 1 program memory, 2 EEPROM, 3 configuration, 4 user ID; 0xFF ends the list
        uint32_t address;  // first device address
        uint32_t length;   // in device addresses, not bytes: a family may hold more than one byte per address
    };

    // The query reply as read (the report ID does not reach the buffer).
    struct BootInfo {
        uint8_t command;         // echoes CmdQuery
        uint8_t bytesPerPacket;  // data bytes the device takes in one report
        uint8_t deviceFamily;
        RegionEntry regions[6];      // up to six records, ended early by a type of 0xFF
        uint8_t extendedInfoMarker;  // 0xA5: the device also answers the extended query
        uint8_t rest[6];
        uint8_t unused;
    };

    struct ExtendedQueryInfo {
        uint8_t command;
        uint8_t rest[63];
        uint8_t unused;
    };
#pragma pack(pop)

    // Every command below but Reset gives a ResultCode and prints its own
    // failure lines on standard output. A failed HID write or read, and a write
    // still unfinished at pollBound, close the link: every later command then
    // gives NotConnected (or its own failure) at once. An answer that does not
    // come within pollBound leaves the link open.

    // A link that is not connected; nothing is opened.
    Comm();
    // Forgets the handle without closing it (the owner calls close() first), and lets go of the lock.
    ~Comm();

    // Looks once for a device with VendorId and ProductId: connected tells
    // whether one is attached. Opens nothing, prints nothing: a link it marks
    // connected has no handle yet, so open() must come before any command. On
    // an open link only `connected` changes; the handle and the lock stay.
    void PollUSB();
    bool isConnected();
    // Closes the link if open, then opens the first device that hid_enumerate
    // lists for VendorId and ProductId, by its path, with non-blocking reads,
    // and holds it alone until close() (see NodeLock.h). Success, or
    // NotConnected with "Unable to open device." when
    //  - none is listed;
    //  - its node does not open (no permission);
    //  - another link holds the module (in another process or in this one);
    //  - hid_open_path fails;
    //  - the path no longer names the node locked (replaced or removed since
    //    the lock), so what hid_open_path opened may be another run's: that
    //    handle is closed again.
    // The link is then not connected and nothing is held.
    int open();
    // Closes the device if open and lets go of the module; the link is not
    // connected afterwards. Safe to repeat.
    void close();

    // The query (and the extended query): one command report, one answer into
    // `info`, which must echo the command.
    //  - NotConnected, nothing sent or printed.
    //  - Failed after "Write Failed.", or TimedOut when the report could not be
    //    written in time: the link closed, `info` untouched in both.
    //  - Otherwise `info` is zeroed and takes what arrives. The echo test comes
    //    before the read's result, so IncorrectCommand with "Received incorrect
    //    command." when no answer came (link open), when the answer does not
    //    echo the command (link open), and after a failed read's "Read Failed."
    //    (link closed).
    int ReadBootloaderInfo(BootInfo* info);
    int ReadExtendedQueryInfo(ExtendedQueryInfo* info);
    // The erase command; no answer is read. NotConnected with "Device not
    // connected."; Failed with "Write Failed." and "Erasing Device Failed.";
    // TimedOut with "Erasing Device Failed." alone (link closed in both).
    int Erase();
    // Not called by the tool. Gives no result: nothing when not connected, else
    // "Sending Reset Command..." and the reset command, with "Sending reset
    // command failed." after a failed write's "Write Failed." or after an
    // unfinished write (link closed).
    void Reset();
    // Not called by the tool. The lock (true) or unlock command for the
    // configuration bits: NotConnected with "Device not connected."; else
    // "Locking Config Bits..." or "Unlocking Config Bits...", and after a
    // failed write's "Write Failed." or after an unfinished write
    // "Unseccessfully send unlock command." (after a lock too; link closed).
    int LockUnlockConfig(bool lock);
    // Not called by the tool. The application-boot command: "Sending
    // Application Boot command..." comes first, also before NotConnected; a
    // failed write adds "Write Failed.", an unfinished one nothing (link closed
    // in both).
    int SignFlash();

    // Programs device addresses [address, endAddress) from `buffer`, which holds
    // (endAddress - address) * bytesPerAddress bytes. The caller makes a word a
    // whole number of addresses (bytesPerWord a multiple of bytesPerAddress);
    // it is not checked.
    //  - Packets of bytesPerPacket bytes (at most PacketDataSize) cut down to
    //    whole words, each next address counted as the bytes sent /
    //    bytesPerAddress; the last one filled up to a whole word with 0xFF.
    //  - Each run of program reports is closed by one program-complete report;
    //    no answer is read.
    //  - skipBlankPackets: the erase has blanked the range, so a packet of 0xFF
    //    bytes is not sent (in family 2 each word's fourth byte is not looked
    //    at); a range of such packets alone still gets one program-complete.
    //    Without it, every packet is sent.
    // Results:
    //  - Failed with "Bad parameters specified when calling program() funciton."
    //    when ProgramParametersAccepted refuses (tested first, nothing sent).
    //  - NotConnected, printing nothing.
    //  - Success for an empty range, nothing sent.
    //  - A failed or unfinished send gives its result (link closed) after
    //    "Error during program sending packet with address:  " and the address,
    //    in hexadecimal with base prefix (std::cout keeps both), except for the
    //    last program-complete report, which prints no address line. Packets
    //    already sent stay programmed.
    int Program(uint32_t address, uint8_t bytesPerPacket, uint8_t bytesPerAddress, uint8_t bytesPerWord,
                uint8_t deviceFamily, uint32_t endAddress, unsigned char* buffer, bool skipBlankPackets);
    // Program's parameter test, which it applies before anything else: a caller
    // may ask it first, so as not to change the module when a range would be refused.
    static bool ProgramParametersAccepted(uint32_t address, uint8_t bytesPerPacket, uint8_t bytesPerAddress,
                                          uint8_t bytesPerWord, uint32_t endAddress, const unsigned char* buffer);
    // Reads device addresses [address, endAddress) into `buffer`, which takes
    // (endAddress - address) * bytesPerAddress bytes, one request and one
    // answer per packet of at most bytesPerPacket bytes (and at most
    // PacketDataSize); bytesPerWord is not used. `buffer` keeps what was read
    // before a failure; nothing is written past the range.
    //  - NotConnected, printing nothing.
    //  - Failed with "Error, bad parameters provided to call of GetData().".
    //  - Success for an empty range, nothing sent.
    //  - A failed send's or receive's result after "Error during verify sending
    //    packet with address:  " or "Error reading packet with address:  " and
    //    the address (hexadecimal with base prefix, which std::cout keeps).
    //  - Failed with the second line (link open) for an answer whose count is
    //    0, above the count asked or not whole addresses.
    int GetData(uint32_t address, uint8_t bytesPerPacket, uint8_t bytesPerAddress, uint8_t bytesPerWord,
                uint32_t endAddress, unsigned char* buffer);

    // One report out (report ID first) or one answer in, polled until done or
    // pollBound; the link must be open (a handle from open()), as neither
    // looks at `connected`. Success; Failed after "Write Failed." or "Read Failed." (link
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
