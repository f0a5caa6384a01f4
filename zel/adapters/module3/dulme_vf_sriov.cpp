// The physical-function side of the 10-gigabit module's virtual functions:
// switching them on and off (the kernel's VF count file where the kernel
// offers one, else the SR-IOV capability while no OS driver holds the PF),
// the PF registers that serve them, listing them as VF locations, and the
// device record of a VF location built from its parent.
#include <stdio.h>
#include <string.h>

#include <memory>

#include "dulme_vf.h"
#include "module_entries.h"
#include "module_table.h"
#include "netdriver.h"
#include "os_platform.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_offload_calls.h"
#include "zel_pciexp.h"
#include "dulme_device_ids.h"

namespace {

using namespace zel::dulme;

constexpr u32 kConfigBytes = 4096;
constexpr u32 kSriovControl = 0x168 / 4, kNumVfs = 0x170 / 4, kVfOffsets = 0x174 / 4;
constexpr u32 kVfEnable = 0x1, kVfMemoryEnable = 0x8;
constexpr u32 kDulmeVfSriovMrqc = 0x5818, kPfVfBits = 0x0A, kMpsar = 0xA600, kWindowAddress = 0x11088, kWindowData = 0x1108C;
constexpr u32 kDeviceInfo = 0x400000;

// The PF's configuration space, read whole.
struct ConfigImage {
    std::unique_ptr<u32[]> dwords{new (std::nothrow) u32[kConfigBytes / 4]()};
    // No buffer: 0xC86A0002; else the read's own status.
    STATUS_CODE Read(const DEVICE_LOCATION &location)
    {
        return dwords ? ZelReadPciExConfigspace(location, 0, kConfigBytes, dwords.get()) : ZEL_NOT_ENOUGH_SPACE;
    }
};

std::string CountPath(const DEVICE_LOCATION &location)
{
    char path[96];
    snprintf(path, sizeof(path), "bus/pci/devices/%04x:%02x:%02x.%x/sriov_numvfs", location.Segment, location.Bus,
             ZEL_LOCATION_DEVICE(location), ZEL_LOCATION_FUNCTION(location));
    return path;
}

// The kernel's road: false when it offers no count file for the PF or
// refuses the count (it takes a new count only from zero).
bool WriteKernelCount(const DEVICE_LOCATION &location, u32 count)
{
    zel::os::Sysfs &sysfs = zel::os::CurrentSysfs();
    const std::string path = CountPath(location);
    if (!sysfs.Accessible(path, true))
        return false;
    for (u32 value : {0u, count}) {
        std::unique_ptr<zel::os::SysfsFile> file = sysfs.Open(path, true);
        char text[16];
        const int length = snprintf(text, sizeof(text), "%u\n", value);
        if (!file || file->WriteAt(0, text, (size_t)length) != length)
            return false;
        if (count == 0)
            break;
    }
    return true;
}

// The PF's registers for `count` VFs: pools, each VF's address in receive-
// address entry j + 1 and its bus mastering, then switching and loopback.
void ProgramPfForVfs(ADAPTER_STRUCTURE *adapter, u32 count)
{
    ModifyReg(adapter, kDulmeVfSriovMrqc, 0, kPfVfBits);
    u8 base[6] = {};
    ZelReadAdapterMacAddress(adapter, base);
    ModifyReg(adapter, kMpsar, 0, 1);
    for (u32 j = 0; j < count; j++) {
        u8 address[6];
        _ZelDulmeComputeVfMacAddress(base, j, address);
        ZelSetRarEntry(adapter, address, j + 1);
        SetReg(adapter, kMpsar + 8 + 8 * j, 1u << (j % 32));
        SetReg(adapter, kWindowAddress, 0x80000004u | j << 16);
        ModifyReg(adapter, kWindowData, 0, 0x4); // bus mastering over the VF's command word as read
    }
    ModifyReg(adapter, 0x11000, 0, 3);
    ModifyReg(adapter, 0x11050, 0, 0x04C4B402);
    ModifyReg(adapter, 0x898, 0xC000, 0x8000);
    ModifyReg(adapter, 0x51B0, 0, 1);
    // The arbiter is held over the rate change and given back its control as
    // read: a control that could not be read is not written (held and then
    // "restored" to nothing), and the rate is not changed under a running
    // arbiter.
    u32 kept = 0;
    if (ZelReadMacRegister32(adapter, 0x4900, &kept) != ZEL_SUCCESS)
        return;
    SetReg(adapter, 0x4900, kept | 0x40);
    ModifyReg(adapter, 0x8120, ~0xFu, 0xA);
    SetReg(adapter, 0x4900, kept);
}

void UnprogramPf(ADAPTER_STRUCTURE *adapter)
{
    ModifyReg(adapter, 0x11050, ~0xFB3B4BFCu, 0);
    ModifyReg(adapter, 0x898, 0xC000, 0);
    ModifyReg(adapter, 0x51B0, 1, 0);
    ModifyReg(adapter, 0x8120, 2, 0);
}

u16 VfDeviceId(MAC_TYPE_CODE parent)
{
    return parent == 0x30002 ? kZv59VfIds[0].id : kWq70VfIds[0].id;
}

// The access layer asks module 3 for the device records of its VF locations.
const bool Global_DulmeVfInformationRegistered = [] {
    _ZelRegisterVirtualDeviceInformation(ZEL_MODULE_10_GIGABIT, _ZelDulmeGetVirtualDeviceInformation);
    return true;
}();

} // namespace

