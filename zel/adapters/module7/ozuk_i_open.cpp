// The 100-gigabit open and release: flag checks, command register, register
// window, hardware-record fill, tools-queue choice, the light path or the
// shared code's full start, the recovery checks and the firmware's API
// check; release undoes it in reverse.
#include <string.h>

#include "ozuk_adapter.h"
#include "ozuk_ext_phy.h"
#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "ozuk_sched.h"
#include "ozuk_txrx.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kInit = 0x200u;

bool BaseDriverPath(const ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    return (flags & OZUK_FLAG_BASE_DRIVER) ||
           ((flags & OZUK_FLAG_BASE_DRIVER_IF_EXCLUSIVE) && adapter->MemoryBarExclusive && ZelIsDriverlessMode());
}

// Gives back what the open took: the register window it mapped and the
// private record. A failed open leaves no mapping behind.
void GiveBack(ADAPTER_STRUCTURE *adapter)
{
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (block) {
        // Whatever the shared code still holds in memory goes with the
        // record, also after a start that skipped the queues' shutdown.
        hw_100g *hw = &block->Hw;
        ozuk_cleanup_fltr_mgmt_struct(hw);
        ozuk_sched_cleanup_all(hw);
        ozuk_sched_clear_agg(hw);
        ozuk_free_seg(hw);
        ozuk_free_hw_tbls(hw);
        ozuk_free(hw, hw->port_info);
        hw->port_info = nullptr;
        ozuk_clear_all_vsi_ctx(hw);
        ozuk_release_ctrlq_memory(hw);
    }
    if (block && block->RegisterBarMappedHere && adapter->RegisterBase) {
        ZelMaskedDebugPrint(kInit, "Unmapping register set\n");
        ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, OZUK_REGISTER_WINDOW);
        adapter->RegisterBase = nullptr;
        adapter->RegisterBasePhysical = 0;
    }
    ZEL_FLASH_INFORMATION &flash = adapter->Flash;
    if (flash.FlashMappedAddress) {
        ZelMaskedDebugPrint(kInit, "Unmapping flash BAR\n");
        ZelUnmapAddress(flash.FlashMappedAddress, flash.FlashPhysicalAddress, flash.FlashMappingLength);
        flash.FlashMappedAddress = nullptr;
        flash.FlashMappingLength = 0;
    }
    if (block) {
        ZelMaskedDebugPrint(kInit, "Freeing Adapter Interface\n");
        _ZelFreeMemory(block, __FILE__, __LINE__);
    }
    adapter->FamilyPrivate = nullptr;
}

// The admin and side-band queues of a started shared code, as release stops them.
void ShutDownQueues(ADAPTER_STRUCTURE *adapter)
{
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (block && block->QueueEnabled[1]) {
        ZelMaskedDebugPrint(kInit, "Shutting down AQ\n");
        _ZelOzukShutdownAdminQ(adapter);
    }
}

// A failed open gives back what it holds: a tools queue whose give-back
// never reached the device (its count kept, the window still claimed or
// the ring still live with our base) goes back first, or the claim would
// outlive the adapter and refuse every later open; then the queues it ran
// on, then the memory and the mappings.
STATUS_CODE Fail(ADAPTER_STRUCTURE *adapter, STATUS_CODE status)
{
    _ZelOzukGiveBackToolsAq(adapter);
    ShutDownQueues(adapter);
    GiveBack(adapter);
    return status;
}

void FillRecord(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags)
{
    OZUK_PRIVATE *block = PrivateOf(adapter);
    hw_100g *hw = &block->Hw;
    hw->adapter = adapter;
    hw->vendor_id = adapter->VendorId;
    hw->device_id = adapter->DeviceId;
    hw->subsystem_vendor_id = adapter->SubsystemVendorId;
    hw->subsystem_device_id = adapter->SubsystemId;
    hw->revision_id = adapter->RevisionId;
    const u8 device_function = (u8)(adapter->Location.DeviceFunction);
    hw->bus_device = device_function & 0x1F;
    hw->bus_func = (device_function >> 5) & 7;
    hw->debug_mask = ~0ull;
    for (ozuk_cq_record &queue : hw->cq) {
        queue.rq_slots = 32;
        queue.sq_slots = 32;
        queue.rq_slot_size = 4096;
        queue.sq_slot_size = 4096;
    }
    hw->txrx_enabled = (flags & OZUK_FLAG_TXRX) && !block->BlankFlash ? 1 : 0;
    hw->skip_reset = !(flags & OZUK_FLAG_TXRX) || block->BlankFlash ? 1 : 0;
}

