// Start, stop and reset of an open 40-gigabit adapter: the start's steps for
// traffic (loopback VSI and port set-up, MAC configuration, promiscuous
// reception, the interrupt chain, link events, the own-address filter), the
// stop, and a reset at one of five depths that stops the adapter, brings the
// admin queue back when it had run, and starts the adapter again when it
// carries traffic.
#include "ulvo_adapter.h"
#include "ulvo_common.h"
#include "ulvo_glue.h"
#include "ulvo_lan_hmc.h"
#include "ulvo_osdep.h"
#include "ulvo_phy.h"
#include "ulvo_switch.h"
#include "ulvo_txrx.h"
#include "zel_offload_calls.h"
#include "ulvo_status.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_os.h"

namespace {

constexpr u32 kReset = ZEL_DEBUG_RESET;
constexpr u32 kResetTrigger = 0xB8190;
constexpr u32 kResetStatus = 0xB8188;
constexpr u32 kFirmwareReady = 0xB6008;
constexpr u32 kFirmwareReadyBits = 0x18;
constexpr u32 kRxControlHashLow = 0x245900;
constexpr u32 kRxControlHashHigh = 0x245980;
constexpr STATUS_CODE kResetFailed = 0xC86A2005u;
constexpr u32 kStart = ZEL_DEBUG_INIT;
constexpr u16 kMaxFrame = 9728;
constexpr u32 kPromiscuousAll = 7;
constexpr u16 kLinkEventMask = 0x80;
constexpr u32 kQueueInterruptLink = 0x3A000;
constexpr u32 kInterruptLinkFirst = 0x347FC;
constexpr u32 kInterruptLinkSecond = 0x34FFC;
constexpr u16 kVsiSectionSwitch = 0x1, kVsiSectionSecurity = 0x2;
constexpr u16 kVsiSwitchLocalLoopback = 0x4000;
constexpr u8 kVsiSecurityMacCheck = 0x01;

enum ResetType : u32 { kFirmwareReset = 4, kGlobalReset = 5, kCoreReset = 6, kPfReset = 7, kVfReset = 8 };

STATUS_CODE DeviceReset(hw_40g *hw, u32 trigger, const char *failure)
{
    // A trigger that never reached the device starts no reset, and the poll
    // below would take it for one already finished.
    if (ulvo_wr32_status(hw, kResetTrigger, trigger) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kReset, "%s", failure);
        return kResetFailed;
    }
    for (int poll = 0; poll < 600; poll++) {
        // A status that cannot be read does not say the reset has ended.
        u32 status = 0;
        if (ulvo_rd32_status(hw, kResetStatus, &status) == ULVO_SUCCESS && !(status & 0x3)) {
            ZelDelayMilliseconds(2500);
            return ZEL_SUCCESS;
        }
        ZelDelayMilliseconds(100);
    }
    ZelMaskedDebugPrint(kReset, "%s", failure);
    return kResetFailed;
}

} // namespace

