// Queries of the 10-gigabit adapter that the open and the function table
// need before their home issues: the register-set, I/O and MSI-X addresses,
// the configuration-space CSR window, the family, the driver-loaded bit, the
// adapter's MAC address, the PHY address and the PHY-reset block.
#include "dulme_adapter.h"
#include "dulme_queue.h"
#include "dulme_setups.h"
#include "dulme_offload_setups.h"
#include "public_call.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_generic.h"

namespace {

using namespace zel::dulme;

constexpr u32 kCsrAddressDword = 38, kCsrDataDword = 39, kCsrEnable = 0x80000000u;
constexpr u32 kGenConfig = 0x10014;

} // namespace

STATUS_CODE _ZelDulmeConfigurePciCsr(ADAPTER_STRUCTURE *adapter)
{
    if (CodeOf(adapter) <= 0x30002)
        return ZEL_RESOURCE_UNAVAILABLE;
    ZelMaskedDebugPrint(0x200, "Configure registers for Access to the CSR via PCI I/O Configuration Space\n");
    ZEL_CONFIG_WINDOW &window = adapter->ConfigWindow;
    if (!window.EnableMask)
        ZelInitializeSpinLock(&window.Lock);
    window.AddressDword = kCsrAddressDword;
    window.DataDword = kCsrDataDword;
    window.EnableMask = kCsrEnable;
    return ZEL_SUCCESS;
}

u8 _ZelDulmeIsPciCsrSupported(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return 0;
    ZelMaskedDebugPrint(0x200, "Checking if the access to CSR via PCI I/O Configuration Space is allowed\n");
    if (_ZelDulmeConfigurePciCsr(adapter) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x200, "Access to CSR vis I/O PCI is not supported for this device\n");
        return 0;
    }
    ZelMaskedDebugPrint(0x200, "Set #%08x in #%08x CSR reg\n", 25u, kGenConfig);
    STATUS_CODE status = _ZelGenericWriteMacRegister32Pci(adapter, kGenConfig, 25);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x200, "CSR via PCI I/O: PCIe Gen Config WR error #%08x\n", status);
        return 0;
    }
    u32 value = 0;
    status = _ZelGenericReadMacRegister32Pci(adapter, kGenConfig, &value);
    ZelMaskedDebugPrint(0x200, "CSR via PCI I/O: PCIe Gen Config #%08X\n", value);
    if (status != ZEL_SUCCESS || (value & 0x3) != 2)
        ZelMaskedDebugPrint(0x200, "CSR via PCI I/O: PCIe Gen Config RD error #%08x\n", status);
    status = _ZelGenericWriteMacRegister32Pci(adapter, kGenConfig, (((value >> 16) * 4) + 8) | 1);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x200, "CSR via PCI I/O: PCIe Config Word 2 WR error #%08x\n", status);
        return 0;
    }
    status = _ZelGenericReadMacRegister32Pci(adapter, kGenConfig, &value);
    if (status == ZEL_SUCCESS && (value & 0x3) == 2)
        return 1;
    ZelMaskedDebugPrint(0x200, "CSR via PCI I/O: PCIe Config Word 2 RD error (#%08x)\n", status);
    return 0;
}

void *_ZelDulmeGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return nullptr;
    if (physical)
        *physical = adapter->RegisterBasePhysical;
    return adapter->RegisterBase;
}

u64 _ZelDulmeGetRegisterSetIoAddress(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? adapter->IoBase : 0;
}

u32 _ZelDulmeGetMsixMemorySize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter && adapter->MsixTable ? DULME_MSIX_WINDOW_SIZE : 0;
}

u32 _ZelDulmeGetAdapterFamily(ADAPTER_HANDLE)
{
    return 3;
}

u8 _ZelDulmeIsFpgaDevice(ADAPTER_HANDLE handle)
{
    const dulme_hw *hw = HwOf(OpenAdapter(handle));
    return hw && hw->is_fpga ? 1 : 0;
}

u32 _ZelDulmeGetAdapterMsiXInterruptMask(ADAPTER_HANDLE)
{
    return 0xFFFF;
}