// What a start for traffic set up, taken back in the stop's order:
// promiscuous mode off, transmit and receive resources (their queues leave
// the firmware), then the VSI's rules and LAN placement. The VSI clean-up's
// status is the result.
STATUS_CODE StopTraffic(ADAPTER_HANDLE handle)
{
    STATUS_CODE status = ZelSetPromiscuousMode(handle, 0);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kInit, "ERROR: Disable promiscuous mode failed 0x%X\n", status);
    status = ZelFreeTransmitResources(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kInit, "Error during release of transmit resources: %s\n",
                            ZelGetStatusCodeDescription(status));
    status = ZelFreeReceiveResources(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kInit, "Error during release of receive resources: %s\n",
                            ZelGetStatusCodeDescription(status));
    status = _ZelOzukCleanupVsiState(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kInit, "Error during cleanup VSI state: %s\n", ZelGetStatusCodeDescription(status));
    return status;
}

// What a failed stop left in the firmware goes at release: the transmit
// queues it could not disable and the VSI's LAN nodes. Left there, they
// keep the scheduler's nodes above them and the next open of the function
// fails.
void TakeBackWhatTheStopLeft(ADAPTER_HANDLE handle)
{
    const STATUS_CODE status = ZelFreeTransmitResources(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kInit, "Error during release of transmit resources: %s\n",
                            ZelGetStatusCodeDescription(status));
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (hw->port_info && ozuk_rm_vsi_lan_cfg(hw->port_info, hw->fw_vsi_num) != OZUK_SUCCESS)
        ZelMaskedDebugPrint(kInit, "ERROR: ozuk_rm_vsi_lan_cfg failed while deinitializing Vsi.\n");
}

// The nodes software added go first on their own, each element the
// firmware keeps staying in the mirror, so that the clean-up after it
// asks for those once more instead of forgetting them at their first
// refusal.
void RemoveSoftwareNodes(hw_100g *hw)
{
    if (!hw->port_info)
        return;
    const u32 records = hw->multi_port_mode ? hw->num_ports : 1;
    for (u32 i = 0; i < records && i < OZUK_MAX_PORTS; i++)
        if (ozuk_sched_remove_sw_nodes(&hw->port_info[i]) != OZUK_SUCCESS)
            ZelMaskedDebugPrint(kInit, "Scheduler nodes kept by the firmware; removing them again\n");
}

// What the open and start left in the firmware, given back at release:
// what a failed stop kept, the completion queue and the scheduler's
// branch, then the records of the port, the tree and the filters.
void GiveBackFirmwareState(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    hw_100g *hw = HwOf(adapter);
    if (PrivateOf(adapter)->StopIncomplete)
        TakeBackWhatTheStopLeft(handle);
    const STATUS_CODE status = _ZelOzukReleaseCompletionQueue(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kInit, "Error during release of completion queue: %s\n",
                            ZelGetStatusCodeDescription(status));
    RemoveSoftwareNodes(hw);
    ozuk_sched_cleanup_all(hw);
    ozuk_free(hw, hw->port_info);
    hw->port_info = nullptr;
    if (hw->txrx_enabled)
        ozuk_cleanup_fltr_mgmt_struct(hw);
}

// The start's steps after the VSI set-up: rings, MAC configuration and
// promiscuous mode; the first failure is the start's.
STATUS_CODE StartTraffic(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(kInit, "Setting up tx/rx resources and programming HW descriptor ring locations\n");
    STATUS_CODE status = _ZelOzukSetupTxRxResources(handle);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kInit, "ERROR: Setup TX and RX resources failed: %s\n",
                            ZelGetStatusCodeDescription(status));
        return status;
    }
    const s32 shared = ozuk_txrx_set_mac_cfg(HwOf(OpenAdapter(handle)), OZUK_BUFFER_SIZE);
    if (shared != OZUK_SUCCESS) {
        // A start without its MAC configuration is no start: it fails, so
        // that the open asking for it gives back what it set up.
        ZelMaskedDebugPrint(kInit, "ERROR: Failed to set mac config (SC %d)\n", (int)shared);
        return OZUK_STATUS_AQ_FAILED;
    }
    status = ZelSetPromiscuousMode(handle, 7);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kInit, "ERROR: Setup promiscuous mode failed 0x%X\n", status);
    return status;
}

} // namespace