namespace {

// The start's steps once the LAN HMC is built: the loopback VSI and port,
// the rings, the MAC configuration, promiscuous reception, the interrupt
// chain, link events and the own-address filter.
STATUS_CODE StartOnHmc(ADAPTER_HANDLE handle, ADAPTER_STRUCTURE *adapter, ULVO_ADAPTER_INTERFACE *interface)
{
    static const char *const kFunction = "_ZelUlvoStartAdapter";
    hw_40g *hw = &interface->hw;
    const bool loopback = adapter->InitFlags & ULVO_FLAG_LOOPBACK_TRAFFIC;
    if (loopback) {
        // An open on the tools queue leaves the switch configuration unread:
        // the main VSI is learnt here before its parameters are read.
        if (interface->main_vsi_seid == 0)
            _ZelUlvoGetSwitchConfiguration(handle);
        // The main VSI may loop its own traffic back; bad frames are kept.
        ulvo_vsi_context &vsi = interface->vsi_context;
        vsi.seid = interface->main_vsi_seid;
        s32 status = ulvo_aq_get_vsi_params(hw, &vsi, nullptr);
        if (status == ULVO_SUCCESS) {
            const u16 sections = kVsiSectionSwitch | kVsiSectionSecurity;
            const u16 switch_flags = (u16)(vsi.info[2] | vsi.info[3] << 8) | kVsiSwitchLocalLoopback;
            vsi.info[0] = (u8)sections;
            vsi.info[1] = (u8)(sections >> 8);
            vsi.info[2] = (u8)switch_flags;
            vsi.info[3] = (u8)(switch_flags >> 8);
            vsi.info[7] |= kVsiSecurityMacCheck;
            status = ulvo_aq_update_vsi_params(hw, &vsi, nullptr);
        }
        if (status != ULVO_SUCCESS) {
            ZelMaskedDebugPrint(kStart, "%s: Error - failed to setup VSI loopback (SC %d)\n", kFunction, status);
            return 0xC86A0A02u;
        }
        status = ulvo_aq_set_port_parameters(hw, (u16)vsi.vsi_number, true, true, false, nullptr);
        if (status != ULVO_SUCCESS) {
            ZelMaskedDebugPrint(kStart, "%s: Error - failed to setup default port behavior (SC %d)\n", kFunction,
                                status);
            return 0xC86A0A02u;
        }
    }
    ZelMaskedDebugPrint(kStart, "%s: Setting up tx/rx resources and programming HW descriptor ring locations\n",
                        kFunction);
    const STATUS_CODE resources = _ZelUlvoSetupTxRxResources(handle);
    if (resources != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kStart, "%s: Setup TX and RX resources failed 0x%X\n", kFunction, resources);
        return resources;
    }
    s32 status = ulvo_aq_set_mac_config(hw, kMaxFrame, true, 0, false, nullptr);
    if (status != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kStart, "Error - failed to set mac config (SC %d)\n", status);
        return 0xC86A0A02u;
    }
    if (loopback) {
        const STATUS_CODE promiscuous = ZelSetPromiscuousMode(handle, kPromiscuousAll);
        if (promiscuous != ZEL_SUCCESS && interface->aq_running) {
            ZelMaskedDebugPrint(kStart, "%s: Error - setup promiscuous mode failed 0x%X\n", kFunction, promiscuous);
            return promiscuous;
        }
    }
    // Every receive queue's interrupt cause in one chain.
    const u32 base = interface->base_queue;
    const u32 queues = interface->rx_queue_count;
    for (u32 j = 0; j < queues; j++) {
        const u32 next = j + 1 < queues ? j + 1 : 0x7FF;
        ulvo_wr32(hw, kQueueInterruptLink + 4 * j, base | 0x40001800u | next << 16);
    }
    ulvo_wr32(hw, kInterruptLinkFirst + 4 * base, 27);
    ulvo_wr32(hw, kInterruptLinkSecond + 4 * base, 0);
    if (!hw->slow_platform) {
        status = ulvo_aq_set_phy_int_mask(hw, kLinkEventMask, nullptr);
        if (status != ULVO_SUCCESS) {
            ZelMaskedDebugPrint(kStart, "%s: Error - could not enable Link Events (SC %d)\n", kFunction, status);
            return 0xC86A0A02u;
        }
    }
    if (adapter->MacType != ULVO_MAC_TYPE_DNH)
        _ZelUlvoRemoveMacSaDaFilter(handle);
    return ZEL_SUCCESS;
}

} // namespace

// The start's steps with their failures.
STATUS_CODE _ZelUlvoStartAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!adapter || !interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Entering %s\n", __func__);
    if (!interface->adapter_stopped)
        return ZEL_SUCCESS;
    if (!(adapter->InitFlags & ULVO_FLAG_QUEUES)) {
        interface->adapter_stopped = 0;
        return ZEL_SUCCESS;
    }
    hw_40g *hw = &interface->hw;
    ulvo_clear_pxe_mode(hw);
    STATUS_CODE resources = _ZelUlvoAllocateTransmitResources(handle, 0xFFFFFFFFu, 0);
    if (resources != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kStart, "%s: Error - failed to allocate TX resources 0x%X\n", __func__, resources);
        return resources;
    }
    resources = _ZelUlvoAllocateReceiveResources(handle, 0xFFFFFFFFu, 0);
    if (resources != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kStart, "%s: Error - failed to allocate RX resources 0x%X\n", __func__, resources);
        return resources;
    }
    s32 hmc = ulvo_init_lan_hmc(hw, interface->tx_queue_count, interface->rx_queue_count, 0, 0);
    if (hmc != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kStart, "%s: Error - failed to initialize LAN HMC 0x%X (SC %d)\n", __func__, 0xC86A0A02u,
                            hmc);
        return 0xC86A0A02u;
    }
    hmc = ulvo_configure_lan_hmc(hw, ULVO_HMC_MODEL_DIRECT_PREFERRED);
    if (hmc != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kStart, "%s: Error - failed to configure LAN HMC 0x%X (SC %d)\n", __func__, 0xC86A0A02u,
                            hmc);
        ulvo_shutdown_lan_hmc(hw);
        return 0xC86A0A02u;
    }
    // A start that fails past this point gives the LAN HMC back as a stop
    // would (queues cleared first), as the adapter stays stopped. Left in
    // place, the next start would size it again over the SD table it keeps
    // and count one more reference on the block it finds there, which one
    // shutdown never frees: a DMA block lost at the release.
    const STATUS_CODE started = StartOnHmc(handle, adapter, interface);
    if (started != ZEL_SUCCESS) {
        ulvo_clear_hw(hw);
        ulvo_shutdown_lan_hmc(hw);
        return started;
    }
    interface->adapter_stopped = 0;
    return ZEL_SUCCESS;
}

