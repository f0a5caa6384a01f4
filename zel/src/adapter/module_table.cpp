// The module table's dispatch: every question about a device goes to the
// modules by number, and the questions about "any module" walk them in number
// order and stop at the first that claims the device.
#include "module_table.h"

#include "zel_debug.h"
#include "zel_pci.h"

const u32 Global_DeviceValidityTable[ZEL_MODULE_COUNT] = {
    ZEL_MODULE_VALIDITY_CODE(0), ZEL_MODULE_VALIDITY_CODE(1), ZEL_MODULE_VALIDITY_CODE(2), ZEL_MODULE_VALIDITY_CODE(3),
    ZEL_MODULE_VALIDITY_CODE(4), ZEL_MODULE_VALIDITY_CODE(5), ZEL_MODULE_VALIDITY_CODE(6), ZEL_MODULE_VALIDITY_CODE(7),
    ZEL_MODULE_VALIDITY_CODE(8), ZEL_MODULE_VALIDITY_CODE(9),
};

namespace {

#define ZEL_MODULE_ENTRY_RECORD(N)                                                                                     \
    MODULE_ENTRIES                                                                                                     \
    {                                                                                                                  \
        _ZelIsActiveModule##N, _ZelGetValidityCodeModule##N, _ZelModuleScanForVirtualDevicesModule##N,                 \
            _ZelIsAnvmSupportedByAdapterFamilyModule##N, _ZelModuleGetDeviceInformationModule##N,                      \
            _ZelGetDeviceBrandingStringModule##N##FromVendorInfo, _ZelGetMacTypeFromPciModule##N,                      \
            _ZelIsSupportedDeviceModule##N##FromVendorInfo, _ZelIsSupportedDeviceModule##N,                            \
            _ZelGetDeviceBrandingStringModule##N, _ZelInitializeAdapterModule##N                                       \
    }

const MODULE_ENTRIES kBuiltInModules[ZEL_MODULE_COUNT] = {
    ZEL_MODULE_ENTRY_RECORD(0), ZEL_MODULE_ENTRY_RECORD(1), ZEL_MODULE_ENTRY_RECORD(2), ZEL_MODULE_ENTRY_RECORD(3),
    ZEL_MODULE_ENTRY_RECORD(4), ZEL_MODULE_ENTRY_RECORD(5), ZEL_MODULE_ENTRY_RECORD(6), ZEL_MODULE_ENTRY_RECORD(7),
    ZEL_MODULE_ENTRY_RECORD(8), ZEL_MODULE_ENTRY_RECORD(9),
};

MODULE_ENTRIES g_modules[ZEL_MODULE_COUNT] = {
    kBuiltInModules[0], kBuiltInModules[1], kBuiltInModules[2], kBuiltInModules[3], kBuiltInModules[4],
    kBuiltInModules[5], kBuiltInModules[6], kBuiltInModules[7], kBuiltInModules[8], kBuiltInModules[9],
};

// The module of a number, or null above 9.
const MODULE_ENTRIES *Module(u32 number)
{
    return number < ZEL_MODULE_COUNT ? &g_modules[number] : nullptr;
}

// The first module, in number order, whose claim check answers 1; -1 for none.
template <typename Claims> s32 FirstClaimer(Claims claims)
{
    for (u32 number = 0; number < ZEL_MODULE_COUNT; number++) {
        if (claims(g_modules[number]))
            return (s32)number;
    }
    return -1;
}

s32 FirstClaimerOf(const DEVICE_LOCATION *location)
{
    return FirstClaimer([location](const MODULE_ENTRIES &module) { return module.IsSupportedDevice(location) == 1; });
}

} // namespace

STATUS_CODE _ZelReplaceModuleEntries(u32 module, const MODULE_ENTRIES *entries, MODULE_ENTRIES *previous)
{
    if (module >= ZEL_MODULE_COUNT)
        return ZEL_INVALID_PARAMETER;
    if (previous)
        *previous = g_modules[module];
    g_modules[module] = entries ? *entries : kBuiltInModules[module];
    return ZEL_SUCCESS;
}

u8 ZelModuleIsActive(u32 module)
{
    const MODULE_ENTRIES *entries = Module(module);
    return entries ? entries->IsActive() : 0;
}

u32 ZelModuleGetValidityCode(u32 module)
{
    const MODULE_ENTRIES *entries = Module(module);
    return entries ? entries->GetValidityCode() : 0;
}

u8 ZelModuleIsSupportedDevice(const DEVICE_LOCATION *location, u32 module)
{
    const MODULE_ENTRIES *entries = Module(module);
    return entries ? entries->IsSupportedDevice(location) : 0;
}