STATUS_CODE _ZelOzukGetMemoryAddress(ADAPTER_STRUCTURE *adapter, const ZEL_DEVICE *device, void **mapped,
                                     u64 *physical)
{
    ZelMaskedDebugPrint(kInit, "Entering %s.\n", __func__);
    *physical = ZelGetMemoryResource(device, 0, ZEL_RESOURCE_MEMORY);
    if (*physical && !*mapped) {
        u32 length = OZUK_REGISTER_WINDOW;
        if (ZelMmapAddress(mapped, *physical, &length) != ZEL_SUCCESS)
            *mapped = nullptr;
    }
    adapter->RegisterBase = *mapped;
    adapter->RegisterBasePhysical = *mapped ? *physical : 0;
    ZelMaskedDebugPrint(kInit, "PhysicalAddress=%p (0x%lx), VirtualAddress=0x%lx\n", (void *)*physical,
                        (unsigned long)*physical, (unsigned long)(uintptr_t)*mapped);
    return ZEL_SUCCESS;
}

void _ZelOzukSetInternalFlags(ADAPTER_STRUCTURE *adapter)
{
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return;
    const hw_100g &hw = block->Hw;
    const bool first = adapter->MacType == 0x70001 && hw.fw_major == 1 && hw.fw_minor <= 16;
    const bool second = adapter->MacType == 0x70002 && hw.fw_major == 1 &&
                        (hw.fw_minor <= 14 || (hw.fw_minor == 15 && hw.fw_patch_no <= 1));
    block->LegacyLayout = first || second ? 1 : 0;
    ZelMaskedDebugPrint(kInit, "%s: MacType %X FW %d.%d.%d\n", __func__, (u32)adapter->MacType, hw.fw_major,
                        hw.fw_minor, hw.fw_patch_no);
}

