// The physical-function side of the gigabit module's SR-IOV support: turning
// the virtual functions of an open ZV16 physical function on and off (through
// the kernel's VF count file where the kernel offers it, else through the
// SR-IOV capability and the PF's registers while no OS driver holds the PF),
// listing the enabled VFs as locations, the device record of a VF location,
// the VF number a location carries, and the VFs' station addresses.
#include <stdio.h>
#include <string.h>

#include <memory>

#include "kzq6x_vf.h"
#include "module_entries.h"
#include "module_table.h"
#include "netdriver.h"
#include "os_platform.h"
#include "shared/tavo_regs.h"
#include "shared/tavo_vf.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_pci.h"
#include "zel_pciexp.h"

namespace {

using namespace zel::module0;

constexpr u32 kPfBar1Dword = 5;
constexpr u32 kMultipleQueuesControl = 0x05818;
constexpr u32 kPcieControl = 0x05B00;
constexpr u32 kPfResetDone = 0x4000; // extended device control: tells the VFs the PF is ready
constexpr u32 kPoolShift = 18;
constexpr u32 kReceiveAddressEntries = 16;
constexpr u32 kInfo = ZEL_DEBUG_INIT;
constexpr u32 kDeviceInfo = 0x400000;

// The SR-IOV capability's dwords as a snapshot of the PF's configuration space.
struct SriovCapability {
    u32 header, control, num_vfs, offsets, page_size, vf_bar0, vf_bar3, pf_bar1, total;