void _ZelDulmeComputeVfMacAddress(const u8 *base, u32 index, u8 *address)
{
    memcpy(address, base, 6);
    address[0] |= 0x02;
    const u32 low = ((u32)base[3] << 16 | (u32)base[4] << 8 | base[5]) + index + 1;
    for (int i = 0; i < 3; i++)
        address[3 + i] = (u8)(low >> (16 - 8 * i));
}

s32 _ZelDulmeVfNumberOfLocation(const DEVICE_LOCATION *location)
{
    return ((s32)(location->DeviceFunction & 0x7F) - 16) >> 1;
}

STATUS_CODE _ZelDulmeEnableVirtualDevices(ADAPTER_HANDLE handle, u32 count, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const DEVICE_LOCATION location = adapter->Location;
    ConfigImage image;
    if (const STATUS_CODE read = image.Read(location); read != ZEL_SUCCESS)
        return read;
    const u32 control = image.dwords[kSriovControl], num_vfs = image.dwords[kNumVfs];
    const bool driver = _ZelIsBaseDriverAvailable(&location) != 0;
    DULME_PRIVATE *block = PrivateOf(adapter);
    // Where the kernel placed the VFs for the PF's OS driver, the PF's
    // registers are that driver's.
    if (!enable) {
        const bool kernel = WriteKernelCount(location, 0);
        if (!kernel && driver)
            return ZEL_ADAPTER_IN_USE;
        if (!driver)
            UnprogramPf(adapter);
        if (!kernel) {
            ZelWritePciExConfig32(location, kSriovControl, control & ~(kVfEnable | kVfMemoryEnable));
            ZelWritePciExConfig32(location, kNumVfs, num_vfs & ~0xFFFFu);
        }
        if (!driver)
            ModifyReg(adapter, 0x11000, 3, 0);
        block->VfCount = 0;
        return ZEL_SUCCESS;
    }
    if ((num_vfs & 0xFFFF) == 0) {
        if (count > DULME_VF_MAX)
            count = DULME_VF_MAX;
        if (!WriteKernelCount(location, count)) {
            // Moving the VFs in behind the OS is only for a PF no OS driver holds.
            if (driver)
                return ZEL_ADAPTER_IN_USE;
            ZelWritePciExConfig32(location, kNumVfs, (num_vfs & ~0xFFFFu) | count);
            ZelDelayMilliseconds(5);
            ZelWritePciExConfig32(location, kSriovControl, control | kVfMemoryEnable);
            ZelDelayMilliseconds(5);
            ZelWritePciExConfig32(location, kSriovControl, control | kVfMemoryEnable | kVfEnable);
        }
    }
    if (!driver && (Reg(adapter, kDulmeVfSriovMrqc) & kPfVfBits) != kPfVfBits)
        ProgramPfForVfs(adapter, count < DULME_VF_MAX ? count : DULME_VF_MAX);
    block->VfCount = count;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeScanForEnabledVirtualDevices(ADAPTER_HANDLE handle, void *locations, u32 *count)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!count)
        return ZEL_INVALID_PARAMETER;
    *count = PrivateOf(adapter)->VfCount;
    if (!locations)
        return ZEL_NOT_ENOUGH_SPACE;
    const DEVICE_LOCATION &pf = adapter->Location;
    u32 offsets = 0;
    if (*count)
        ZelReadPciExConfig32(pf, kVfOffsets, &offsets);
    const u32 first = offsets & 0xFFFF, stride = offsets >> 16;
    DEVICE_LOCATION *out = static_cast<DEVICE_LOCATION *>(locations);
    for (u32 j = 0; j < *count; j++)
        out[j] = zel::modules::VirtualFunctionLocation(pf, first, stride, j, ZEL_MODULE_10_GIGABIT);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeGetVirtualDeviceInformation(DEVICE_LOCATION location, ZEL_DEVICE *device)
{
    if (!device)
        return ZEL_INVALID_PARAMETER;
    if (!ZelLocationIsVirtualFunction(&location))
        return ZEL_PCI_INVALID_SLOT;
    memset(device, 0, sizeof(*device));
    DEVICE_LOCATION parent = {};
    ZEL_DEVICE parent_device = {};
    PCI_DEVICE image = {};
    const STATUS_CODE status = zel::modules::ParentOfVirtualFunction(location, &parent, &parent_device, &image);
    if (status != ZEL_SUCCESS)
        return status;
    const MAC_TYPE_CODE type = _ZelDulmeGetMacTypeFromPci(&image);
    if (type != 0x30002 && type != 0x30003) {
        ZelMaskedDebugPrint(kDeviceInfo, "Couldn't find a matching MAC type for the parent device: 0x%04x\n",
                            parent_device.DeviceId);
        return ZEL_PCI_INVALID_SLOT;
    }
    *device = parent_device;
    device->Tag = ZEL_DEVICE_TAG;
    device->DeviceId = VfDeviceId(type);
    device->BaseClass = 2;
    device->ResourceCount = 2;
    device->Location = location;
    return ZEL_SUCCESS;
}
