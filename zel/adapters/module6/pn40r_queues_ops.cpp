// Module 6's queue operations: queue counts and current queues (made
// current = allocated, programmed and enabled), the transmit and receive
// units, disabling a queue, the push and pull transmit modes, the record
// copies, descriptor types, resource methods, the maximum packet size, the
// statistics refresh, and the MAC address from the NVM and from the shared
// code.
#include <string.h>

#include "pn40r_nvm.h"
#include "pn40r_txrx.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"
#include "zel_offload_calls.h"
#include "eeprom_slots.h"
#include "zel_os.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kPn40rQueuesOpsTrace = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kTxRx = ZEL_DEBUG_TX_SETUP | ZEL_DEBUG_RX_SETUP;
constexpr u32 kDisableReads = 21;
constexpr u32 kDisableWaitMs = 5;

pn40r_family_record *Family(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    return adapter ? static_cast<pn40r_family_record *>(adapter->FamilyPrivate) : nullptr;
}

u32 Pn40rQueuesOpsRead(ADAPTER_HANDLE handle, u32 reg)
{
    u32 value = 0;
    ZelReadMacRegister32(handle, reg, &value);
    return value;
}

// Sets bits of a register by read, OR and write. A register that cannot be
// read is not written: a value built over the failed read would clear its
// other bits (a queue's push mode, the other unit's enable).
STATUS_CODE SetRegisterBits(ADAPTER_HANDLE handle, u32 reg, u32 bits)
{
    u32 value = 0;
    const STATUS_CODE status = ZelReadMacRegister32(handle, reg, &value);
    if (status != ZEL_SUCCESS)
        return status;
    ZelWriteMacRegister32(handle, reg, value | bits);
    return ZEL_SUCCESS;
}

// Writes the unit control register back with one bit set or cleared, over
// the value read before the queue steps; a read that failed leaves it
// unwritten (the value would clear the other unit's enable).
void WriteUnitBit(ADAPTER_HANDLE handle, STATUS_CODE read, u32 unit, u32 bit, bool set)
{
    if (read == ZEL_SUCCESS)
        ZelWriteMacRegister32(handle, PN40R_UNIT_CONTROL, set ? unit | bit : unit & ~bit);
}

u32 ControlRegister(u32 queue, u8 transmit) { return transmit ? PN40R_TX_REG(queue, 6) : PN40R_RX_REG(queue, 6); }
u32 EnableBit(u8 transmit) { return transmit ? PN40R_TX_ENABLE : PN40R_RX_ENABLE; }

/* Disables every queue of one side in order; the first failure. */
STATUS_CODE DisableAllQueues(ADAPTER_HANDLE handle, u8 transmit)
{
    const u32 count = transmit ? _ZelPn40rGetTxQueueCount(handle) : _ZelPn40rGetRxQueueCount(handle);
    STATUS_CODE first = ZEL_SUCCESS;
    for (u32 queue = 0; queue < count; queue++) {
        const STATUS_CODE status = _ZelPn40rDisableQueue(handle, queue, transmit);
        if (first == ZEL_SUCCESS)
            first = status;
    }
    return first;
}

// A queue made current gets its ring and then its registers. A set-up
// whose register accesses failed leaves a ring the hardware was never
// given; kept, it would never be set up again, as only a queue without a
// ring is. Once disabled it is freed, so that the next call starts over,
// and the set-up's failure is the answer. (A queue that cannot be disabled
// keeps its ring: the hardware may still fetch from it.)
STATUS_CODE SetUpOrGiveBack(ADAPTER_HANDLE handle, u32 queue, u8 transmit)
{
    const STATUS_CODE status = transmit ? _ZelPn40rSetupTransmitStructuresPerQueue(handle, queue)
                                        : _ZelPn40rSetupReceiveStructuresPerQueue(handle, queue);
    if (status != ZEL_SUCCESS && _ZelPn40rDisableQueue(handle, queue, transmit) == ZEL_SUCCESS) {
        if (transmit)
            _ZelPn40rFreeTransmitResourcesPerQueue(handle, queue);
        else
            _ZelPn40rFreeReceiveResourcesPerQueue(handle, queue);
    }
    return status;
}

