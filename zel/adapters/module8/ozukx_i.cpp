// Module 8's open, release, start, stop, resets, register access and
// family: the simulator model's private record over its reduced shared
// code, the register window mapped whatever the base-driver flags, and the
// admin queue brought up by the shared code's initialisation.
#include <string.h>

#include "ozukx_i.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"
#include "zel_os.h"
#include "zel_pci.h"

namespace {

using namespace zel::ozukx;

constexpr u32 kEntry = 0x10000;
constexpr u32 kOpen = 0x200;
constexpr u32 kResetDebug = 0x800;

STATUS_CODE Exit(const char *function, STATUS_CODE status)
{
    ZelMaskedDebugPrint(kEntry, "Exiting %s with status 0x%08X\n", function, status);
    return status;
}

// Unmaps what the open mapped and frees the private record.
void GiveBackSim(ADAPTER_STRUCTURE *adapter)
{
    OZUKX_PRIVATE *block = PrivateOf(adapter);
    if (block && block->RegisterBarMappedHere && adapter->RegisterBase) {
        ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, OZUK_REGISTER_WINDOW);
        adapter->RegisterBase = nullptr;
        adapter->RegisterBasePhysical = 0;
    }
    if (block)
        _ZelFreeMemory(block, __FILE__, __LINE__);
    adapter->FamilyPrivate = nullptr;
}

void FillSimRecord(ADAPTER_STRUCTURE *adapter)
{
    hw_100g_sim *hw = HwOf(adapter);
    hw->adapter = adapter;
    hw->vendor_id = adapter->VendorId;
    hw->device_id = adapter->DeviceId;
    hw->subsystem_vendor_id = adapter->SubsystemVendorId;
    hw->subsystem_device_id = adapter->SubsystemId;
    hw->revision_id = adapter->RevisionId;
    hw->aq.rq_slots = hw->aq.sq_slots = 32;
    hw->aq.rq_slot_size = hw->aq.sq_slot_size = 4096;
}

// The shared code's reset type of an access-layer reset kind (0: none).
u32 SimResetTypeOf(u32 kind)
{
    static const u32 kTypes[][2] = {{4, 4}, {5, 3}, {6, 2}, {7, 1}};
    for (const auto &pair : kTypes) {
        if (pair[0] == kind)
            return pair[1];
    }
    return 0;
}

} // namespace

STATUS_CODE _ZelOzukxGetMemoryAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device, void **mapped,
                                      u64 *physical)
{
    return _ZelOzukGetMemoryAddress(adapter, device, mapped, physical);
}

