// The gigabit family's hooks of the generic offload tests (the received IPv4
// checksum verdict, the SCTP CRC verdict, the 5-tuple filter set-up), the
// PF-to-VF mailbox test and the DMA-coalescing test of the JQ40 and JQ63.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_txrx_tests.h"
#include "kzq6x_d.h"
#include "../../zel/adapters/module0/kzq6x_adapter.h"
#include "../../zel/adapters/module0/shared/tavo_vf.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kKzq6xDHooksTestMask = 0x100000;
constexpr u32 kKzq6xDHooksErrorMask = 0x900000;
constexpr u32 kKzq6xDHooksBufferBytes = 16384;
constexpr u32 kKzq6xDHooksSctpCrcOffload = 0x200000;
constexpr u32 kDmacr = 0x2508;
constexpr u32 kDmacEnable = 0x80000000u;
constexpr u32 kDmacWatchdogMask = 0x3FFF;
constexpr u32 kMailboxWord = 0xDEADBEEF;

u32 Kzq6xDHooksCodeOf(_ADAPTER_NODE *node)
{
    return _DorvKzq6xMacType(node);
}

STATUS_CODE SctpFailure(const char *line)
{
    ZelMaskedDebugPrint(kKzq6xDHooksErrorMask, "%s", line);
    return DORV_VALIDATION_FAILED;
}

} // namespace

STATUS_CODE _DorvKzq6xReceiveAndCheckIpv4Checksum(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                  _DORV_EVENT *stop, u8 *checksum_good)
{
    if (!node || !parameters || !checksum_good)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 queue = ZelGetCurrentRxQueue(handle);
    u8 *buffer = static_cast<u8 *>(ZelAllocateMemory(kKzq6xDHooksBufferBytes));
    if (!buffer)
        return ZEL_NOT_ENOUGH_SPACE;
    std::memset(buffer, 0, kKzq6xDHooksBufferBytes);
    STATUS_CODE status = DORV_PACKET_NOT_RECEIVED;
    if (_DorvPollForPendingRxResource(node, queue, DORV_RECEIVE_TIMEOUT_MS, stop) != 0) {
        // The length goes on from one receive to the next, as the hardware
        // path has always been driven.
        u32 length = kKzq6xDHooksBufferBytes;
        for (;;) {
            s32 word = 0;
            ZEL_DESCRIPTOR descriptor = {};
            if (ZelReceiveDataAndDescriptorOnQueue(handle, queue, buffer, &length, &word, &descriptor) !=
                ZEL_SUCCESS)
                break;
            if (_DorvIsPacketMyPacketOnQueue(node, buffer, parameters, queue) != 1)
                continue;
            const u32 status_word = descriptor.Dword[3];
            if (status_word & 0x40) {
                *checksum_good = (status_word & 0x4000) ? 0 : 1;
                status = ZEL_SUCCESS;
            } else {
                ZelMaskedDebugPrint(kKzq6xDHooksErrorMask, "IPv4 checksum test failed to set IPCS in RX descriptor.\n");
                status = DORV_VALIDATION_FAILED;
            }
            break;
        }
    }
    ZelFreeMemory(buffer);
    return status;
}

STATUS_CODE _DorvKzq6xValidateSctpTxRxOffload(_ADAPTER_NODE *node, u64 word0, u64 word1, u32 expected_crc,
                                              u8 *packet, u32 pass_flag)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    if (Kzq6xDHooksCodeOf(node) < 64)
        return DORV_VALIDATION_FAILED;
    if ((word0 & (1u << 10)) == 0)
        return SctpFailure("SCTP packet is not recognized.\n");
    const bool crc_error = (word1 & (1u << 29)) != 0;
    if (ZelGetOffloadMode(node->AdapterHandle) == kKzq6xDHooksSctpCrcOffload) {
        if (!packet)
            return ZEL_INVALID_PARAMETER;
        const u32 checksum = (u32)packet[42] << 24 | (u32)packet[43] << 16 | (u32)packet[44] << 8 | packet[45];
        ZelMaskedDebugPrint(kKzq6xDHooksTestMask, "\nPacketChecksum in Rx'd buffer = %08X\n", checksum);
        if (checksum == expected_crc && !crc_error) {
            ZelMaskedDebugPrint(kKzq6xDHooksErrorMask, "SCTP Tx CRC offload passed.\n");
            return ZEL_SUCCESS;
        }
        ZelMaskedDebugPrint(kKzq6xDHooksErrorMask, "SCTP CRC offload failed.\n");
        ZelMaskedDebugPrint(kKzq6xDHooksErrorMask, "Checksum = %08X.  Expected checksum = %08X.\n", checksum, expected_crc);
        return DORV_VALIDATION_FAILED;
    }
    if ((word1 & (1u << 5)) == 0)
        return SctpFailure("TestPass 0: SCTP Rx Checksum wasn't enabled.\n");
    if (pass_flag == 1) {
        if (!crc_error)
            return SctpFailure("TestPass1: SCTP CRC error bit set failed.\n");
        ZelMaskedDebugPrint(kKzq6xDHooksErrorMask, "TestPass1: SCTP CRC error bit set passed.\n");
        return ZEL_SUCCESS;
    }
    if (crc_error)
        return SctpFailure("TestPass 0: SCTP CRC error bit not set failed.\n");
    ZelMaskedDebugPrint(kKzq6xDHooksErrorMask, "TestPass 0: SCTP CRC error bit not set passed.\n");
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvKzq6xConfigureTupleFiltersForTest(_ADAPTER_NODE *node, void *tuple_parameters)
{
    if (!node || !tuple_parameters)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    auto *record = static_cast<ZEL_TUPLE_PARAMETERS *>(tuple_parameters);
    if (!record->Filters)
        return ZEL_INVALID_PARAMETER;
    const u32 count = ZelGetFilterCount(handle, ZEL_FILTER_KIND_TUPLE);
    u32 queues = ZelGetRxQueueCount(handle);
    if (queues == 0)
        queues = 1;
    record->EnabledTypes = 7;
    for (u32 i = 0; i < count; i++) {
        ZEL_TUPLE_FILTER &entry = record->Filters[i];
        const u32 selector = i % 7 + 1;
        static const u8 kFieldB[8] = {0, 16, 8, 8, 16, 16, 16, 0};
        entry.Priority = (u8)selector;
        entry.Flags = kFieldB[selector];
        entry.SourceAddress = i + 1;
        entry.DestinationAddress = i + 257;
        entry.DestinationPort = (u16)(i + 1);
        u8 field_a = (u8)(i % 3);
        if (selector == 3)
            field_a = 2;
        else if (selector == 1)
            field_a = 0;
        else if (selector == 2 || selector == 6)
            field_a = 1;
        entry.Protocol = field_a;
        if (selector <= 3 && field_a < sizeof(record->QueueMap))
            record->QueueMap[field_a] = entry.Queue;
        entry.Queue = (u8)(i % queues);
        entry.ImmediateInterrupt = 1;
    }
    record->DisableAllFirst = 1;
    return ZelSetTupleParams(handle, record, 1);
}