const char *MethodName(u32 method)
{
    switch (method) {
    case 0:
        return "default";
    case 1:
        return "descriptor writeback";
    case 2:
        return "head/tail math";
    default:
        return "head writeback";
    }
}

} // namespace

u32 _ZelPn40rGetTxQueueCount(ADAPTER_HANDLE handle)
{
    const pn40r_family_record *family = Family(handle);
    return family ? family->tx_queue_count : 0;
}

u32 _ZelPn40rGetRxQueueCount(ADAPTER_HANDLE handle)
{
    const pn40r_family_record *family = Family(handle);
    return family ? family->rx_queue_count : 0;
}

u32 _ZelPn40rGetCurrentTxQueue(ADAPTER_HANDLE handle)
{
    const pn40r_family_record *family = Family(handle);
    return family ? family->current_tx_queue : 0;
}

u32 _ZelPn40rGetCurrentRxQueue(ADAPTER_HANDLE handle)
{
    const pn40r_family_record *family = Family(handle);
    return family ? family->current_rx_queue : 0;
}

STATUS_CODE _ZelPn40rSetCurrentTxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ZelMaskedDebugPrint(kPn40rQueuesOpsTrace, "Entering %s\n", __func__);
    pn40r_family_record *family = Family(handle);
    pn40r_tx_queue *q = _ZelPn40rTxQueue(handle, queue);
    if (!family || !q)
        return ZEL_INVALID_PARAMETER;
    family->current_tx_queue = queue;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!q->ring) {
        status = _ZelPn40rAllocateTransmitResourcesPerQueue(handle, PN40R_DEFAULT_AMOUNT, queue);
        if (status == ZEL_SUCCESS)
            status = SetUpOrGiveBack(handle, queue, 1);
    }
    // A queue without a ring is not enabled: the hardware would fetch from
    // whatever its ring registers last held.
    if (q->ring && !ZelIsQueueEnabled(handle, queue, 1)) {
        const STATUS_CODE enabled = SetRegisterBits(handle, PN40R_TX_REG(queue, 6), PN40R_TX_ENABLE);
        if (status == ZEL_SUCCESS)
            status = enabled;
    }
    return status;
}

STATUS_CODE _ZelPn40rSetCurrentRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    pn40r_family_record *family = Family(handle);
    pn40r_rx_queue *q = _ZelPn40rRxQueue(handle, queue);
    if (!family || !q)
        return ZEL_INVALID_ADAPTER_HANDLE;
    family->current_rx_queue = queue;
    STATUS_CODE status = ZEL_SUCCESS;
    if (!q->ring) {
        status = _ZelPn40rAllocateReceiveResourcesPerQueue(handle, PN40R_DEFAULT_AMOUNT, queue);
        if (status == ZEL_SUCCESS)
            status = SetUpOrGiveBack(handle, queue, 0);
    }
    if (q->ring && !ZelIsQueueEnabled(handle, queue, 0)) {
        const STATUS_CODE enabled = SetRegisterBits(handle, PN40R_RX_REG(queue, 6), PN40R_RX_ENABLE);
        if (status == ZEL_SUCCESS)
            status = enabled;
    }
    return status;
}