STATUS_CODE _ZelOzukxInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                       INIT_FLAGS flags)
{
    ZelMaskedDebugPrint(kEntry | kOpen, "Entering %s: PF%d\n", __func__, ZEL_LOCATION_FUNCTION(location));
    if (flags & OZUK_FLAG_REFUSED)
        return Exit(__func__, ZEL_INVALID_PARAMETER);
    ZelMaskedDebugPrint(kOpen, "TRAXIM support defined!\n");
    ADAPTER_STRUCTURE *adapter = handle ? zel::ozuk::ValidAdapter(*handle) : nullptr;
    if (!adapter || !device) {
        ZelMaskedDebugPrint(kOpen, "Invalid adapter handle\n");
        return Exit(__func__, ZEL_INVALID_ADAPTER_HANDLE);
    }
    void *memory = _ZelAllocateMemory(sizeof(OZUKX_PRIVATE), __FILE__, __LINE__);
    if (!memory) {
        ZelMaskedDebugPrint(kOpen, "Failed to allocate adapter interface\n");
        return Exit(__func__, ZEL_RESOURCE_ALLOCATION_FAILED);
    }
    memset(memory, 0, sizeof(OZUKX_PRIVATE));
    adapter->FamilyPrivate = memory;
    OZUKX_PRIVATE *block = PrivateOf(adapter);
    auto fail = [&](const char *message, STATUS_CODE status) {
        ZelMaskedDebugPrint(kOpen, "%s", message);
        GiveBackSim(adapter);
        return Exit("_ZelOzukxInitializeAdapter", status);
    };
    if (flags & OZUK_FLAG_PCI_COMMAND)
        _ZelSetUpCommandRegister(&location, 1);
    if (!_ZelOzukxSetMacTypeFromPci(adapter))
        return fail("Mac not supported\n", OZUK_INIT_FAILED);
    void *mapped = adapter->RegisterBase;
    u64 physical = 0;
    const bool was_mapped = mapped != nullptr;
    _ZelOzukxGetMemoryAddress(adapter, static_cast<const ZEL_DEVICE *>(device), &mapped, &physical);
    if (!adapter->RegisterBase)
        return fail("ERROR: No PCIe resources assigned\n", OZUK_INIT_FAILED);
    block->RegisterBarMappedHere = was_mapped ? 0 : 1;
    _ZelOzukxInitAdapterFunctions(adapter, flags);
    FillSimRecord(adapter);
    hw_100g_sim *hw = &block->Hw;
    if (flags != 0) {
        if (ozukx_init_hw(hw) != OZUK_SUCCESS)
            return fail("Device not supported by SharedCode.\n", OZUK_INIT_FAILED);
        block->AdminQueueEnabled = 1;
        return Exit(__func__, ZEL_SUCCESS);
    }
    if (ozukx_set_mac_type(hw) != OZUK_SUCCESS)
        return fail("ERROR: Set MAC Type failed.\n", OZUK_INIT_FAILED);
    // A PF number that cannot be read is not taken from the failed read.
    u32 pf = 0;
    if (ZelReadMacRegister32(adapter, OZUK_REG_PF_NUMBER, &pf) != ZEL_SUCCESS)
        return fail("ERROR: Cannot read the PF number.\n", OZUK_INVALID_REGISTER);
    hw->pf_index = (u8)(pf & 7);
    return Exit(__func__, ZEL_SUCCESS);
}

STATUS_CODE _ZelOzukxReleaseAdapter(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_SUCCESS;
    if (PrivateOf(adapter)->AdminQueueEnabled) {
        ZelMaskedDebugPrint(kOpen, "Shutting down AQ\n");
        ZelShutdownAdminQ(handle);
    }
    GiveBackSim(adapter);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukxStartAdapter(ADAPTER_HANDLE)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelOzukxStopAdapter(ADAPTER_HANDLE)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukxResetAdapter(ADAPTER_HANDLE handle)
{
    return _ZelOzukxResetAdapterEx(handle, 7);
}

STATUS_CODE _ZelOzukxResetAdapterEx(ADAPTER_HANDLE handle, u32 kind)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUKX_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // A kind that names no reset is refused before the adapter is stopped
    // and its admin queue shut down: a refusal leaves the adapter as it was.
    const u32 type = SimResetTypeOf(kind);
    if (type == 0)
        return ZEL_NOT_IMPLEMENTED;
    STATUS_CODE status = ZelStopAdapter(handle);
    if (status != ZEL_SUCCESS)
        return status;
    status = ZelShutdownAdminQ(handle);
    if (status != ZEL_SUCCESS)
        return status;
    const s32 shared = ozukx_reset(&block->Hw, type);
    if (shared != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kResetDebug, "ERROR: Failed to reset adapter (HW status: %x)\n", (u32)shared);
        return OZUKX_RESET_FAILED;
    }
    status = ZelInitializeAdminQ(handle, block->Hw.aq.rq_slots);
    if (status == ZEL_SUCCESS && (adapter->InitFlags & OZUK_FLAG_TXRX))
        return ZelStartAdapter(handle);
    return status;
}

void *_ZelOzukxGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical)
{
    return _ZelOzukGetRegisterSetAddress(handle, physical);
}

STATUS_CODE _ZelOzukxReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    return zel::ozuk::ReadWindowRegister(handle, offset, value, __func__);
}

STATUS_CODE _ZelOzukxWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    return zel::ozuk::WriteWindowRegister(handle, offset, value);
}

u32 _ZelOzukxGetAdapterFamily(ADAPTER_HANDLE)
{
    return OZUKX_FAMILY;
}