    // The configuration read's status. Without a buffer nothing is read and
    // the snapshot stays empty: no capability is seen.
    STATUS_CODE Read(const DEVICE_LOCATION &location)
    {
        u32 *space = static_cast<u32 *>(ZelAllocateMemory(ZEL_PCIE_CONFIG_SIZE));
        if (!space)
            return ZEL_SUCCESS;
        const STATUS_CODE status = ZelReadPciExConfigspace(location, 0, ZEL_PCIE_CONFIG_SIZE, space);
        if (status == ZEL_SUCCESS) {
            header = space[KZQ6X_SRIOV_HEADER_DWORD];
            control = space[KZQ6X_SRIOV_CONTROL_DWORD];
            total = space[KZQ6X_SRIOV_CONTROL_DWORD + 1] >> 16;
            num_vfs = space[KZQ6X_SRIOV_NUM_VFS_DWORD];
            offsets = space[KZQ6X_SRIOV_OFFSETS_DWORD];
            page_size = space[KZQ6X_SRIOV_PAGE_SIZE_DWORD];
            vf_bar0 = space[KZQ6X_SRIOV_VF_BAR0_DWORD];
            vf_bar3 = space[KZQ6X_SRIOV_VF_BAR3_DWORD];
            pf_bar1 = space[kPfBar1Dword];
        }
        ZelFreeMemory(space);
        return status;
    }
    bool Present() const { return (header & 0xFFFF) == KZQ6X_SRIOV_CAPABILITY_ID; }
    u32 Stride() const
    {
        const u64 stride = (u64)page_size << 12;
        return stride < KZQ6X_VF_WINDOW_SIZE || stride > 0x80000000ull ? KZQ6X_VF_WINDOW_SIZE : (u32)stride;
    }
    u32 EnabledCount() const { return (control & KZQ6X_SRIOV_VF_ENABLE) ? (num_vfs & 0xF) : 0; }
};

std::string DevicePath(const DEVICE_LOCATION &location)
{
    char path[96];
    snprintf(path, sizeof(path), "bus/pci/devices/%04x:%02x:%02x.%x", location.Segment, location.Bus,
             ZEL_LOCATION_DEVICE(location), ZEL_LOCATION_FUNCTION(location));
    return path;
}

// The kernel's road: its VF count file. False when the kernel has none for
// the device or refuses the count.
bool WriteKernelVfCount(const DEVICE_LOCATION &location, u32 count, u32 current)
{
    const std::string path = DevicePath(location) + "/sriov_numvfs";
    zel::os::Sysfs &sysfs = zel::os::CurrentSysfs();
    if (!sysfs.Accessible(path, true))
        return false;
    auto write = [&](u32 value) {
        std::unique_ptr<zel::os::SysfsFile> file = sysfs.Open(path, true);
        char text[16];
        const int length = snprintf(text, sizeof(text), "%u\n", value);
        return file && file->WriteAt(0, text, (size_t)length) == length;
    };
    // The kernel takes a new count only from zero.
    if (current != 0 && count != 0 && current != count && !write(0))
        return false;
    return write(count);
}

void WriteReceiveAddress(ADAPTER_STRUCTURE *adapter, u32 entry, const u8 address[6], u32 pool)
{
    WriteRegister(adapter, TAVO_RA + 8 * entry,
                  (u32)address[0] | (u32)address[1] << 8 | (u32)address[2] << 16 | (u32)address[3] << 24);
    WriteRegister(adapter, TAVO_RA + 8 * entry + 4,
                  (u32)address[4] | (u32)address[5] << 8 | TAVO_RAH_AV | (1u << (kPoolShift + pool)));
}

// Step 3 of enabling: queues, the VFs' receive addresses, and the ready bit.
void ProgramPfForVfs(ADAPTER_STRUCTURE *adapter)
{
    // A register that cannot be read is left as it is rather than written
    // as the new bits over 0.
    (void)ModifyRegister(adapter, kMultipleQueuesControl, ~0x7u, 0x3);
    PrivateOf(adapter)->PoolMode = 1;
    u8 base[6] = {};
    if (ZelReadAdapterMacAddress(adapter, base) != ZEL_SUCCESS) {
        const u32 low = ReadRegister(adapter, TAVO_RA), high = ReadRegister(adapter, TAVO_RA + 4);
        const u8 fallback[6] = {(u8)low, (u8)(low >> 8), (u8)(low >> 16), (u8)(low >> 24), (u8)high, (u8)(high >> 8)};
        memcpy(base, fallback, sizeof(base));
    }
    // Entry n and entry 8 + n get address n, the base's byte 2 counted up by
    // n: entry 0 keeps the PF's own address, so enabling again reads the
    // same base and writes the same table.
    for (u32 entry = 0; entry < kReceiveAddressEntries; entry++) {
        const u32 vf = entry % TAVO_MAILBOX_MAX_VFS;
        u8 address[6];
        _ZelComputeMacAddress(base, vf, address);
        WriteReceiveAddress(adapter, entry, address, vf);
    }
    (void)ModifyRegister(adapter, kPcieControl, 0, 0x1);
    (void)ModifyRegister(adapter, TAVO_CTRL_EXT, 0, kPfResetDone);
}

// The register road of enabling: the PF's BAR 1 window goes to the VFs, the
// count is written, the VFs and their memory switched on.
void EnableThroughCapability(const DEVICE_LOCATION &location, const SriovCapability &sriov, u32 count)
{
    const u32 current = sriov.EnabledCount();
    if (count == current)
        return;
    if (sriov.control & KZQ6X_SRIOV_VF_ENABLE) // the count changes only while VFs are off
        ZelWritePciExConfig32(location, KZQ6X_SRIOV_CONTROL_DWORD, sriov.control & ~KZQ6X_SRIOV_VF_ENABLE);
    // A window already handed over stays where it is.
    const u32 window = sriov.pf_bar1 ? sriov.pf_bar1 : sriov.vf_bar0;
    ZelWritePciExConfig32(location, KZQ6X_SRIOV_VF_BAR0_DWORD, window);
    ZelWritePciExConfig32(location, KZQ6X_SRIOV_VF_BAR3_DWORD, sriov.Stride() * count + window);
    ZelWritePciExConfig32(location, kPfBar1Dword, 0);
    ZelWritePciExConfig32(location, KZQ6X_SRIOV_NUM_VFS_DWORD, (sriov.num_vfs & ~0xFFFFu) | count);
    const u32 control = sriov.control & ~KZQ6X_SRIOV_VF_ENABLE;
    ZelWritePciExConfig32(location, KZQ6X_SRIOV_CONTROL_DWORD, control | 0x18);
    ZelDelayMilliseconds(5);
    ZelWritePciExConfig32(location, KZQ6X_SRIOV_CONTROL_DWORD, control | 0x19);
}

void DisableThroughCapability(const DEVICE_LOCATION &location, const SriovCapability &sriov)
{
    ZelWritePciExConfig32(location, KZQ6X_SRIOV_CONTROL_DWORD, sriov.control & ~KZQ6X_SRIOV_VF_ENABLE);
    ZelWritePciExConfig32(location, KZQ6X_SRIOV_NUM_VFS_DWORD, sriov.num_vfs & ~0xFFFFu);
    if (!sriov.pf_bar1 && sriov.vf_bar0) // the window goes back to the PF
        ZelWritePciExConfig32(location, kPfBar1Dword, sriov.vf_bar0);
}

// The access layer asks module 0 for the device records of gigabit VF locations.
const bool Global_VfInformationRegistered = [] {
    _ZelRegisterVirtualDeviceInformation(ZEL_MODULE_GIGABIT, _ZelModuleGetDeviceInformationModule0);
    return true;
}();

} // namespace

s32 _ZelKzq6xVfNumberOfLocation(const DEVICE_LOCATION *location)
{
    if (!location)
        return -1;
    return _ZelKzq6xGetVfNumber((u32)location->Bus | (u32)location->DeviceFunction << 8);
}

