// Virtual-function operations of the 40-gigabit module: open and close, the
// queue blocks with their VSIs, filters and rings, the VF admin queue, the
// VF's message to the PF, message polls and the calls this module does not
// implement.
#include <stdlib.h>
#include <string.h>

#include "ulvo_adapter.h"
#include "ulvo_adminq.h"
#include "ulvo_common.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "ulvo_eeprom.h"
#include "ulvo_sr_image.h"
#include "ulvo_txrx.h"
#include "ulvo_vf.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"
#include "zel_os.h"
#include "vf_slot_signatures.h"

namespace {

constexpr u32 kVf = ZEL_DEBUG_INIT;
constexpr u32 kMessagePolls = 10, kMessageWaitMs = 10;
constexpr u32 kNoCurrentQueue = 0xC86A2014u;

ULVO_VF_HANDLE *UlvoVfRecord(VF_HANDLE handle)
{
    auto *record = static_cast<ULVO_VF_HANDLE *>(handle);
    return record && record->hw && record->pf ? record : nullptr;
}

ULVO_ADAPTER_INTERFACE *Pf(const ULVO_VF_HANDLE *record)
{
    return _ZelUlvoInterfaceFromHandle(record->pf);
}

// The PF's transmit or receive queue count.
u32 PfQueues(const ULVO_VF_HANDLE *record, bool transmit)
{
    const ULVO_ADAPTER_INTERFACE *pf = Pf(record);
    return pf ? (transmit ? pf->tx_queue_count : pf->rx_queue_count) : 0;
}

// A queue block of n queues: VF i takes queues n x i + 1 on (queue 0 stays
// with the PF), and the block must end below the PF's last queue.
STATUS_CODE AllocateBlock(VF_HANDLE handle, u32 n, u32 flags, bool transmit)
{
    ULVO_VF_HANDLE *record = UlvoVfRecord(handle);
    if (!record)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ulvo_vf_hw *vf = record->hw;
    const u64 first = (u64)n * vf->vf_index + 1;
    if (!n || first + n >= PfQueues(record, transmit)) {
        ZelMaskedDebugPrint(kVf, transmit ? "_ZelUlvoVfAllocateTransmitResources: invalid number of LQPs to allocate\n"
                                          : "_ZelUlvoVfAllocateReceiveResources: invalid number of LQPs to allocate\n");
        return ULVO_STATUS_VF_QUEUE_FAILED;
    }
    vf->queue_count = n;
    vf->first_queue = vf->current_queue = (u32)first;
    // A queue that cannot be set up ends the block with its failure: the
    // queues after it cannot make up for it (the queues before it stay in
    // the block for the free).
    for (u32 q = vf->first_queue; q < vf->first_queue + n; q++) {
        const STATUS_CODE status = transmit ? _ZelVfAllocateTransmitResourcesPerQueue(handle, q, 0, flags)
                                            : _ZelVfAllocateReceiveResourcesPerQueue(handle, q, 0, flags);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE FreeBlock(VF_HANDLE handle, bool transmit)
{
    ULVO_VF_HANDLE *record = UlvoVfRecord(handle);
    if (!record)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const ulvo_vf_hw *vf = record->hw;
    if (!vf->queue_count || (u64)vf->queue_count + vf->current_queue >= PfQueues(record, transmit)) {
        ZelMaskedDebugPrint(kVf, transmit ? "_ZelUlvoVfFreeTransmitResources: invalid number of LQPs to free\n"
                                          : "_ZelUlvoVfFreeReceiveResources: invalid number of LQPs to free\n");
        return ULVO_STATUS_VF_QUEUE_FAILED;
    }
    // Every queue of the block is given back; the first failure is the
    // answer (a later queue that goes does not undo it).
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 q = vf->first_queue; q < vf->first_queue + vf->queue_count; q++) {
        const STATUS_CODE status =
            transmit ? _ZelVfFreeTransmitResourcesPerQueue(handle, q) : _ZelVfFreeReceiveResourcesPerQueue(handle, q);
        if (status != ZEL_SUCCESS && !transmit)
            ZelMaskedDebugPrint(kVf, "_ZelUlvoVfFreeReceiveResources: Failed to free RX Queue #%u\n", (unsigned)q);
        if (result == ZEL_SUCCESS)
            result = status;
    }
    return result;
}

u32 CurrentQueue(VF_HANDLE handle, const char *message)
{
    const ULVO_VF_HANDLE *record = UlvoVfRecord(handle);
    const ulvo_vf_hw *vf = record ? record->hw : nullptr;
    if (vf && vf->queue_count && vf->first_queue <= vf->current_queue &&
        vf->current_queue < vf->first_queue + vf->queue_count)
        return vf->current_queue;
    ZelMaskedDebugPrint(kVf, "%s", message);
    return kNoCurrentQueue;
}

// The MAC/VLAN entry of the VF's address on VLAN 0.
ulvo_aqc_add_macvlan_element_data VfFilter(const ULVO_VF_HANDLE *record, u16 flags, u16 queue)
{
    ulvo_aqc_add_macvlan_element_data entry = {};
    memcpy(entry.mac_addr, record->mac, sizeof(entry.mac_addr));
    entry.flags = flags;
    entry.queue_number = queue;
    return entry;
}

void SetRingRegisters(hw_40g *hw, u32 i)
{
    hw->asq.bal = ULVO_VF_ATQBAL(i);
    hw->asq.bah = ULVO_VF_ATQBAH(i);
    hw->asq.len = ULVO_VF_ATQLEN(i);
    hw->asq.head = ULVO_VF_ATQH(i);
    hw->asq.tail = ULVO_VF_ATQT(i);
    hw->arq.bal = ULVO_VF_ARQBAL(i);
    hw->arq.bah = ULVO_VF_ARQBAH(i);
    hw->arq.len = ULVO_VF_ARQLEN(i);
    hw->arq.head = ULVO_VF_ARQH(i);
    hw->arq.tail = ULVO_VF_ARQT(i);
}

// Gives a PF queue of the VF's block its ring, buffers and context when it
// has none (an enabled queue without a ring carries nothing): set up, it is
// enabled. A PF whose host memory cache is not built (not started for
// traffic) has no place for queue contexts: its queues, its own as well,
// stay without rings. *made tells whether this call made them.
STATUS_CODE ReadyQueue(ADAPTER_HANDLE pf, u32 queue, bool transmit, bool *made)
{
    *made = false;
    const hw_40g *hw = _ZelUlvoHwFromHandle(pf);
    if (!hw || !hw->hmc.objects || !hw->hmc.sd_entries)
        return ZEL_SUCCESS;
    if (transmit) {
        ULVO_TX_QUEUE *q = _ZelUlvoTxQueue(pf, queue);
        if (!q || q->ring)
            return ZEL_SUCCESS;
        STATUS_CODE status = _ZelUlvoAllocateTransmitResourcesPerQueue(pf, 0, queue);
        if (status == ZEL_SUCCESS) {
            *made = true;
            status = _ZelUlvoSetupTransmitStructuresPerQueue(pf, q, queue);
        }
        return status;
    }
    const ULVO_RX_QUEUE *q = _ZelUlvoRxQueue(pf, queue);
    if (!q || q->ring)
        return ZEL_SUCCESS;
    STATUS_CODE status = _ZelUlvoAllocateReceiveResourcesPerQueue(pf, 0, queue);
    if (status == ZEL_SUCCESS) {
        *made = true;
        status = _ZelUlvoSetupReceiveStructuresPerQueue(pf, queue);
    }
    return status;
}

void FreeRecords(ULVO_VF_HANDLE *record)
{
    ZelFreeMemory(record->hw);
    ZelFreeMemory(record);
}

// Polls a receive queue for a message (a descriptor whose word at byte 8 is
// 1), 10 ms after each miss, ten times at most; its length (the datalen)
// goes out through the pointer that brought the buffer's room in.
template <typename Receive> STATUS_CODE PollMessage(u16 *length, Receive &&receive)
{
    const u32 room = length ? *length : 0;
    STATUS_CODE status = ZEL_NOT_IMPLEMENTED;
    for (u32 poll = 0; poll < kMessagePolls; poll++) {
        ulvo_aq_desc desc = {};
        status = receive(&desc, room);
        if (status == ZEL_SUCCESS && ulvo_desc_get32(&desc, 8) == 1) {
            if (length)
                *length = ulvo_desc_get16(&desc, 4);
            return ZEL_SUCCESS;
        }
        ZelDelayMilliseconds(kMessageWaitMs);
    }
    return status;
}

STATUS_CODE InitializeAdminQSlot(VF_HANDLE handle)
{
    return _ZelUlvoVfInitializeAdminQ(handle, ULVO_VF_ADMINQ_ENTRIES);
}

} // namespace

STATUS_CODE _ZelUlvoVfInitializeAdapter(ADAPTER_HANDLE pf, u32 vf_index, VF_HANDLE *handle, u32 with_aq)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(pf);
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(pf);
    if (!adapter || !interface || !handle)
        return ZEL_INVALID_ADAPTER_HANDLE;
    auto *record = static_cast<ULVO_VF_HANDLE *>(ZelAllocateMemory(sizeof(ULVO_VF_HANDLE)));
    if (!record) {
        ZelMaskedDebugPrint(kVf, "_ZelUlvo_VfInitializeAdapter: Unable to allocate memory for VF adapter");
        return ZEL_NOT_ENOUGH_SPACE;
    }
    record->pf = pf;
    auto *vf = static_cast<ulvo_vf_hw *>(ZelAllocateMemory(sizeof(ulvo_vf_hw)));
    if (!vf) {
        ZelMaskedDebugPrint(kVf, "_ZelUlvo_VfInitializeAdapter: Unable to allocate memory for VF interface");
        ZelFreeMemory(record);
        return ZEL_NOT_ENOUGH_SPACE;
    }
    record->hw = vf;
    hw_40g *pf_hw = &interface->hw;
    vf->handle = record;
    vf->hw.back = pf;
    vf->hw.vendor_id = adapter->VendorId;
    vf->hw.mac_type = pf_hw->mac_type == ULVO_MAC_FIRST ? ULVO_MAC_FIRST_VF : ULVO_MAC_SECOND_VF;
    vf->hw.device_id = pf_hw->mac_type == ULVO_MAC_FIRST ? ULVO_VF_DEVICE_FIRST : ULVO_VF_DEVICE_SECOND;
    vf->hw.asq_buf_size = vf->hw.arq_buf_size = 4096;
    vf->vf_index = vf_index;
    SetRingRegisters(&vf->hw, vf_index);