STATUS_CODE _ZelOzukInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                      INIT_FLAGS flags)
{
    ZelMaskedDebugPrint(0x10200, "Entering %s: PF%d\n", __func__, ZEL_LOCATION_FUNCTION(location));
    if (flags & OZUK_FLAG_REFUSED)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kInit, "FPGA support defined!\n");
    ADAPTER_STRUCTURE *adapter = handle ? ValidAdapter(*handle) : nullptr;
    if (!adapter || !device) {
        ZelMaskedDebugPrint(kInit, "Invalid adapter handle\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    void *memory = _ZelAllocateMemory(sizeof(OZUK_PRIVATE), __FILE__, __LINE__);
    if (!memory) {
        ZelMaskedDebugPrint(kInit, "Failed to allocate adapter interface\n");
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    }
    memset(memory, 0, sizeof(OZUK_PRIVATE));
    adapter->FamilyPrivate = memory;
    OZUK_PRIVATE *block = PrivateOf(adapter);
    hw_100g *hw = &block->Hw;

    if (flags & OZUK_FLAG_PCI_COMMAND)
        _ZelSetUpCommandRegister(&location, 1);
    if (flags & (OZUK_FLAG_EEPROM | OZUK_FLAG_FLASH)) {
        flags |= OZUK_FLAG_EEPROM | OZUK_FLAG_FLASH;
        adapter->InitFlags = flags;
    }
    if (!_ZelOzukSetMacTypeFromPci(adapter)) {
        ZelMaskedDebugPrint(kInit, "Mac not supported\n");
        return Fail(adapter, OZUK_INIT_FAILED);
    }
    if (adapter->MacType == 0x70001)
        adapter->SocDevice = 1;
    const ZEL_DEVICE *info = static_cast<const ZEL_DEVICE *>(device);
    const bool base_driver = BaseDriverPath(adapter, flags);
    u64 physical = 0;
    if (!base_driver) {
        block->RegisterBarMappedHere = 1;
        void *mapped = adapter->RegisterBase;
        _ZelOzukGetMemoryAddress(adapter, info, &mapped, &physical);
        if (!adapter->RegisterBase) {
            ZelMaskedDebugPrint(kInit, "ERROR: No PCIe resources assigned\n");
            return Fail(adapter, OZUK_INIT_FAILED);
        }
    }
    if ((flags & OZUK_FLAG_BASE_DRIVER) && !adapter->BaseDriverFound) {
        ZelMaskedDebugPrint(kInit, "ERROR: Base driver mode was forced when base driver is not loaded.\n");
        return Fail(adapter, OZUK_NO_BASE_DRIVER);
    }
    _ZelOzukInitAdapterFunctions(adapter, flags);
    _ZelOzukReadDebugFlashInfo(adapter);
    ZelMaskedDebugPrint(kInit, "Hardware physical address: 0x%08x'%08x\n", (u32)(physical >> 32), (u32)physical);
    FillRecord(adapter, flags);

    const INIT_FLAGS stored = adapter->InitFlags;
    if ((stored & (OZUK_FLAG_EEPROM | OZUK_FLAG_FLASH)) && !(stored & OZUK_FLAG_KEEP_ADMIN_QUEUE)) {
        ZelMaskedDebugPrint(kInit, "Switch to Tools AQ for EEPROM/NVM access\n");
        hw->tools_q_mode = 1;
        hw->skip_reset = 1;
        u32 revision = adapter->RevisionId;
        if (adapter->MacType == 0x70001 && ZelReadMacRegister32(adapter, OZUK_REG_REVISION, &revision) != ZEL_SUCCESS)
            return Fail(adapter, OZUK_INVALID_REGISTER);
        if (revision != 0) {
            ZelMaskedDebugPrint(kInit, "Revision ID is more or equal to 1, Tools Queue in CSR \n");
            block->RegisterWindowToolsQueue = 1;
        }
        // The shared code picks the register window by a non-zero revision:
        // it must see the value the choice was made on, also when that is 0
        // on a part whose PCI header says otherwise.
        hw->revision_id = (u8)revision;
    }
    const bool recovery = _ZelOzukIsRecoveryMode(adapter) != 0;
    if (recovery)
        hw->skip_shutdown = 1;

    const bool light = block->BlankFlash || flags == 0;
    if (light) {
        if (ozuk_set_mac_type(hw) != OZUK_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "ERROR: Set MAC Type failed.\n");
            return Fail(adapter, OZUK_INIT_FAILED);
        }
        // A PF number that cannot be read is not guessed from the failed
        // value: the recovery check, the tools queue's PF context and the
        // port's registers all go by it.
        u32 pf = 0;
        if (ZelReadMacRegister32(adapter, OZUK_REG_PF_NUMBER, &pf) != ZEL_SUCCESS)
            return Fail(adapter, OZUK_INVALID_REGISTER);
        hw->pf_index = (u8)(pf & 7);
    }
    s32 shared = OZUK_SUCCESS;
    if (!light) {
        shared = ozuk_init_hw(hw);
        if (shared != OZUK_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "SharedStatus: %d\n", shared);
        } else {
            block->QueueEnabled[1] = 1;
            block->QueueEnabled[4] = 1;
            block->ControlQueueSeen = 1;
            const STATUS_CODE api = _ZelOzukCheckFwApiSupport(adapter);
            if (api != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kInit, "Cannot check FW API version: %d\n", api);
                return Fail(adapter, OZUK_INIT_FAILED);
            }
        }
    }
    if (recovery) {
        if (hw->pf_index != 0) {
            ZelMaskedDebugPrint(kInit, "Device is in recovery mode and PF context is not equal to zero.\n");
            return Fail(adapter, OZUK_RECOVERY_NOT_PF0);
        }
        if (flags & OZUK_FLAG_TXRX) {
            ZelMaskedDebugPrint(kInit, "Device is in recovery mode.\n");
            return Fail(adapter, OZUK_RECOVERY);
        }
    }
    if (shared != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kInit, "Device not supported by SharedCode.\n");
        return Fail(adapter, OZUK_INIT_FAILED);
    }
    u32 mode = 0;
    if (ZelReadMacRegister32(adapter, OZUK_REG_PROGRAMMING_MODE, &mode) == ZEL_SUCCESS)
        block->ProgrammingMode1 = mode & 1;
    if (flags & OZUK_FLAG_FLASH) {
        _ZelOzukStoreFlashAddress(adapter);
        _ZelOzukMapAndIdFlash(adapter);
    }
    _ZelOzukSetInternalFlags(adapter);
    // The external PHY's node decides its rows of the table; none of its
    // search failures stops the open.
    const bool ext_phy = hw->func_caps.common_cap.ext_phy != 0;
    if (ext_phy)
        _ZelOzukDiscoverExternalPhy(adapter);
    _ZelOzukInitAdapterFunctions(adapter, flags);
    if (ext_phy)
        _ZelOzukDetectExternalPhyNvm(adapter);
    if (!hw->txrx_enabled)
        return ZEL_SUCCESS;
    STATUS_CODE txrx = ZEL_SUCCESS;
    {
        // The set-up's commands and, when it fails, the clean-up's go out
        // under one tools-queue reference, given back before the queues go.
        const TrafficToolsHold tools(adapter);
        txrx = tools.status() != ZEL_SUCCESS ? tools.status() : _ZelOzukInitializeAdapterTxRx(adapter);
        if (txrx != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "ERROR: Failed to initialized Tx/Rx structures.\n");
            ZelStopAdapter(adapter);
            _ZelOzukFreeTransmitResources(adapter);
            _ZelOzukFreeReceiveResources(adapter);
            _ZelOzukReleaseCompletionQueue(adapter);
            _ZelOzukFreeTxRxControl(adapter);
            // As at release, the scheduler branch the start added leaves the
            // firmware while the admin queue still carries its removal.
            ozuk_sched_cleanup_all(hw);
        }
    }
    if (txrx != ZEL_SUCCESS)
        return Fail(adapter, txrx);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukStartAdapter(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x10200, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (block->Started)
        return ZEL_SUCCESS;
    if (adapter->InitFlags & OZUK_FLAG_TXRX) {
        const TrafficToolsHold tools(handle);
        if (tools.status() != ZEL_SUCCESS)
            return tools.status();
        STATUS_CODE status = ZelAllocateTransmitResources(handle, 0xFFFFFFFFu, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "ERROR: Failed to allocate TX resources 0x%X\n", status);
            return status;
        }
        status = ZelAllocateReceiveResources(handle, 0xFFFFFFFFu, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "ERROR: Failed to allocate RX resources 0x%X\n", status);
            return status;
        }
        status = _ZelOzukSetupInitialVsiState(handle);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kInit, "ERROR: Could not set default Vsi context.\n");
            return status;
        }
        status = StartTraffic(handle);
        if (status != ZEL_SUCCESS) {
            // The rings, the queue and the VSI's place leave the firmware
            // with the failed start.
            StopTraffic(handle);
            return status;
        }
    }
    block->Started = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukStopAdapter(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x10200, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    STATUS_CODE result = ZEL_SUCCESS;
    if (block->Started && (adapter->InitFlags & OZUK_FLAG_TXRX)) {
        // Without the tools queue nothing goes to the firmware; the host's
        // rings and buffers go with the adapter's release.
        const TrafficToolsHold tools(handle);
        if (tools.status() != ZEL_SUCCESS) {
            block->Started = 0;
            block->StopIncomplete = 1;
            return tools.status();
        }
        result = StopTraffic(handle);
        block->StopIncomplete = result != ZEL_SUCCESS;
        if (block->QueueEnabled[1]) {
            const s32 shared = ozuk_txrx_set_event_mask(&block->Hw, 0, 0xFFE);
            if (shared != OZUK_SUCCESS)
                ZelMaskedDebugPrint(kInit, "Error while setting link event mask %d\n", (int)shared);
        }
    }
    block->Started = 0;
    return result;
}

