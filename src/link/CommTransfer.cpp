#include "Comm.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace {

// The stream keeps hexadecimal with base prefix for all later output.
void PrintAddressLine(const char* text, uint32_t address)
{
    std::cout << text << std::hex << std::showbase << address << std::endl;
}

void PutAddress(Comm::CommandPacket& packet, uint32_t address)
{
    for (int i = 0; i < 4; ++i) {
        packet.address[i] = static_cast<uint8_t>(address >> (8 * i));
    }
}

// The device family whose program words end in a fourth byte that is no memory
// cell: an erased word may hold anything there. The image subsystem's family
// table holds the same rule; the link keeps its own copy, as it is handed only
// the family code and depends on no other subsystem.
const uint8_t FamilyWithNoCellFourthByte = 2;
const unsigned FourthByteOfWord = 3;

// Erased bytes of an erased range need not be programmed.
bool IsBlank(const uint8_t* data, unsigned n, uint8_t bytesPerWord, uint8_t deviceFamily)
{
    const bool fourthByteCounts = deviceFamily != FamilyWithNoCellFourthByte;
    for (unsigned k = 0; k < n; ++k) {
        if (!fourthByteCounts && k % bytesPerWord == FourthByteOfWord) {
            continue;
        }
        if (data[k] != 0xFF) {
            return false;
        }
    }
    return true;
}

// A packet never holds more than the report's data area, whatever the device announces.
uint8_t UsablePacketBytes(uint8_t bytesPerPacket)
{
    return std::min<uint8_t>(bytesPerPacket, Comm::PacketDataSize);
}

}  // namespace

bool Comm::ProgramParametersAccepted(uint32_t address, uint8_t bytesPerPacket, uint8_t bytesPerAddress,
                                     uint8_t bytesPerWord, uint32_t endAddress, const unsigned char* buffer)
{
    // A word wider than a packet would leave no room for data and the range would never advance.
    return buffer != nullptr && bytesPerAddress != 0 && address <= endAddress && bytesPerWord != 0 &&
           UsablePacketBytes(bytesPerPacket) >= bytesPerWord;
}

int Comm::Program(uint32_t address, uint8_t bytesPerPacket, uint8_t bytesPerAddress, uint8_t bytesPerWord,
                  uint8_t deviceFamily, uint32_t endAddress, unsigned char* buffer, bool skipBlankPackets)
{
    if (!ProgramParametersAccepted(address, bytesPerPacket, bytesPerAddress, bytesPerWord, endAddress, buffer)) {
        std::cout << "Bad parameters specified when calling program() funciton." << std::endl;
        return Failed;
    }
    const uint8_t packetLimit = UsablePacketBytes(bytesPerPacket);
    const unsigned packetBytes = packetLimit / bytesPerWord * bytesPerWord;
    if (!connected) {
        return NotConnected;
    }
    if (address == endAddress) {
        return Success;
    }

    bool runOpen = false;
    bool lastSentComplete = false;
    while (address < endAddress) {
        CommandPacket packet{};
        packet.command = CmdProgram;
        PutAddress(packet, address);

        const uint32_t remaining = (endAddress - address) * bytesPerAddress;
        unsigned n = packetBytes;
        unsigned dataBytes = packetBytes;
        if (remaining < packetBytes) {
            dataBytes = remaining;
            n = (remaining + bytesPerWord - 1) / bytesPerWord * bytesPerWord;
        }
        uint8_t* slot = packet.data + PacketDataSize - n;
        std::memcpy(slot, buffer, dataBytes);
        std::memset(slot + dataBytes, 0xFF, n - dataBytes);
        packet.size = static_cast<uint8_t>(n);

        // Where the erase left the old bytes, 0xFF is data like any other.
        const bool blank = skipBlankPackets && IsBlank(slot, n, bytesPerWord, deviceFamily);
        if (!blank || runOpen) {
            if (blank) {
                // The first erased packet after a run closes it, in place of its own data.
                packet.command = CmdProgramComplete;
                packet.size = 0;
            }
            const int result = SendPacket(reinterpret_cast<unsigned char*>(&packet), PacketSize);
            if (result != Success) {
                PrintAddressLine("Error during program sending packet with address:  ", address);
                return result;
            }
            runOpen = !blank;
            lastSentComplete = blank;
        }

        if (remaining < packetBytes) {
            break;
        }
        address += packetBytes / bytesPerAddress;
        buffer += packetBytes;
    }

    if (lastSentComplete) {
        return Success;
    }
    CommandPacket complete{};
    complete.command = CmdProgramComplete;
    return SendPacket(reinterpret_cast<unsigned char*>(&complete), PacketSize);
}

int Comm::GetData(uint32_t address, uint8_t bytesPerPacket, uint8_t bytesPerAddress, uint8_t /*bytesPerWord*/,
                  uint32_t endAddress, unsigned char* buffer)
{
    if (!connected) {
        return NotConnected;
    }
    if (buffer == nullptr || endAddress < address || bytesPerPacket == 0 || bytesPerAddress == 0) {
        std::cout << "Error, bad parameters provided to call of GetData()." << std::endl;
        return Failed;
    }
    const uint8_t packetLimit = UsablePacketBytes(bytesPerPacket);

    while (address < endAddress) {
        CommandPacket request{};
        request.command = CmdGetData;
        PutAddress(request, address);
        const uint32_t remaining = (endAddress - address) * bytesPerAddress;
        const uint8_t asked = static_cast<uint8_t>(std::min<uint32_t>(remaining, packetLimit));
        request.size = asked;

        const int sent = SendPacket(reinterpret_cast<unsigned char*>(&request), PacketSize);
        if (sent != Success) {
            PrintAddressLine("Error during verify sending packet with address:  ", address);
            return sent;
        }
        ReplyPacket reply{};
        const int received = ReceivePacket(reinterpret_cast<unsigned char*>(&reply), PacketSize);
        if (received != Success) {
            PrintAddressLine("Error reading packet with address:  ", address);
            return received;
        }

        // A count beyond the request (which is within the data area), zero, or
        // not covering whole addresses would overrun the range, read outside the
        // answer or stall; the transfer stops there.
        const uint8_t n = reply.size;
        if (n == 0 || n > asked || n % bytesPerAddress != 0) {
            PrintAddressLine("Error reading packet with address:  ", address);
            return Failed;
        }
        std::memcpy(buffer, reply.data + PacketDataSize - n, n);
        buffer += n;
        address += n / bytesPerAddress;
    }
    return Success;
}