    // The caller's handle: the public layer's record is replaced by ours.
    VF_HANDLE given = *handle;
    *handle = record;
    STATUS_CODE status = ZEL_SUCCESS;
    if (with_aq && interface->aq_running)
        _ZelUlvoVfInitializeAdminQ(record, ULVO_VF_ADMINQ_ENTRIES);
    if (!interface->veb_present) {
        u16 veb = 0;
        const s32 added = ulvo_aq_add_veb(pf_hw, interface->vsi_context.uplink_seid, interface->main_vsi_seid, 0,
                                          pf_hw->pf_id != 0, &veb, false, nullptr);
        if (added != ULVO_SUCCESS) {
            ZelMaskedDebugPrint(kVf, "_ZelUlvo_VfInitializeAdapter: VEB enablement failed\n");
            status = ULVO_STATUS_VF_QUEUE_FAILED;
        } else {
            interface->veb_seid = veb;
            interface->veb_present = 1;
        }
    }
    bool transmit_taken = false;
    if (status == ZEL_SUCCESS) {
        status = _ZelVfAllocateTransmitResources(record, 1, 0);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kVf, "_ZelUlvoVfInitializeAdapter: Failed to allocate TX resources.\n");
        } else {
            transmit_taken = true;
            status = _ZelVfAllocateReceiveResources(record, 1, 0);
            if (status != ZEL_SUCCESS)
                ZelMaskedDebugPrint(kVf, "_ZelUlvoVfInitializeAdapter: Failed to allocate RX resources.\n");
        }
    }
    if (status != ZEL_SUCCESS) {
        // A failed open leaves nothing behind: the caller keeps its record,
        // and the transmit queue's VSI, filter and running queue go (with
        // the handle gone nothing else could give them back).
        if (transmit_taken)
            _ZelVfFreeTransmitResources(record);
        _ZelUlvoVfShutdownAdminQ(record);
        FreeRecords(record);
        *handle = given;
        return status;
    }
    if (given && given != record)
        ZelFreeMemory(given);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoVfReleaseAdapter(VF_HANDLE handle)
{
    ULVO_VF_HANDLE *record = UlvoVfRecord(handle);
    if (!record)
        return ZEL_INVALID_ADAPTER_HANDLE;
    _ZelVfFreeTransmitResources(handle);
    _ZelVfFreeReceiveResources(handle);
    const STATUS_CODE status = _ZelUlvoVfShutdownAdminQ(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kVf, "Failed to shutdown admin queue for Virtual Function\n");
    FreeRecords(record);
    return status;
}