STATUS_CODE _ZelDulmeSetIoMode(ADAPTER_HANDLE handle, u32 mode, u32 option)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (mode == 1) {
        ZEL_SET_SLOT(&adapter->Functions, ReadMacRegister32, _ZelDulmeReadMacRegisterIo32);
        ZEL_SET_SLOT(&adapter->Functions, WriteMacRegister32, _ZelDulmeWriteMacRegisterIo32);
    } else {
        ZEL_SET_SLOT(&adapter->Functions, ReadMacRegister32, _ZelDulmeReadMacRegister32);
        ZEL_SET_SLOT(&adapter->Functions, WriteMacRegister32, _ZelDulmeWriteMacRegister32);
    }
    return option == 1 ? ZEL_NOT_IMPLEMENTED : ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeStoreFlashAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device)
{
    const u32 code = CodeOf(adapter);
    u64 address = 0;
    if (code == 0x30001) {
        address = ZelGetMemoryResource(device, 1, ZEL_RESOURCE_MEMORY);
    } else {
        // The window follows the register set in the first memory resource.
        // That resource's address is taken from the device, not from the
        // register set's mapping: an open whose registers did not answer
        // drops the mapping with its address, and a window reckoned from 0
        // would lie over host memory.
        const bool early = code <= 0x30003;
        const u64 registers = ZelGetMemoryResource(device, 0, ZEL_RESOURCE_MEMORY);
        u32 value = 0;
        ZelReadMacRegister32(adapter, early ? 0x110F4 : 0x11048, &value);
        if (registers && (value & (early ? 0x2700u : 0x1C4u)))
            address = registers + (early ? 0x20000u : 0x40000u);
    }
    adapter->Flash.FlashPhysicalAddress = address;
    ZelMaskedDebugPrint(0x200, "Flash Physical Address: %08X'%08X\n", (u32)(address >> 32), (u32)address);
    return address ? ZEL_SUCCESS : 0xC86A200Du;
}

STATUS_CODE _ZelDulmeSetDriverLoadedBit(ADAPTER_STRUCTURE *adapter, u8 loaded)
{
    // The bit shares the extended control register with others: an unread
    // register is not written back with them cleared.
    u32 value = 0;
    const STATUS_CODE read = ZelReadMacRegister32(adapter, 0x18, &value);
    if (read != ZEL_SUCCESS)
        return read;
    value = loaded ? (value | 0x10000000u) : (value & ~0x10000000u);
    return ZelWriteMacRegister32(adapter, 0x18, value);
}

STATUS_CODE _ZelDulmeReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *address)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!address)
        return ZEL_INVALID_PARAMETER;
    const s32 status = dulme_get_mac_addr(HwOf(adapter), address);
    return status == DULME_OK ? ZEL_SUCCESS : DULME_HARDWARE_FAILURE;
}

u32 _ZelDulmeGetPhyAddress(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? HwOf(adapter)->phy.addr : 0;
}

// Blocked only for an open that asked (flag 0x10), when register 0x42D0 says so.
u8 _ZelDulmeCheckIfPhyResetIsBlocked(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !(adapter->InitFlags & 0x10))
        return 0;
    // A block that could not be read is taken as set: the PHY is not reset
    // behind the manageability that may have asked for it to stay up.
    u32 value = 0;
    if (ZelReadMacRegister32(adapter, 0x42D0, &value) != ZEL_SUCCESS)
        return 1;
    return (u8)(value & 1);
}

STATUS_CODE _ZelDulmeInitializeOffloadCapabilities(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    u32 capabilities = 0x10205D;
    if (code >= 0x30002 && code <= 0x30006) {
        capabilities = 0xFFFE05D;
        if (code == 0x30002 && adapter->RevisionId == 2)
            capabilities = 0x7FFFE05D; // the CTS/SIA header types
        else if (code == 0x30004)
            capabilities = 0x5FFFE05D;
    }
    adapter->OffloadCapabilities = capabilities;
    return ZEL_SUCCESS;
}

void _ZelDulmeInitOffloadDefaults(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    if (adapter->OffloadCapabilities & 0x2000)
        _ZelSetupTsoDefaults(handle);
    if (adapter->OffloadCapabilities & 0x4000)
        _ZelDulmeSetupMacSecDefaults(handle);
    if (adapter->OffloadCapabilities & 0x8000)
        _ZelSetupIpSecDefaults(handle);
    if (adapter->OffloadCapabilities & 0x4000000)
        _ZelDulmeSetupTupleDefaults(handle);
    if (adapter->OffloadCapabilities & 0x10000)
        _ZelDulmeSetupTimeSyncDefaults(handle);
}