STATUS_CODE _DorvKzq6xTestIovMailbox(_ADAPTER_NODE *node, _ADAPTER_NODE *, _DORV_EVENT *)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(node->AdapterHandle);
    tavo_hw *hw = adapter ? zel::module0::HwOf(adapter) : nullptr;
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kKzq6xDHooksTestMask, "\n_DorvKzq6xTestIovMailbox Testing VF Mailbox\n");
    ZelMaskedDebugPrint(kKzq6xDHooksTestMask, " Sending message 0xDEADBEEF from PF to VF0\n");
    u32 message = kMailboxWord;
    tavo_write_mbx(hw, &message, 1, 0);
    ZelMaskedDebugPrint(kKzq6xDHooksTestMask, " Receiving message on VF\n");
    u32 received = 0;
    tavo_read_mbx(hw, &received, 1, 0);
    if (received == kMailboxWord) {
        ZelMaskedDebugPrint(kKzq6xDHooksTestMask, " Mail sent successfully\n");
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kKzq6xDHooksTestMask, " Message was not correct. Received nothing or 0x%08x instead of 0xDEADBEEF\n",
                        received);
    return DORV_PACKET_NOT_RECEIVED;
}

STATUS_CODE _DorvJQ40TestDmac(_ADAPTER_NODE *node)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 dmacr = 0;
    // The enable bit goes in over the register's own value and the transfer
    // is paced from its watchdog field: a read that failed gives neither,
    // and a write that failed leaves coalescing off, so that the transfer
    // would pass without it. Either stops the test with its status.
    if (const STATUS_CODE read = ZelReadMacRegister32(handle, kDmacr, &dmacr); read != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xDHooksErrorMask, "DMA coalescing control cannot be read\n");
        return read;
    }
    // Coalescing is on for the transfer only; the register goes back to what
    // it was once the transfer is over, as every other test undoes its own
    // set-up.
    if (const STATUS_CODE enabled = ZelWriteMacRegister32(handle, kDmacr, dmacr | kDmacEnable); enabled != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kKzq6xDHooksErrorMask, "DMA coalescing cannot be enabled\n");
        return enabled;
    }
    _DORV_TXRX_PARAMETERS p = {};
    p.PacketsToSend = 100;
    p.PacketPacingMicrosecondValue = (dmacr & kDmacWatchdogMask) * 64;
    p.PacketFormat = 0xFFFFFFFFFF010000ull;
    p.IgnoreLinkStatus = 1;
    p.DontResetAdapter = 1;
    p.DontStartAdapter = 1;
    LINK_SETTINGS settings = {};
    settings.Size = sizeof(settings);
    settings.AutoNegAdvertisedSpeedDuplex = 0x20;
    settings.ForcedSpeedDuplex = 0x20;
    settings.LoopbackMode = 1;
    u32 before = 0, after = 0;
    ZelReadMacRegister32(handle, 0x3F1C, &before);
    // Through the public transmit test: it puts the link into MAC loopback
    // at forced 1000 full duplex before the family's transmit runs.
    _DORV_EVENT stop = 0;
    const STATUS_CODE status = DorvTestTransmit(node, &settings, nullptr, 0, nullptr, &stop, p);
    if (status == ZEL_SUCCESS)
        ZelReadMacRegister32(handle, 0x3F1C, &after);
    ZelMaskedDebugPrint(kKzq6xDHooksTestMask, "DMA coalescing counter 0x%08x before, 0x%08x after\n", before, after);
    ZelWriteMacRegister32(handle, kDmacr, dmacr);
    return status;
}