STATUS_CODE _ZelUlvoVfInitializeAdminQ(VF_HANDLE handle, u32 entries)
{
    ULVO_VF_HANDLE *record = UlvoVfRecord(handle);
    if (!record)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ulvo_vf_hw *vf = record->hw;
    hw_40g *hw = &vf->hw;
    if (vf->aq_initialized) {
        if (hw->num_asq_entries == entries)
            return ULVO_STATUS_AQ_FAILED;
        _ZelUlvoVfShutdownAdminQ(handle); // created again below with the new count
    }
    if (!entries || entries > 0xFFFF || !hw->asq_buf_size || !hw->arq_buf_size)
        return ULVO_STATUS_AQ_FAILED;
    hw->num_asq_entries = hw->num_arq_entries = (u16)entries;
    if (ulvo_init_asq(hw) != ULVO_SUCCESS)
        return ULVO_STATUS_VF_QUEUE_FAILED;
    if (ulvo_init_arq(hw) != ULVO_SUCCESS) {
        ulvo_shutdown_asq(hw);
        return ULVO_STATUS_VF_QUEUE_FAILED;
    }
    vf->aq_initialized = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoVfShutdownAdminQ(VF_HANDLE handle)
{
    ULVO_VF_HANDLE *record = UlvoVfRecord(handle);
    if (!record)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_40g *hw = &record->hw->hw;
    if (hw->asq.count)
        ulvo_shutdown_asq(hw);
    if (hw->arq.count)
        ulvo_shutdown_arq(hw);
    hw->num_asq_entries = hw->num_arq_entries = 0;
    record->hw->aq_initialized = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoVfSendAdminQCmd(VF_HANDLE, void *, void *, u32)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelUlvoVfReceiveAdminQCmd(VF_HANDLE, void *, void *, u32 *)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelUlvoVfClearSendAdminQ(VF_HANDLE)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelUlvoVfSendMessageToVf(ADAPTER_HANDLE, u32, void *, u16)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelUlvoVfReset(VF_HANDLE, u32)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelUlvoVfSendMessageToPf(VF_HANDLE handle, void *message, u16 length)
{
    ULVO_VF_HANDLE *record = UlvoVfRecord(handle);
    if (!record)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (length && !message)
        return ZEL_INVALID_PARAMETER;
    // The message crosses on the VF's own admin send queue: without one
    // nothing could carry it, and the send says so.
    ulvo_vf_hw *vf = record->hw;
    if (!vf->aq_initialized) {
        ZelMaskedDebugPrint(kVf, "_ZelUlvoVfSendMessageToPf: VF admin queue not initialized\n");
        return ULVO_STATUS_VF_NO_ADMINQ;
    }
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ULVO_AQC_SEND_MSG_TO_PF);
    desc.cookie_high = ULVO_VF_MESSAGE;
    desc.cookie_low = 0;
    if (length) {
        desc.flags |= ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_RD;
        if (length > ULVO_AQ_LARGE_BUF)
            desc.flags |= ULVO_AQ_FLAG_LB;
    }
    desc.datalen = length;
    const s32 sent = ulvo_asq_send_command(&vf->hw, &desc, length ? message : nullptr, length, nullptr);
    if (sent != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kVf, "_ZelUlvoVfSendMessageToPf: message not taken (AQ retval: 0x%X)\n",
                            (unsigned)desc.retval);
        return ULVO_STATUS_VF_SEND_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoVfReceiveMessageFromVf(ADAPTER_HANDLE pf, void *message, u16 *length)
{
    return PollMessage(length, [&](ulvo_aq_desc *desc, u32 room) {
        s32 pending = 0;
        return ZelReceiveAdminQCmd(pf, desc, sizeof(*desc), room ? static_cast<u8 *>(message) : nullptr, room,
                                   &pending);
    });
}

STATUS_CODE _ZelUlvoVfReceiveMessageFromPf(VF_HANDLE handle, void *message, u16 *length)
{
    return PollMessage(length, [&](ulvo_aq_desc *desc, u32 room) {
        return _ZelUlvoVfReceiveAdminQCmd(handle, desc, message, &room);
    });
}

u32 _ZelUlvoVfGetCurrentTxQueue(VF_HANDLE handle)
{
    return CurrentQueue(handle, "_ZelUlvoVfGetCurrentTxQueue: current queue invalid. ");
}

u32 _ZelUlvoVfGetCurrentRxQueue(VF_HANDLE handle)
{
    return CurrentQueue(handle, "_ZelUlvoVfGetCurrentRxQueue: current queue invalid. ");
}

STATUS_CODE _ZelUlvoVfEnableQueue(VF_HANDLE handle, u32 queue, u32 direction)
{
    const ULVO_VF_HANDLE *record = UlvoVfRecord(handle);
    return record ? _ZelEnableQueue(record->pf, queue, direction, nullptr) : ZEL_INVALID_ADAPTER_HANDLE;
}

STATUS_CODE _ZelUlvoVfDisableQueue(VF_HANDLE handle, u32 queue, u32 direction)
{
    const ULVO_VF_HANDLE *record = UlvoVfRecord(handle);
    return record ? _ZelDisableQueue(record->pf, queue, direction, nullptr) : ZEL_INVALID_ADAPTER_HANDLE;
}

STATUS_CODE _ZelUlvoVfAllocateTransmitResources(VF_HANDLE handle, u32 count, u32 flags)
{
    return AllocateBlock(handle, count, flags, true);
}

STATUS_CODE _ZelUlvoVfAllocateReceiveResources(VF_HANDLE handle, u32 count, u32 flags)
{
    return AllocateBlock(handle, count, flags, false);
}

STATUS_CODE _ZelUlvoVfAllocateTransmitResourcesPerQueue(VF_HANDLE handle, u32 queue, u32, u32)
{
    ULVO_VF_HANDLE *record = UlvoVfRecord(handle);
    ULVO_ADAPTER_INTERFACE *pf = record ? Pf(record) : nullptr;
    if (!pf)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ulvo_vf_hw *vf = record->hw;
    hw_40g *pf_hw = &pf->hw;
    ulvo_vsi_context &vsi = vf->vsi;
    vsi.uplink_seid = pf->veb_seid;
    vsi.flags = 0;
    vsi.pf_num = pf_hw->pf_id;
    vsi.vf_num = (u8)vf->vf_index;
    vsi.connection_type = 1;
    if (ulvo_aq_add_vsi(pf_hw, &vsi, nullptr) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kVf, "_ZelUlvoVfAllocateTransmitResourcesPerQueue: VSI enablement failed\n");
        return ULVO_STATUS_VF_QUEUE_FAILED;
    }
    ulvo_aqc_add_macvlan_element_data entry = VfFilter(record, 5, (u16)queue);
    if (ulvo_aq_add_macvlan(pf_hw, vsi.seid, &entry, 1, nullptr) != ULVO_SUCCESS)
        ZelMaskedDebugPrint(kVf, "_ZelUlvoVfAllocateTransmitResourcesPerQueue: failed to add MAC/VLAN pair\n");
    bool made = false;
    const STATUS_CODE ready = ReadyQueue(record->pf, queue, true, &made);
    vf->made_tx_rings |= made;
    if (ready != ZEL_SUCCESS || _ZelVfEnableQueue(handle, queue, 1) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kVf, "_ZelUlvoVfAllocateTransmitResourcesPerQueue: failed to enable queue");
        // The queue's VSI and filter go with the queue that cannot run.
        ulvo_aqc_add_macvlan_element_data added = VfFilter(record, 1, 0);
        ulvo_aq_remove_macvlan(pf_hw, vsi.seid, &added, 1, nullptr);
        if (ulvo_aq_delete_element(pf_hw, vsi.seid, nullptr) == ULVO_SUCCESS)
            memset(&vsi, 0, sizeof(vsi));
        return ULVO_STATUS_VF_QUEUE_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoVfAllocateReceiveResourcesPerQueue(VF_HANDLE handle, u32 queue, u32, u32)
{
    ULVO_VF_HANDLE *record = UlvoVfRecord(handle);
    if (!record)
        return ZEL_INVALID_ADAPTER_HANDLE;
    bool made = false;
    const STATUS_CODE ready = ReadyQueue(record->pf, queue, false, &made);
    record->hw->made_rx_rings |= made;
    return ready != ZEL_SUCCESS ? ready : _ZelVfEnableQueue(handle, queue, 0);
}

STATUS_CODE _ZelUlvoVfFreeTransmitResources(VF_HANDLE handle)
{
    return FreeBlock(handle, true);
}

STATUS_CODE _ZelUlvoVfFreeReceiveResources(VF_HANDLE handle)
{
    return FreeBlock(handle, false);
}

STATUS_CODE _ZelUlvoVfFreeTransmitResourcesPerQueue(VF_HANDLE handle, u32 queue)
{
    ULVO_VF_HANDLE *record = UlvoVfRecord(handle);
    ULVO_ADAPTER_INTERFACE *pf = record ? Pf(record) : nullptr;
    if (!pf)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE disabled = _ZelVfDisableQueue(handle, queue, 1);
    if (disabled != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kVf, "_ZelUlvoVfFreeTransmitResourcesPerQueue: Failed to disable queue %u\n",
                            (unsigned)queue);
        return disabled;
    }
    ulvo_vsi_context &vsi = record->hw->vsi;
    STATUS_CODE result = ZEL_SUCCESS;
    ulvo_aqc_add_macvlan_element_data entry = VfFilter(record, 1, 0);
    if (ulvo_aq_remove_macvlan(&pf->hw, vsi.seid, &entry, 1, nullptr) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kVf, "_ZelUlvoVfFreeTransmitResourcesPerQueue: failed to remove MAC/VLAN filter.\n");
        result = ULVO_STATUS_VF_QUEUE_FAILED;
    }
    if (ulvo_aq_delete_element(&pf->hw, vsi.seid, nullptr) != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(kVf, "_ZelUlvoVfFreeTransmitResourcesPerQueue: failed to delete VSI.\n");
        return ULVO_STATUS_VF_QUEUE_FAILED;
    }
    memset(&vsi, 0, sizeof(vsi));
    if (record->hw->made_tx_rings)
        _ZelUlvoFreeTransmitResourcesPerQueue(record->pf, queue);
    return result;
}