STATUS_CODE _ZelKzq6xEnableVirtualDevices(ADAPTER_HANDLE handle, u32 count, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const DEVICE_LOCATION location = adapter->Location;
    SriovCapability sriov = {};
    // A configuration space that cannot be read changes nothing and is the
    // caller's failure: the VFs asked for were not switched on or off.
    if (const STATUS_CODE read = sriov.Read(location); read != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kInfo, "_ZelKzq6xEnableVirtualDevices: Extended PCIe IOV Capability ID: 0x%8.8x\n", 0u);
        return read;
    }
    ZelMaskedDebugPrint(kInfo, "_ZelKzq6xEnableVirtualDevices: Extended PCIe IOV Capability ID: 0x%8.8x\n",
                        sriov.header);
    if (!sriov.Present())
        return ZEL_SUCCESS;
    u32 supported = sriov.total < TAVO_MAILBOX_MAX_VFS ? sriov.total : TAVO_MAILBOX_MAX_VFS;
    if (enable && (count == 0 || count > supported))
        return ZEL_INVALID_PARAMETER;

    const bool driver_bound = _ZelIsBaseDriverAvailable(&location) != 0;
    if (WriteKernelVfCount(location, enable ? count : 0, sriov.EnabledCount())) {
        // The kernel placed the VFs; the PF's registers are its driver's.
        if (enable && !driver_bound)
            ProgramPfForVfs(adapter);
        return ZEL_SUCCESS;
    }
    // Moving BARs behind the OS is only for a PF no OS driver holds.
    if (driver_bound) {
        ZelMaskedDebugPrint(kInfo, "_ZelKzq6xEnableVirtualDevices: an OS driver holds the device\n");
        return ZEL_ADAPTER_IN_USE;
    }
    if (!enable) {
        DisableThroughCapability(location, sriov);
        return ZEL_SUCCESS;
    }
    EnableThroughCapability(location, sriov, count);
    ProgramPfForVfs(adapter);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xScanForEnabledVirtualDevices(ADAPTER_HANDLE handle, void *devices, u32 *count)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    const DEVICE_LOCATION pf = adapter->Location;
    SriovCapability sriov = {};
    // An unreadable configuration space lists nothing and says so, rather
    // than answering that no VF is enabled.
    const STATUS_CODE read = sriov.Read(pf);
    if (read != ZEL_SUCCESS || !sriov.Present()) {
        *count = 0;
        if (read != ZEL_SUCCESS)
            return read;
        return devices ? ZEL_SUCCESS : ZEL_NOT_ENOUGH_SPACE;
    }
    *count = sriov.EnabledCount();
    if (!devices)
        return ZEL_NOT_ENOUGH_SPACE;
    DEVICE_LOCATION *locations = static_cast<DEVICE_LOCATION *>(devices);
    const u32 first = sriov.offsets & 0xFFFF, stride = sriov.offsets >> 16;
    for (u32 j = 0; j < *count; j++)
        locations[j] = zel::modules::VirtualFunctionLocation(pf, first, stride, j, 0);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetVirtualDeviceInformation(DEVICE_LOCATION location, ZEL_DEVICE *device)
{
    if (!ZelLocationIsVirtualFunction(&location))
        return ZEL_PCI_INVALID_SLOT;
    if (!device)
        return ZEL_INVALID_PARAMETER;
    memset(device, 0, sizeof(*device));
    DEVICE_LOCATION parent = {};
    ZEL_DEVICE parent_device = {};
    PCI_DEVICE image = {};
    const STATUS_CODE status = zel::modules::ParentOfVirtualFunction(location, &parent, &parent_device, &image);
    if (status != ZEL_SUCCESS)
        return status;
    if (_ZelKzq6xGetMacIdFromPci(&image, nullptr) != KZQ6X_CODE_ZV16_PF) {
        device->DeviceId = 0;
        ZelMaskedDebugPrint(kDeviceInfo, "Couldn't find a matching MAC type for the parent device: 0x%04x\n",
                            parent_device.DeviceId);
        return ZEL_PCI_INVALID_SLOT;
    }
    SriovCapability sriov = {};
    const s32 vf = _ZelKzq6xVfNumberOfLocation(&location);
    // A location past the enabled VFs names no function.
    if (sriov.Read(parent) != ZEL_SUCCESS || vf < 0 || (u32)vf >= sriov.EnabledCount())
        return ZEL_PCI_INVALID_SLOT;
    device->Tag = ZEL_DEVICE_TAG;
    device->VendorId = parent_device.VendorId;
    device->DeviceId = KZQ6X_ZV16_VF_DEVICE_ID;
    device->SubsystemVendorId = parent_device.SubsystemVendorId;
    device->SubsystemId = parent_device.SubsystemId;
    device->RevisionId = parent_device.RevisionId;
    device->SubClass = parent_device.SubClass;
    device->BaseClass = 2;
    device->ResourceCount = 2;
    device->Resources[0].Type = ZEL_RESOURCE_MEMORY;
    device->Resources[0].Address = (u64)(sriov.vf_bar0 & ~7u) + (u64)vf * sriov.Stride();
    // The MSI-X window rides past the count, where lookups by count do not reach.
    device->Resources[3].Type = ZEL_RESOURCE_MEMORY;
    device->Resources[3].Address = (u64)(sriov.vf_bar3 & ~7u) + 2ull * (u64)vf * sriov.Stride();
    device->Location = location;
    return ZEL_SUCCESS;
}
