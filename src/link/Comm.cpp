#include "Comm.h"

#include <cstring>
#include <iostream>
#include <string>

#include "NodeLock.h"

const uint32_t Comm::SyncWaitTime;
std::chrono::steady_clock::duration Comm::pollBound = std::chrono::milliseconds(Comm::SyncWaitTime);

Comm::Comm() : hidHandle(nullptr), connected(false), nodeLock(-1) {}

// The owner closes the link first; the handle is only forgotten here, but the
// lock goes, so that a later link in this process can have the module.
Comm::~Comm()
{
    hidHandle = nullptr;
    ReleaseNodeLock(nodeLock);
}

void Comm::PollUSB()
{
    hid_device_info* devices = hid_enumerate(VendorId, ProductId);
    connected = devices != nullptr;
    hid_free_enumeration(devices);
}

bool Comm::isConnected()
{
    return connected;
}

namespace {

// The path of the first device that hid_enumerate lists; empty when there is none.
std::string FirstDevicePath()
{
    hid_device_info* devices = hid_enumerate(Comm::VendorId, Comm::ProductId);
    std::string path = devices != nullptr && devices->path != nullptr ? devices->path : "";
    hid_free_enumeration(devices);
    return path;
}

}  // namespace

int Comm::open()
{
    close();
    const std::string path = FirstDevicePath();
    if (!path.empty() && LockNode(path, &nodeLock)) {
        hidHandle = hid_open_path(path.c_str());
        // A node replaced between the lock and the open (or removed and made
        // again) is not the one held: another run may hold the one opened.
        if (hidHandle != nullptr && !NodeLockedAt(path, nodeLock)) {
            hid_close(hidHandle);
            hidHandle = nullptr;
        }
    }
    if (hidHandle == nullptr) {
        ReleaseNodeLock(nodeLock);
        connected = false;
        std::cout << "Unable to open device." << std::endl;
        return NotConnected;
    }
    connected = true;
    hid_set_nonblocking(hidHandle, 1);
    return Success;
}

void Comm::close()
{
    if (hidHandle != nullptr) {
        hid_close(hidHandle);
    }
    hidHandle = nullptr;
    connected = false;
    ReleaseNodeLock(nodeLock);
}

namespace {

// hidapi answers 0 while nothing is done yet; the call is repeated at once, but
// only for as long as the polling bound allows, measured on a monotonic clock
// since a fast HID layer may answer 0 millions of times while the module is busy.
// A write still unfinished at the bound stays pending in the HID layer, which
// would take the next report as part of it: the link is closed then, so that
// the rest of the run fails at once instead of waiting out the bound for every
// command. A missing answer leaves the link open for the next command; but an
// answer is taken for the request it follows without a look at its echo or
// address (GetData's answers), so one that arrives after the bound would be
// taken for the next request's.
enum class AtBound { KeepOpen, Close };

template <typename Transfer>
int PollTransfer(Comm& comm, Transfer transfer, const char* errorLine, AtBound atBound)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const int result = transfer();
        if (result > 0) {
            return Comm::Success;
        }
        if (result == -1) {
            std::cout << errorLine << std::endl;
            comm.close();
            return Comm::Failed;
        }
        if (std::chrono::steady_clock::now() - start >= Comm::pollBound) {
            if (atBound == AtBound::Close) {
                comm.close();
            }
            return Comm::TimedOut;
        }
    }
}

}  // namespace

int Comm::SendPacket(unsigned char* report, int length)
{
    return PollTransfer(
        *this, [&] { return hid_write(hidHandle, report, static_cast<size_t>(length)); }, "Write Failed.",
        AtBound::Close);
}

int Comm::ReceivePacket(unsigned char* buffer, int length)
{
    return PollTransfer(
        *this, [&] { return hid_read(hidHandle, buffer, static_cast<size_t>(length)); }, "Read Failed.",
        AtBound::KeepOpen);
}

namespace {

// Sends a command without address or data and reads the answer into `reply`,
// which must echo the command.
int Query(Comm& comm, uint8_t code, unsigned char* reply)
{
    if (!comm.isConnected()) {
        return Comm::NotConnected;
    }
    Comm::CommandPacket packet{};
    packet.command = code;
    const int sent = comm.SendPacket(reinterpret_cast<unsigned char*>(&packet), Comm::PacketSize);
    if (sent == Comm::Failed) {
        comm.close();
        return Comm::Failed;
    }
    if (sent == Comm::TimedOut) {
        return Comm::TimedOut;
    }
    std::memset(reply, 0, Comm::PacketSize);
    const int received = comm.ReceivePacket(reply, Comm::PacketSize);
    // A reply that never arrived is still zero, so it fails the echo test too.
    if (reply[0] != code) {
        std::cout << "Received incorrect command." << std::endl;
        return Comm::IncorrectCommand;
    }
    if (received == Comm::Failed) {
        comm.close();
    }
    return received;
}

int SendCommand(Comm& comm, uint8_t code, uint8_t flag = 0)
{
    Comm::CommandPacket packet{};
    packet.command = code;
    packet.address[0] = flag;
    return comm.SendPacket(reinterpret_cast<unsigned char*>(&packet), Comm::PacketSize);
}

}  // namespace

int Comm::ReadBootloaderInfo(BootInfo* info)
{
    return Query(*this, CmdQuery, reinterpret_cast<unsigned char*>(info));
}

int Comm::ReadExtendedQueryInfo(ExtendedQueryInfo* info)
{
    return Query(*this, CmdExtendedQuery, reinterpret_cast<unsigned char*>(info));
}

int Comm::Erase()
{
    if (!connected) {
        std::cout << "Device not connected." << std::endl;
        return NotConnected;
    }
    const int result = SendCommand(*this, CmdErase);
    if (result != Success) {
        std::cout << "Erasing Device Failed." << std::endl;
    }
    return result;
}

void Comm::Reset()
{
    if (!connected) {
        return;
    }
    std::cout << "Sending Reset Command..." << std::endl;
    if (SendCommand(*this, CmdReset) != Success) {
        std::cout << "Sending reset command failed." << std::endl;
    }
}

int Comm::LockUnlockConfig(bool lock)
{
    if (!connected) {
        std::cout << "Device not connected." << std::endl;
        return NotConnected;
    }
    std::cout << (lock ? "Locking Config Bits..." : "Unlocking Config Bits...") << std::endl;
    const int result = SendCommand(*this, CmdLockUnlockConfig, lock ? 1 : 0);
    if (result != Success) {
        std::cout << "Unseccessfully send unlock command." << std::endl;
    }
    return result;
}

int Comm::SignFlash()
{
    std::cout << "Sending Application Boot command..." << std::endl;
    if (!connected) {
        return NotConnected;
    }
    const int result = SendCommand(*this, CmdSignFlash);
    if (result == Failed) {
        close();
    }
    return result;
}