void _ZelUlvoRemoveMacSaDaFilter(ADAPTER_HANDLE handle)
{
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!interface)
        return;
    ZelMaskedDebugPrint(kStart, "Entering %s\n", __func__);
    if (_ZelUlvoGetSwitchConfiguration(handle) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kStart, "ERROR: can't read switch configuration\n");
        return;
    }
    ulvo_aqc_add_macvlan_element_data entry = {};
    if (ulvo_get_mac_addr(&interface->hw, entry.mac_addr) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kStart, "ERROR: can't read MAC address from device\n");
        return;
    }
    entry.flags = 0x01;
    if (ulvo_aq_remove_macvlan(&interface->hw, interface->main_vsi_seid, &entry, 1, nullptr) != ULVO_SUCCESS)
        ZelMaskedDebugPrint(kStart, "ERROR: can't remove MAC/VLAN filter\n");
}

STATUS_CODE _ZelUlvoStopAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!adapter || !interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Entering %s\n", __func__);
    STATUS_CODE result = ZEL_SUCCESS;
    if (adapter->InitFlags & ULVO_FLAG_QUEUES) {
        if (adapter->InitFlags & ULVO_FLAG_LOOPBACK_TRAFFIC) {
            const STATUS_CODE off = ZelSetPromiscuousMode(handle, 0);
            if (off != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kStart, "%s: Error - disable promiscuous mode failed 0x%X\n", __func__, off);
                result = off;
            }
        }
        ulvo_clear_hw(&interface->hw);
        if (interface->hw.hmc.objects) {
            const s32 hmc = ulvo_shutdown_lan_hmc(&interface->hw);
            if (hmc != ULVO_SUCCESS) {
                ZelMaskedDebugPrint(kStart, "%s: Error - failed to shutdown HMC 0x%X (SC %d)\n", __func__,
                                    ZEL_HARDWARE_FAILURE, hmc);
                result = ZEL_HARDWARE_FAILURE;
            }
        }
    }
    interface->adapter_stopped = 1;
    return result;
}

STATUS_CODE _ZelUlvoResetAdapterHw(ADAPTER_HANDLE handle, u32 type)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    switch (type) {
    case kFirmwareReset:
        ulvo_write_reg_admin_path(hw, kResetTrigger, 4);
        return _ZelUlvoWaitForResetCompletion(handle);
    case kGlobalReset:
        return DeviceReset(hw, 2, "Global reset polling failed to complete.\n");
    case kCoreReset:
        return DeviceReset(hw, 1, "Core reset polling failed to complete.\n");
    case kPfReset: {
        if (ulvo_pf_reset(hw) != ULVO_SUCCESS) {
            ZelMaskedDebugPrint(kReset, "PF reset failed\n");
            return kResetFailed;
        }
        STATUS_CODE result = ZEL_SUCCESS;
        if ((ulvo_rd32(hw, kFirmwareReady) & kFirmwareReadyBits) != kFirmwareReadyBits &&
            _ZelUlvoWaitForResetCompletion(handle) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kReset, "Waiting for EMPR after PFR error failed\n");
            result = kResetFailed;
        }
        ulvo_wr32(hw, kRxControlHashHigh, 0);
        ulvo_wr32(hw, kRxControlHashLow, 0);
        return result;
    }
    case kVfReset:
        ZelMaskedDebugPrint(kReset, "VF reset currently not supported.\n");
        return ZEL_NOT_IMPLEMENTED;
    default:
        return ZEL_INVALID_PARAMETER;
    }
}

STATUS_CODE _ZelUlvoResetAdapterEx(ADAPTER_HANDLE handle, u32 type)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!adapter || !interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (adapter->InitFlags == 0)
        return _ZelUlvoResetAdapterHw(handle, type);
    const bool driverless = _ZelUlvoIsDriverless();
    ZelStopAdapter(handle);
    if (!driverless) {
        const STATUS_CODE stopped = ZelShutdownAdminQ(handle);
        if (stopped != ZEL_SUCCESS)
            return stopped;
    }
    const STATUS_CODE reset = _ZelUlvoResetAdapterHw(handle, type);
    if (reset != ZEL_SUCCESS)
        return reset;
    if (!driverless && interface->aq_initialized) {
        const STATUS_CODE started = ZelInitializeAdminQ(handle, interface->hw.num_asq_entries);
        if (started != ZEL_SUCCESS)
            return started;
    }
    if (!(adapter->InitFlags & ULVO_FLAG_QUEUES))
        return ZEL_SUCCESS;
    interface->current_tx_queue = 0;
    interface->current_rx_queue = 0;
    _ZelResetAllTransmitBuffers(adapter);
    const STATUS_CODE started = ZelStartAdapter(handle);
    _ZelUlvoSetCurrentTxQueue(handle, 0);
    _ZelUlvoSetCurrentRxQueue(handle, 0);
    return started;
}

STATUS_CODE _ZelUlvoResetAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(handle);
    if (!adapter || !interface)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ZelMaskedDebugPrint(kReset, "Entering %s\n", __func__);
    const bool global = ZelGetFlashProgrammingMode(handle) == 1 && !interface->aq_initialized && adapter->InitFlags;
    const STATUS_CODE status = _ZelUlvoResetAdapterEx(handle, global ? kGlobalReset : kPfReset);
    interface->veb_seid = 0;
    return status;
}
