// The hid_* calls of the link, answered by the attached simulated module.

#include <fcntl.h>
#include <hidapi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>

#include "SimModule.h"
#ifdef OLMSIM_PRELOAD
#include "SimPreload.h"
#endif

struct hid_device_ {
    // The module this handle was opened on; a handle outlives a detached module as an error.
    sim::SimModule* module;
    // The device node, held open read-write while the handle is, as hidraw holds /dev/hidrawN.
    int node;
};

namespace {

const unsigned short BootloaderVendor = 0x04D8;
const unsigned short BootloaderProduct = 0x003C;

sim::SimModule* Module()
{
#ifdef OLMSIM_PRELOAD
    sim::KeptFolder();  // attaches the kept module
#endif
    return sim::AttachedModule();
}

// The node of a module kept in memory only: a file of its own, removed when the
// process exits normally (a killed process leaves it behind).
struct TemporaryNode {
    std::string path;

    TemporaryNode()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/olmsim-" +
                              sim::NodeFileName + "-XXXXXX";
        const int descriptor = mkstemp(&pattern[0]);
        if (descriptor >= 0) {
            close(descriptor);
            path = pattern;
        }
    }
    ~TemporaryNode()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
};

// A real file stands for the device node, so that what the host does to the node
// (a lock, stray bytes) happens to a file: in the module's folder when it has one.
const std::string& NodePath()
{
#ifdef OLMSIM_PRELOAD
    static const std::string kept = sim::KeptFolder().empty() ? "" : sim::KeptFolder() + "/" + sim::NodeFileName;
    if (!kept.empty())
        return kept;
#endif
    static const TemporaryNode node;
    return node.path;
}

bool Matches(unsigned short vendor_id, unsigned short product_id)
{
    return (vendor_id == 0 || vendor_id == BootloaderVendor) && (product_id == 0 || product_id == BootloaderProduct);
}

// The node held open, or -1 when it does not open at once as a regular file.
int OpenNode(const char* path)
{
    const int node = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (node >= 0 && (fstat(node, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(node);
        return -1;
    }
    return node;
}

sim::SimModule* ModuleOf(hid_device* dev)
{
    sim::SimModule* module = Module();
    return dev != nullptr && dev->module == module ? module : nullptr;
}

}  // namespace

struct hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
#ifdef OLMSIM_PRELOAD
    sim::LookForKeptModule();
#endif
    sim::SimModule* module = Module();
    if (module == nullptr || !module->config.present || !Matches(vendor_id, product_id))
        return nullptr;
    const std::string& node = NodePath();
    // Made when missing, in a module folder made for it when that is missing too;
    // never waited on: something other than a file there (a FIFO) makes the open
    // fail, as a node that is no device would.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(node).parent_path(), ignored);
    const int created = open(node.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (created >= 0)
        close(created);
    hid_device_info* info = new hid_device_info{};
    info->path = new char[node.size() + 1];
    std::memcpy(info->path, node.c_str(), node.size() + 1);
    info->vendor_id = BootloaderVendor;
    info->product_id = BootloaderProduct;
    info->bus_type = HID_API_BUS_USB;
    return info;
}

void hid_free_enumeration(struct hid_device_info* devs)
{
    while (devs != nullptr) {
        hid_device_info* next = devs->next;
        delete[] devs->path;
        delete devs;
        devs = next;
    }
}

hid_device* hid_open_path(const char* path)
{
    if (Module() == nullptr || path == nullptr || NodePath() != path)
        return nullptr;
    const int node = OpenNode(path);
    if (node < 0)
        return nullptr;
    bool opened = true;
#ifdef OLMSIM_PRELOAD
    opened = sim::OpenKeptModule();
#endif
    sim::SimModule* module = Module();
    if (!opened || !module->config.present || module->config.openFails) {
        close(node);
        return nullptr;
    }
    ++module->openHandles;
    return new hid_device{module, node};
}

int hid_set_nonblocking(hid_device* dev, int nonblock)
{
    sim::SimModule* module = ModuleOf(dev);
    if (module == nullptr)
        return -1;
    module->nonBlocking = nonblock != 0;
    return 0;
}

int hid_write(hid_device* dev, const unsigned char* data, size_t length)
{
    sim::SimModule* module = ModuleOf(dev);
    return module != nullptr ? module->Write(data, length) : -1;
}

int hid_read(hid_device* dev, unsigned char* data, size_t length)
{
    sim::SimModule* module = ModuleOf(dev);
    return module != nullptr ? module->Read(data, length) : -1;
}

void hid_close(hid_device* dev)
{
    if (sim::SimModule* module = ModuleOf(dev))
        --module->openHandles;
    if (dev != nullptr)
        close(dev->node);
    delete dev;
}