STATUS_CODE _ZelPn40rGetTxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount)
{
    if (!amount)
        return ZEL_INVALID_PARAMETER;
    *amount = 0;
    const pn40r_tx_queue *q = _ZelPn40rTxQueue(handle, _ZelPn40rGetCurrentTxQueue(handle));
    if (!q)
        return ZEL_RESOURCE_UNAVAILABLE;
    *amount = q->count;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rGetRxResourceAllocationAmount(ADAPTER_HANDLE handle, u32 *amount)
{
    if (!amount)
        return ZEL_INVALID_PARAMETER;
    *amount = 0;
    const pn40r_rx_queue *q = _ZelPn40rRxQueue(handle, _ZelPn40rGetCurrentRxQueue(handle));
    if (!q)
        return ZEL_RESOURCE_UNAVAILABLE;
    *amount = q->count;
    return ZEL_SUCCESS;
}

// ---- Units and queue enables ----

STATUS_CODE _ZelPn40rSetTransmitUnit(ADAPTER_HANDLE handle, u8 enable)
{
    ZelMaskedDebugPrint(kPn40rQueuesOpsTrace, "Entering %s (to %s)\n", __func__, enable == 1 ? "Enable" : "DISABLE");
    // A unit control register that cannot be read is not written back (the
    // value would clear the other unit's enable); its failure is the answer.
    u32 unit = 0;
    const STATUS_CODE read = ZelReadMacRegister32(handle, PN40R_UNIT_CONTROL, &unit);
    // The unit is switched whatever its queues did, but a queue that would
    // not stop, or a current queue that could not be brought up, is the
    // answer: the unit is not in the state asked for.
    STATUS_CODE status = ZEL_SUCCESS;
    if (enable == 0) {
        status = DisableAllQueues(handle, 1);
        WriteUnitBit(handle, read, unit, 1u, false);
    } else {
        status = ZelSetCurrentTxQueue(handle, _ZelPn40rGetCurrentTxQueue(handle));
        WriteUnitBit(handle, read, unit, 1u, true);
    }
    return read != ZEL_SUCCESS ? read : status;
}

STATUS_CODE _ZelPn40rSetReceiveUnit(ADAPTER_HANDLE handle, u8 enable)
{
    ZelMaskedDebugPrint(kPn40rQueuesOpsTrace, "Entering %s\n", __func__);
    u32 unit = 0;
    const STATUS_CODE read = ZelReadMacRegister32(handle, PN40R_UNIT_CONTROL, &unit);
    STATUS_CODE status = ZEL_SUCCESS;
    if (enable) {
        const u32 current = _ZelPn40rGetCurrentRxQueue(handle);
        status = ZelSetCurrentRxQueue(handle, current);
        WriteUnitBit(handle, read, unit, 0x10u, true);
        if (const pn40r_rx_queue *q = _ZelPn40rRxQueue(handle, current); q && q->count)
            ZelWriteMacRegister32(handle, PN40R_RX_REG(current, 5), q->count - 1);
    } else {
        status = DisableAllQueues(handle, 0);
        WriteUnitBit(handle, read, unit, 0x10u, false);
    }
    return read != ZEL_SUCCESS ? read : status;
}

STATUS_CODE _ZelPn40rDisableQueue(ADAPTER_HANDLE handle, u32 queue, u8 transmit)
{
    ZelMaskedDebugPrint(kPn40rQueuesOpsTrace, "Entering %s. Disabling %5d %s queue.\n", __func__, (int)queue,
                        transmit ? "Transmit" : "Receive ");
    const u32 count = transmit ? _ZelPn40rGetTxQueueCount(handle) : _ZelPn40rGetRxQueueCount(handle);
    if (queue >= count)
        return ZEL_INVALID_PARAMETER;
    const u32 reg = ControlRegister(queue, transmit), bit = EnableBit(transmit);
    // A control register that cannot be read says nothing of the enable
    // bit: the queue is not known to be stopped, and freeing its ring on
    // such an answer would leave the hardware fetching from freed memory.
    u32 control = 0;
    STATUS_CODE read = ZelReadMacRegister32(handle, reg, &control);
    if (read != ZEL_SUCCESS)
        return read;
    if (!(control & bit))
        return ZEL_SUCCESS;
    if (transmit) {
        const u32 head = Pn40rQueuesOpsRead(handle, PN40R_TX_REG(queue, 4)), tail = Pn40rQueuesOpsRead(handle, PN40R_TX_REG(queue, 5));
        if (head != tail)
            ZelMaskedDebugPrint(kTxRx, "_ZelPn40rDisableQueue: Warning: TDH = %d, TDT = %d.\n", (int)head, (int)tail);
    }
    ZelWriteMacRegister32(handle, reg, control & ~bit);
    u32 reads = 0, now = 0;
    do {
        ZelDelayMilliseconds(kDisableWaitMs);
        read = ZelReadMacRegister32(handle, reg, &now);
        if (read != ZEL_SUCCESS)
            now = bit; // unknown: still counted as set
        reads++;
    } while ((now & bit) && reads < kDisableReads);
    if (now & bit) {
        if (read != ZEL_SUCCESS)
            return read;
        ZelMaskedDebugPrint(kTxRx, "%s: Error could not disable the %s queue no %d\n", __func__,
                            transmit ? "Tx" : "Rx", (int)queue);
        return PN40R_QUEUE_DISABLE_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rDisableRxQueue(ADAPTER_HANDLE handle, u32 queue)
{
    ZelMaskedDebugPrint(kPn40rQueuesOpsTrace, "Entering %s\n", __func__);
    return _ZelPn40rDisableQueue(handle, queue, 0);
}

u8 _ZelPn40rIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit)
{
    return (Pn40rQueuesOpsRead(handle, ControlRegister(queue, transmit)) & EnableBit(transmit)) ? 1 : 0;
}

// ---- Records, types, methods ----

STATUS_CODE _ZelPn40rGetTxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, TX_QUEUE_CONTROL *destination)
{
    const pn40r_tx_queue *q = _ZelPn40rTxQueue(handle, queue);
    if (!q || !destination)
        return ZEL_INVALID_PARAMETER;
    memcpy(destination, q, sizeof(*q));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rGetRxControlStructureForQueue(ADAPTER_HANDLE handle, u32 queue, RX_QUEUE_CONTROL *destination)
{
    const pn40r_rx_queue *q = _ZelPn40rRxQueue(handle, queue);
    if (!q || !destination)
        return ZEL_INVALID_PARAMETER;
    memcpy(destination, q, sizeof(*q));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rGetTxControlStructure(ADAPTER_HANDLE handle, TX_QUEUE_CONTROL *destination)
{
    return _ZelPn40rGetTxControlStructureForQueue(handle, _ZelPn40rGetCurrentTxQueue(handle), destination);
}

STATUS_CODE _ZelPn40rGetRxControlStructure(ADAPTER_HANDLE handle, RX_QUEUE_CONTROL *destination)
{
    return _ZelPn40rGetRxControlStructureForQueue(handle, _ZelPn40rGetCurrentRxQueue(handle), destination);
}

STATUS_CODE _ZelPn40rSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type)
{
    const u32 count = _ZelPn40rGetRxQueueCount(handle);
    if (type != 1 || count == 0)
        return ZEL_INVALID_PARAMETER;
    // Every queue takes the type; the first ring not laid again is the answer.
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 queue = 0; queue < count; queue++) {
        pn40r_rx_queue *q = _ZelPn40rRxQueue(handle, queue);
        if (!q || q->descriptor_type == 1)
            continue;
        ZelMaskedDebugPrint(ZEL_DEBUG_RESET, "Setting descriptor type %d in queue %d\n", (int)type, (int)queue);
        q->descriptor_type = 1;
        if (q->ring) {
            const STATUS_CODE laid = _ZelPn40rSetupReceiveStructuresPerQueue(handle, queue);
            if (status == ZEL_SUCCESS)
                status = laid;
        }
    }
    return status;
}

u32 _ZelPn40rGetRxDescriptorType(ADAPTER_HANDLE handle)
{
    const u32 queue = _ZelPn40rGetCurrentRxQueue(handle);
    const pn40r_rx_queue *q = _ZelPn40rRxQueue(handle, queue);
    const u32 type = q ? q->descriptor_type : 0;
    ZelMaskedDebugPrint(ZEL_DEBUG_RESET, "Getting RX descriptor type %d for queue %d\n", (int)type, (int)queue);
    return type;
}

STATUS_CODE _ZelPn40rSetResourceCalculationMethod(ADAPTER_HANDLE handle, u32 method, u8 transmit)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    const bool accepted = method <= 2 || (method == 4 && transmit);
    if (!adapter || !accepted)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kTxRx, "Setting %s resource calculation method to %s\n", transmit ? "transmit" : "receive",
                        MethodName(method));
    (transmit ? adapter->TxResourceMethod : adapter->RxResourceMethod) = method;
    return ZEL_SUCCESS;
}

