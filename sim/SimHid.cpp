// The hid_* calls of the link, answered by the attached simulated module.

#include <hidapi.h>

#include <cstring>

#include "SimModule.h"
#ifdef OLMSIM_PRELOAD
#include "SimPreload.h"
#endif

struct hid_device_ {
    // The module this handle was opened on; a handle outlives a detached module as an error.
    sim::SimModule* module;
};

namespace {

const unsigned short BootloaderVendor = 0x04D8;
const unsigned short BootloaderProduct = 0x003C;
const char DevicePath[] = "sim:olm-bootloader";

sim::SimModule* Module()
{
#ifdef OLMSIM_PRELOAD
    sim::AttachKeptModule();
#endif
    return sim::AttachedModule();
}

bool Matches(unsigned short vendor_id, unsigned short product_id)
{
    return (vendor_id == 0 || vendor_id == BootloaderVendor) && (product_id == 0 || product_id == BootloaderProduct);
}

sim::SimModule* ModuleOf(hid_device* dev)
{
    sim::SimModule* module = Module();
    return dev != nullptr && dev->module == module ? module : nullptr;
}

}  // namespace

struct hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    sim::SimModule* module = Module();
    if (module == nullptr || !module->config.present || !Matches(vendor_id, product_id))
        return nullptr;
    hid_device_info* info = new hid_device_info{};
    info->path = new char[sizeof DevicePath];
    std::memcpy(info->path, DevicePath, sizeof DevicePath);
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

hid_device* hid_open(unsigned short vendor_id, unsigned short product_id, const wchar_t* /*serial_number*/)
{
    sim::SimModule* module = Module();
    if (module == nullptr || !module->config.present || module->config.openFails || !Matches(vendor_id, product_id))
        return nullptr;
    ++module->openHandles;
    return new hid_device{module};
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
    delete dev;
#ifdef OLMSIM_PRELOAD
    sim::StoreKeptModule();
#endif
}