u8 ZelDoesAnyModuleSupportDevice(const DEVICE_LOCATION *location, s32 *module)
{
    const s32 claimer = FirstClaimerOf(location);
    if (claimer < 0)
        return 0;
    if (module)
        *module = claimer;
    return 1;
}

u8 ZelModuleIsSupportedDeviceFromVendorInfo(const VENDOR_INFORMATION *information, u32 module)
{
    const MODULE_ENTRIES *entries = Module(module);
    return entries && information ? entries->IsSupportedDeviceFromVendorInfo(information) : 0;
}

u8 ZelDoesAnyModuleSupportDeviceFromVendorInfo(const VENDOR_INFORMATION *information, s32 *module)
{
    if (!information)
        return 0;
    const s32 claimer = FirstClaimer([information](const MODULE_ENTRIES &entries) {
        return entries.IsSupportedDeviceFromVendorInfo(information) == 1;
    });
    if (claimer < 0)
        return 0;
    if (module)
        *module = claimer;
    return 1;
}

u8 ZelIsAnvmSupportedByAdapterFamily(const DEVICE_LOCATION *location)
{
    if (!location)
        return 0;
    static const u32 kOrder[ZEL_MODULE_COUNT] = {5, 3, 2, 1, 4, 0, 6, 7, 8, 9};
    for (u32 number : kOrder) {
        if (g_modules[number].IsSupportedDevice(location) == 1)
            return g_modules[number].IsAnvmSupportedByAdapterFamily(location);
    }
    return 0;
}

u8 ZelIsAdaptersModuleValid(const DEVICE_LOCATION *location)
{
    for (u32 number = 0; number < ZEL_MODULE_COUNT; number++) {
        const MODULE_ENTRIES &module = g_modules[number];
        if (module.IsSupportedDevice(location) == 1 && module.GetValidityCode() == Global_DeviceValidityTable[number])
            return 1;
    }
    return 0;
}

STATUS_CODE ZelModuleGetDeviceBrandingString(const DEVICE_LOCATION *location, char *buffer, u32 *length, u32 module)
{
    const MODULE_ENTRIES *entries = Module(module);
    return entries ? entries->GetDeviceBrandingString(location, buffer, length) : ZEL_WRONG_MODULE_FOR_DEVICE;
}

STATUS_CODE ZelModuleGetDeviceBrandingStringFromVendorInfo(const VENDOR_INFORMATION *information, char *buffer,
                                                           u32 *length, u32 module)
{
    const MODULE_ENTRIES *entries = Module(module);
    return entries ? entries->GetDeviceBrandingStringFromVendorInfo(information, buffer, length)
                   : ZEL_WRONG_MODULE_FOR_DEVICE;
}

u64 ZelModuleGetMacTypeFromPci(const DEVICE_LOCATION *location)
{
    const s32 claimer = FirstClaimerOf(location);
    if (claimer < 0)
        return 0;
    u64 mac_type = 0;
    if (g_modules[claimer].GetMacTypeFromPci(location, &mac_type) != ZEL_SUCCESS)
        return 0;
    return mac_type;
}

STATUS_CODE ZelModuleGetDeviceInformation(DEVICE_LOCATION location, ZEL_DEVICE *device)
{
    const s32 claimer = FirstClaimerOf(&location);
    if (claimer < 0)
        return ZEL_WRONG_MODULE_FOR_DEVICE;
    return g_modules[claimer].GetDeviceInformation(location, device);
}

STATUS_CODE ZelModuleInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle, INIT_FLAGS flags,
                                       u32 module)
{
    const MODULE_ENTRIES *entries = Module(module);
    if (!entries)
        return ZEL_WRONG_MODULE_FOR_DEVICE;
    if (entries->GetValidityCode() != Global_DeviceValidityTable[module]) {
        ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Module does not contain validity signature\n");
        return ZEL_MODULE_NOT_VALID;
    }
    return entries->InitializeAdapter(location, device, handle, flags);
}

STATUS_CODE ZelModuleScanForVirtualDevices(const DEVICE_LOCATION *location)
{
    for (const MODULE_ENTRIES &module : g_modules)
        module.ScanForVirtualDevices(location);
    return ZEL_SUCCESS;
}

STATUS_CODE ZelIsBar0MemoryType64b(DEVICE_LOCATION location, u8 *is_64_bit)
{
    if (!is_64_bit)
        return ZEL_INVALID_PARAMETER;
    u32 bar0 = 0;
    const STATUS_CODE status = ZelReadPciConfig32(location, 4, &bar0);
    *is_64_bit = (u8)((bar0 >> 2) & 1);
    return status;
}