u32 _ZelPn40rGetSupportedResourceMethods(ADAPTER_HANDLE, u8 transmit) { return transmit ? 7u : 3u; }

// ---- Transmit modes ----

u32 _ZelPn40rGetTxMode(ADAPTER_HANDLE handle)
{
    const pn40r_family_record *family = Family(handle);
    return family ? family->tx_mode : 0;
}

STATUS_CODE _ZelPn40rSetTxMode(ADAPTER_HANDLE handle, u32 mode)
{
    pn40r_family_record *family = Family(handle);
    if (!family)
        return ZEL_INVALID_ADAPTER_HANDLE;
    family->tx_mode = mode;
    ZelMaskedDebugPrint(kTxRx, "Set the default TX mode to %s\n", mode ? "Push" : "Pull");
    return ZEL_SUCCESS;
}

u32 _ZelPn40rGetQueueTxMode(ADAPTER_HANDLE handle, u32 queue)
{
    u32 control = 0;
    if (ZelReadMacRegister32(handle, PN40R_TX_REG(queue, 6), &control) != ZEL_SUCCESS)
        return 2;
    return (control & PN40R_TX_PUSH_MODE) ? 1 : 0;
}

namespace {

// Sets a queue's transmit mode; a control register that cannot be read is
// left alone and answered as asked: 0 for the all-queue calls, the read's
// failure for a queue's set-up.
STATUS_CODE Pn40rSetQueueModeOf(ADAPTER_HANDLE handle, u32 queue, u32 mode, bool unread_is_failure)
{
    u32 control = 0;
    const STATUS_CODE read = ZelReadMacRegister32(handle, PN40R_TX_REG(queue, 6), &control);
    if (read != ZEL_SUCCESS)
        return unread_is_failure ? read : ZEL_SUCCESS;
    const u32 now = (control & PN40R_TX_PUSH_MODE) ? 1 : 0;
    if (now == (mode == 1 ? 1u : 0u))
        return ZEL_SUCCESS;
    // The whole register is written: the queue's enable bit goes with it.
    const STATUS_CODE status =
        ZelWriteMacRegister32(handle, PN40R_TX_REG(queue, 6), mode == 1 ? PN40R_TX_PUSH_MODE : 0);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kTxRx, "Error: Setting TX mode = %s on queue %d failed.\n", mode ? "Push" : "Pull",
                            (int)queue);
    return status;
}

} // namespace