STATUS_CODE _ZelUlvoVfFreeReceiveResourcesPerQueue(VF_HANDLE handle, u32 queue)
{
    const ULVO_VF_HANDLE *record = UlvoVfRecord(handle);
    if (!record)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE status = _ZelVfDisableQueue(handle, queue, 0);
    if (status == ZEL_SUCCESS && record->hw->made_rx_rings)
        _ZelUlvoFreeReceiveResourcesPerQueue(record->pf, queue);
    return status;
}

void _ZelUlvoFillVfSlots(VF_OPERATIONS_TABLE *table)
{
    if (!table)
        return;
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_INITIALIZE_ADAPTER, _ZelUlvoVfInitializeAdapter);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_RELEASE_ADAPTER, _ZelUlvoVfReleaseAdapter);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_INITIALIZE_ADMINQ, InitializeAdminQSlot);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_SHUTDOWN_ADMINQ, _ZelUlvoVfShutdownAdminQ);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_CLEAR_SEND_ADMINQ, _ZelUlvoVfClearSendAdminQ);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_SEND_MESSAGE_TO_PF, _ZelUlvoVfSendMessageToPf);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_RECEIVE_MESSAGE_FROM_VF, _ZelUlvoVfReceiveMessageFromVf);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_SEND_MESSAGE_TO_VF, _ZelUlvoVfSendMessageToVf);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_RECEIVE_MESSAGE_FROM_PF, _ZelUlvoVfReceiveMessageFromPf);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_GET_CURRENT_TX_QUEUE, _ZelUlvoVfGetCurrentTxQueue);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_GET_CURRENT_RX_QUEUE, _ZelUlvoVfGetCurrentRxQueue);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_RESET, _ZelUlvoVfReset);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_VF_ENABLE_QUEUE, _ZelUlvoVfEnableQueue);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_VF_DISABLE_QUEUE, _ZelUlvoVfDisableQueue);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_ALLOCATE_TX_RESOURCES, _ZelUlvoVfAllocateTransmitResources);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_ALLOCATE_TX_RESOURCES_PER_QUEUE, _ZelUlvoVfAllocateTransmitResourcesPerQueue);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_ALLOCATE_RX_RESOURCES, _ZelUlvoVfAllocateReceiveResources);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_ALLOCATE_RX_RESOURCES_PER_QUEUE, _ZelUlvoVfAllocateReceiveResourcesPerQueue);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_FREE_TX_RESOURCES, _ZelUlvoVfFreeTransmitResources);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_FREE_TX_RESOURCES_PER_QUEUE, _ZelUlvoVfFreeTransmitResourcesPerQueue);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_FREE_RX_RESOURCES, _ZelUlvoVfFreeReceiveResources);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_FREE_RX_RESOURCES_PER_QUEUE, _ZelUlvoVfFreeReceiveResourcesPerQueue);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_GET_ORIGINAL_ETRACK_ID_OFFSET, _ZelUlvoGetOriginalETrackIdOffset);
    ZEL_SET_VF_SLOT(table, ZEL_VF_SLOT_PRESERVE_FEATURE_CONFIG, _ZelUlvoPreserveFeatureConfig);
}
