// The 40-gigabit family's receive-descriptor checks of the generic offload
// tests: the IPv4 checksum verdict of a received test frame and the SCTP
// CRC verdict (transmit insertion or receive checking) read from the
// write-back's second quad word and the module's packet-type table.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_traffic.h"
#include "ulvo_d.h"
#include "../../zel/adapters/module5/ulvo_common.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kUlvoDOffloadChecksTestMask = 0x100000;
constexpr u32 kUlvoDOffloadChecksErrorMask = 0x900000;
constexpr u32 kUlvoDOffloadChecksBufferBytes = 16384;
constexpr u32 kSctpCrcOffload = 0x200000;
constexpr u64 kDescriptorDone = 0x1, kEndOfPacket = 0x2;
constexpr u32 kChecksumErrorShift = 22; // IP, layer-4 and outer IP errors
constexpr u32 kPacketTypeShift = 30;
constexpr u32 kErrorShift = 19;
constexpr u32 kErrorChecksumBits = 0x38; // bits 3-5 of the error field
constexpr u8 kSctpClass = 0x0C;           // third byte of a packet-type row

u64 SecondQword(const ZEL_DESCRIPTOR &d)
{
    return (u64)d.Dword[3] << 32 | d.Dword[2];
}

STATUS_CODE Failed(const char *line)
{
    ZelMaskedDebugPrint(kUlvoDOffloadChecksErrorMask, "%s", line);
    return DORV_VALIDATION_FAILED;
}

// The receive check when the adapter did not insert the CRC: pass 1 sent a
// corrupted CRC, pass 0 a correct one.
STATUS_CODE ReceiveVerdict(bool crc_error, u32 pass)
{
    if (pass == 1) {
        if (!crc_error)
            return Failed("TestPass1: SCTP CRC error bit set failed.\n");
        ZelMaskedDebugPrint(kUlvoDOffloadChecksTestMask, "TestPass1: SCTP CRC error bit set passed.\n");
        return ZEL_SUCCESS;
    }
    if (crc_error)
        return Failed("TestPass 0: SCTP CRC error bit not set failed.\n");
    ZelMaskedDebugPrint(kUlvoDOffloadChecksTestMask, "TestPass 0: SCTP CRC error bit not set passed.\n");
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _DorvUlvoReceiveOwnFrame(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, _DORV_EVENT *stop,
                                     ZEL_DESCRIPTOR *descriptor)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    u8 *buffer = static_cast<u8 *>(ZelAllocateMemory(kUlvoDOffloadChecksBufferBytes));
    if (!buffer)
        return DORV_PACKET_NOT_RECEIVED;
    std::memset(buffer, 0, kUlvoDOffloadChecksBufferBytes);
    const u32 queue = ZelGetCurrentRxQueue(handle);
    STATUS_CODE status = DORV_PACKET_NOT_RECEIVED;
    if (_DorvPollForPendingRxResource(node, queue, DORV_RECEIVE_TIMEOUT_MS, stop) != 0) {
        u32 length = kUlvoDOffloadChecksBufferBytes;
        s32 word = 0;
        status = ZelReceiveDataAndDescriptorOnQueue(handle, queue, buffer, &length, &word, descriptor);
        if (status == ZEL_SUCCESS && _DorvIsPacketMyPacketOnQueue(node, buffer, parameters, queue) != 1)
            status = DORV_PACKET_NOT_RECEIVED;
    }
    ZelFreeMemory(buffer);
    return status;
}

STATUS_CODE _DorvUlvoReceiveAndCheckIpv4Checksum(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                 _DORV_EVENT *stop, u8 *checksum_good)
{
    if (!node || !parameters || !checksum_good)
        return ZEL_INVALID_PARAMETER;
    ZEL_DESCRIPTOR descriptor = {};
    const STATUS_CODE status = _DorvUlvoReceiveOwnFrame(node, parameters, stop, &descriptor);
    if (status != ZEL_SUCCESS)
        return status;
    const u64 q1 = SecondQword(descriptor);
    if (!(q1 & (kDescriptorDone | kEndOfPacket)))
        return Failed("IPv4 checksum test failed to set IPCS in RX descriptor.\n");
    *checksum_good = ((q1 >> kChecksumErrorShift) & 0x7) == 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _DorvUlvoCheckSctpInRxDesc(_ADAPTER_NODE *node, u64, u64 word1, u32 expected_crc, u8 *packet, u32 pass)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    const u32 packet_type = (u32)(word1 >> kPacketTypeShift) & 0xFF;
    const u8 payload_class = (u8)(ulvo_ptype_table()[packet_type] >> 16);
    if (!(payload_class & kSctpClass) || (word1 & (kDescriptorDone | kEndOfPacket)) != (kDescriptorDone | kEndOfPacket))
        return Failed("SCTP packet is not recognized.\n");
    const u32 errors = (u32)(word1 >> kErrorShift) & 0xFF;
    const bool crc_error = (errors & kErrorChecksumBits) != 0;
    if (!(ZelGetOffloadMode(node->AdapterHandle) & kSctpCrcOffload))
        return ReceiveVerdict(crc_error, pass);
    if (!packet)
        return ZEL_INVALID_PARAMETER;
    const u32 checksum = (u32)packet[42] << 24 | (u32)packet[43] << 16 | (u32)packet[44] << 8 | packet[45];
    ZelMaskedDebugPrint(kUlvoDOffloadChecksTestMask, "\nPacketChecksum in Rx'd buffer = %08X\n", checksum);
    if (!crc_error && checksum == expected_crc) {
        ZelMaskedDebugPrint(kUlvoDOffloadChecksTestMask, "SCTP Tx CRC offload passed.\n");
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kUlvoDOffloadChecksErrorMask, "SCTP CRC offload failed.\n");
    ZelMaskedDebugPrint(kUlvoDOffloadChecksErrorMask, "Checksum = %08X.  Expected checksum = %08X.\n", checksum, expected_crc);
    return DORV_VALIDATION_FAILED;
}