STATUS_CODE _ZelPn40rSetQueueTxMode(ADAPTER_HANDLE handle, u32 queue, u32 mode)
{
    return Pn40rSetQueueModeOf(handle, queue, mode, false);
}

STATUS_CODE _ZelPn40rSetQueueTxModeInSetUp(ADAPTER_HANDLE handle, u32 queue, u32 mode)
{
    return Pn40rSetQueueModeOf(handle, queue, mode, true);
}

STATUS_CODE _ZelPn40rSetTxModeInAllQueues(ADAPTER_HANDLE handle, u32 mode)
{
    ZelMaskedDebugPrint(kPn40rQueuesOpsTrace, "Entering %s\n", __func__);
    ZelMaskedDebugPrint(kTxRx, "_ZelPn40rSetTxModeInAllQueues: Set TX mode on all queues to %s\n",
                        mode ? "Push" : "Pull");
    STATUS_CODE status = ZEL_SUCCESS;
    const u32 count = _ZelPn40rGetTxQueueCount(handle);
    for (u32 queue = 0; queue < count && status == ZEL_SUCCESS; queue++)
        status = _ZelPn40rSetQueueTxMode(handle, queue, mode);
    const u32 queue0 = _ZelPn40rGetQueueTxMode(handle, 0);
    const char *names[] = {"Pull", "Push", "Unknown"};
    ZelMaskedDebugPrint(kTxRx, "Queue 0 is in %s mode.\n", names[queue0 > 2 ? 2 : queue0]);
    if (queue0 != (mode ? 1u : 0u))
        ZelMaskedDebugPrint(kTxRx, "Error: queue 0 TX mode=%s is different than TxMode to set = %s\n",
                            names[queue0 > 2 ? 2 : queue0], mode ? "Push" : "Pull");
    return status;
}

// ---- Sizes, statistics, empty answers ----

u32 _ZelPn40rCalculateMaxPacketSize(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    const u32 most = ZelGetMaximumContiguousAllocationSize();
    const u32 size = most < PN40R_MAX_PACKET_BYTES ? most : PN40R_MAX_PACKET_BYTES;
    if (adapter)
        adapter->MaxPacketSize = size;
    return size;
}