STATUS_CODE _ZelOzukReleaseAdapter(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x10200, "Entering %s\n", __func__);
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_SUCCESS;
    if (ZelStopAdapter(handle) != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kInit, "Stopping adapter failed\n");
    if (!ZelIsDriverlessMode() && (adapter->InitFlags & OZUK_FLAG_TXRX) &&
        adapter->Functions.Slot[ZEL_SLOT_ResetLink]) {
        LINK_SETTINGS settings = {36, 1, 0x8000, 3, 0x8000, 0, 1, 5, 1};
        if (ZelResetLink(handle, &settings, nullptr) != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kInit, "Link reset on release failed \n");
    }
    hw_100g *hw = HwOf(adapter);
    // A function opened for traffic holds its completion queue and a
    // scheduler branch of the start in the firmware also in tools-queue
    // mode: left there, the branch's elements keep the port's default ones
    // from coming back and the next open of the function fails. They go
    // over the tools queue then, asked for a second time when it is
    // refused once; without it the record's memory goes alone.
    if (!hw->tools_q_mode || hw->txrx_enabled) {
        for (int attempt = 0; attempt < 2; attempt++) {
            const TrafficToolsHold tools(handle);
            if (tools.status() != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kInit, "Acquiring Tools Q on release failed 0x%X\n", tools.status());
                continue;
            }
            GiveBackFirmwareState(handle);
            break;
        }
    }
    _ZelOzukGiveBackToolsAq(handle);
    ShutDownQueues(adapter);
    _ZelOzukFreeTxRxControl(handle);
    GiveBack(adapter);
    return ZEL_SUCCESS;
}