STATUS_CODE _ZelPn40rUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8, u8)
{
    pn40r_family_record *family = Family(handle);
    if (family && family->hw.mac_op_table.update_hw_stats)
        family->hw.mac_op_table.update_hw_stats(&family->hw, &family->stats);
    return ZEL_SUCCESS;
}

u32 _ZelPn40rGetHwStatFailures(ADAPTER_HANDLE)
{
    ZelMaskedDebugPrint(0x10018, "Entering ***EMPTY*** %s\n", __func__);
    return 0;
}

STATUS_CODE _ZelPn40rSetStoreBadPacket(ADAPTER_HANDLE, u8)
{
    ZelMaskedDebugPrint(0x10018, "Entering ***EMPTY*** %s\n", __func__);
    return ZEL_NOT_IMPLEMENTED;
}

// ---- MAC addresses ----

STATUS_CODE _ZelPn40rReadMacAddressFromFlash(ADAPTER_HANDLE handle, u8 *mac)
{
    constexpr u32 kNvm = ZEL_DEBUG_FLASH;
    const pn40r_family_record *family = Family(handle);
    if (!family || !mac)
        return ZEL_INVALID_PARAMETER;
    if (family->pep_number == PN40R_NO_PEP) {
        ZelMaskedDebugPrint(kNvm, "PEP number unknown. MAC address can't be read directly from NVM");
        return ZEL_FLASH_READ_FAILED;
    }
    u32 position = 0;
    STATUS_CODE status = _ZelPn40rGetFlashModulePointer(handle, PN40R_MODULE_MAC, &position);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kNvm, "Failed to get pointer for module %d.\n", (int)PN40R_MODULE_MAC);
        return status;
    }
    u32 base = 0;
    for (u32 i = 0; i < 3; i++) {
        u8 byte = 0;
        if (ZelReadFlash8(handle, position + i, &byte) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kNvm, "Flash read failed");
            return ZEL_FLASH_READ_FAILED;
        }
        base = base << 8 | byte;
    }
    if (base == 0) {
        ZelMaskedDebugPrint(kNvm, "Pointer for module %d is empty\n", (int)PN40R_MODULE_MAC);
        return PN40R_FLASH_REGION_EMPTY;
    }
    const u32 at = base + 8u * family->pep_number + 8u;
    u32 high = 0, low = 0;
    if (ZelReadFlash32(handle, at, &high) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kNvm, "Error while read high part of PEP MAC address");
        return ZEL_FLASH_READ_FAILED;
    }
    mac[3] = (u8)(high >> 8);
    mac[4] = (u8)(high >> 16);
    mac[5] = (u8)(high >> 24);
    if (ZelReadFlash32(handle, at + 4, &low) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kNvm, "Error while read low part of PEP MAC address");
        return ZEL_FLASH_READ_FAILED;
    }
    mac[0] = (u8)low;
    mac[1] = (u8)(low >> 8);
    mac[2] = (u8)(low >> 16);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rReadMacAddressFromEeprom(ADAPTER_HANDLE handle, u32, u8 *mac)
{
    return _ZelPn40rReadMacAddressFromFlash(handle, mac);
}

STATUS_CODE _ZelPn40rReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *mac)
{
    constexpr u32 kMac = ZEL_DEBUG_INIT | ZEL_DEBUG_SHARED_CODE;
    pn40r_family_record *family = Family(handle);
    if (!family || !mac)
        return ZEL_INVALID_PARAMETER;
    hw_switch_host &hw = family->hw;
    memset(hw.current_mac, 0, sizeof(hw.current_mac));
    pn40r_read_mac_addr(&hw);
    static const u8 kZero[6] = {};
    if ((hw.current_mac[0] & 1) || memcmp(hw.current_mac, kZero, 6) == 0) {
        ZelMaskedDebugPrint(kMac, "%s: Failed to read MAC address from Shared Code.\n", __func__);
        static const u8 kArbitrary[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
        memcpy(hw.current_mac, kArbitrary, 6);
        ZelMaskedDebugPrint(kMac, "Setting arbitrary MAC address: %02x:%02x:%02x:%02x:%02x:%02x\n", kArbitrary[0],
                            kArbitrary[1], kArbitrary[2], kArbitrary[3], kArbitrary[4], kArbitrary[5]);
    }
    memcpy(mac, hw.current_mac, 6);
    return ZEL_SUCCESS;
}

// ---- The table ----

void _ZelPn40rInitQueueFunctions(ADAPTER_FUNCTION_TABLE *table)
{
    ZEL_SET_SLOT(table, AllocateTransmitResources, [](ADAPTER_HANDLE handle, u32 amount, u64) {
        return _ZelPn40rAllocateTransmitResources(handle, amount);
    });
    ZEL_SET_SLOT(table, AllocateReceiveResources, [](ADAPTER_HANDLE handle, u32 amount, u64) {
        return _ZelPn40rAllocateReceiveResources(handle, amount);
    });
    ZEL_SET_SLOT(table, FreeTransmitResources, _ZelPn40rFreeTransmitResources);
    ZEL_SET_SLOT(table, FreeReceiveResources, _ZelPn40rFreeReceiveResources);
    ZEL_SET_SLOT(table, DisableRxQueue, _ZelPn40rDisableRxQueue);
    ZEL_SET_SLOT(table, SetTransmitUnit, _ZelPn40rSetTransmitUnit);
    ZEL_SET_SLOT(table, SetReceiveUnit, _ZelPn40rSetReceiveUnit);
    ZEL_SET_SLOT(table, GetTxMode, _ZelPn40rGetTxMode);
    ZEL_SET_SLOT(table, SetTxMode, _ZelPn40rSetTxMode);
    ZEL_SET_SLOT(table, SetRxDescriptorType, _ZelPn40rSetRxDescriptorType);
    ZEL_SET_SLOT(table, GetRxDescriptorType, _ZelPn40rGetRxDescriptorType);
    ZEL_SET_SLOT(table, SetResourceCalculationMethod, _ZelPn40rSetResourceCalculationMethod);
    ZEL_SET_SLOT(table, GetSupportedResourceMethods, _ZelPn40rGetSupportedResourceMethods);
    ZEL_SET_SLOT(table, ReadAdapterMacAddress, _ZelPn40rReadAdapterMacAddress);
    ZEL_SET_SLOT(table, UpdateTxRxStatistics, _ZelPn40rUpdateTxRxStatistics);
    ZEL_SET_SLOT(table, GetHwStatFailures, _ZelPn40rGetHwStatFailures);
    ZEL_SET_SLOT(table, GetRxControlStructure, _ZelPn40rGetRxControlStructure);
    ZEL_SET_SLOT(table, GetRxControlStructureForQueue, _ZelPn40rGetRxControlStructureForQueue);
    ZEL_SET_SLOT(table, GetTxControlStructure, _ZelPn40rGetTxControlStructure);
    ZEL_SET_SLOT(table, GetTxControlStructureForQueue, _ZelPn40rGetTxControlStructureForQueue);
    ZEL_SET_SLOT(table, SetCurrentTxQueue, _ZelPn40rSetCurrentTxQueue);
    ZEL_SET_SLOT(table, SetCurrentRxQueue, _ZelPn40rSetCurrentRxQueue);
    ZEL_SET_SLOT(table, GetCurrentTxQueue, _ZelPn40rGetCurrentTxQueue);
    ZEL_SET_SLOT(table, GetCurrentRxQueue, _ZelPn40rGetCurrentRxQueue);
    ZEL_SET_SLOT(table, GetTxQueueCount, _ZelPn40rGetTxQueueCount);
    ZEL_SET_SLOT(table, GetRxQueueCount, _ZelPn40rGetRxQueueCount);
    ZEL_SET_SLOT(table, IsQueueEnabled, _ZelPn40rIsQueueEnabled);
    ZEL_SET_SLOT(table, GetTxResourceAllocationAmount, _ZelPn40rGetTxResourceAllocationAmount);
    ZEL_SET_SLOT(table, GetRxResourceAllocationAmount, _ZelPn40rGetRxResourceAllocationAmount);
    ZEL_SET_SLOT(table, GetMaxPacketSize, _ZelPn40rCalculateMaxPacketSize);
    ZEL_SET_SLOT(table, SetStoreBadPacket, _ZelPn40rSetStoreBadPacket);
    ZEL_SET_SLOT(table, ReadMacAddressFromEeprom, _ZelPn40rReadMacAddressFromEeprom);
}
