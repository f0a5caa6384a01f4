// SCTP CRC-32c offload tests: receive checking (a good pass, then a pass of
// corrupted CRCs) and transmit insertion, both judged by the family's entry
// that reads the receive descriptor of each looped-back packet.
#include <cstring>

#include "dorv_internal.h"
#include "dorv_offload_tests.h"
#include "dorvdiag_traffic_internal.h"
#include "dorvpkt_internal.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

constexpr u32 kSctpTestsTestMask = 0x800000;
constexpr u32 kSctpTestsAllocationFailed = 0xC86A0002u;
constexpr u32 kPacketsPerPass = 100;
constexpr u32 kSctpTestsPendingTimeout = 200;
constexpr u32 kPlainCrcOffset = 14 + 20 + 8;

// What tells the receive test from the transmit test.
struct SctpRun {
    const char *start_line;
    u32 passes;
    bool expect_crc;          // compute the CRC the adapter must insert
    const char *nothing_line; // first line when nothing is pending
    const char *descriptor_line;
};

constexpr SctpRun kRxRun = {"Starting SCTP RX CRC offload test.\n", 2, false, "No packet received \n",
                            "RxDescriptor: LowPart = %08X, %08X, HighPart = %08X, %08X\n"};
constexpr SctpRun kTxRun = {"Starting SCTP TX CRC offload (Checksum insertion) test.\n", 1, true,
                            "No Packet in SCTP CRC offload test\n",
                            "\nRxDescriptor: LowPart = %08X, %08X, HighPart = %08X, %08X\n"};

struct SctpTestsBuffers {
    u8 *tx = static_cast<u8 *>(ZelAllocateMemory(DORV_PACKET_BUFFER_BYTES));
    u8 *rx = static_cast<u8 *>(ZelAllocateMemory(DORV_PACKET_BUFFER_BYTES));
    SctpTestsBuffers() = default;
    SctpTestsBuffers(const SctpTestsBuffers &) = delete;
    SctpTestsBuffers &operator=(const SctpTestsBuffers &) = delete;
    ~SctpTestsBuffers()
    {
        if (tx)
            ZelFreeMemory(tx);
        if (rx)
            ZelFreeMemory(rx);
    }
};

// The packet-format word for the offload bits.
u32 SctpFormat(u32 enable)
{
    if (enable & DORV_OFFLOAD_CTS_L2)
        return 0xFF310001u;
    if (enable & DORV_OFFLOAD_SIA)
        return 0xFF340001u;
    return 0xFF0C0001u;
}

// The CRC field's offset in the packet just built: behind the tag header
// the stack holds now. Each build draws the header's VLAN tags anew, so an
// offset taken before the build (or from an earlier packet) names another
// byte.
u32 SctpCrcOffset(_ADAPTER_NODE *node, u32 enable)
{
    if (enable & DORV_OFFLOAD_CTS_L2)
        return _DorvGetCtsSiaHeaderLength(node, DORV_OFFLOAD_CTS_L2) + 28;
    if (enable & DORV_OFFLOAD_SIA)
        return _DorvGetCtsSiaHeaderLength(node, DORV_OFFLOAD_SIA) + 28;
    return kPlainCrcOffset;
}

// One packet: send, wait on queue 0, receive until one of ours, let the
// family judge it.
STATUS_CODE SctpPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const SctpRun &run, u32 pass,
                       SctpTestsBuffers &b, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (run.expect_crc) {
        std::memset(b.tx, 0, DORV_PACKET_BUFFER_BYTES);
        std::memset(b.rx, 0, DORV_PACKET_BUFFER_BYTES);
    }
    const u32 length = _DorvBuildPacket(node, p, nullptr, 0, nullptr, b.tx);
    if (length == 0) {
        ZelMaskedDebugPrint(kSctpTestsTestMask, "SCTP Tx Packet was not created. Aborting.\n");
        return DORV_VALIDATION_FAILED;
    }
    u32 expected = 0;
    if (run.expect_crc) {
        // The CRC is computed over the headers in host byte order; the
        // call also clears the CRC field, which only the adapter fills.
        const u32 count = _DorvGetNumberOfProtocolHeadersAdded(dorv::pkt::InfoOf(node));
        u16 at = 0;
        _DorvReorderPacketInHostByteOrder(node, count, b.tx);
        expected = _DorvGetSctpChecksum(node, b.tx, &at, length, 1);
        _DorvReorderPacketInNetworkByteOrder(node, count, b.tx);
        ZelMaskedDebugPrint(kSctpTestsTestMask, "\nExpectedChecksum = 0x%08X\n", expected);
    } else if (pass == 1) {
        if (const u32 crc_offset = SctpCrcOffset(node, p->EnableOffloads); crc_offset < length)
            b.tx[crc_offset]++;
    }
    node->CurrentTestStatus = 5;
    u32 flags = 1;
    _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), b.tx, length, &flags);
    _DorvDebugPrintPacket(b.tx, (u16)length);
    node->CurrentTestStatus = 6;
    std::memset(b.rx, 0, DORV_PACKET_BUFFER_BYTES);
    const u32 pending = _DorvPollForPendingRxResource(node, 0, kSctpTestsPendingTimeout, stop);
    if (pending == 0) {
        ZelMaskedDebugPrint(kSctpTestsTestMask, "%s", run.nothing_line);
        ZelMaskedDebugPrint(kSctpTestsTestMask, "No packet received in SCTP Tx checksum offload test.\n");
        return DORV_VALIDATION_FAILED;
    }
    for (u32 k = 0; k < pending; k++) {
        u32 size = DORV_PACKET_BUFFER_BYTES;
        s32 word = 0;
        ZEL_DESCRIPTOR d = {};
        if (ZelReceiveDataAndDescriptorOnQueue(handle, 0, b.rx, &size, &word, &d) != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kSctpTestsTestMask, "No packet received \n");
            continue;
        }
        ZelMaskedDebugPrint(kSctpTestsTestMask, run.descriptor_line, d.Dword[1], d.Dword[0], d.Dword[3], d.Dword[2]);
        if (_DorvIsPacketMyPacketOnQueue(node, b.rx, p, 0) != 1)
            continue;
        ZelMaskedDebugPrint(kSctpTestsTestMask, "Received Packet: \n");
        _DorvDebugPrintPacket(b.rx, (u16)size);
        const u64 low = (u64)d.Dword[1] << 32 | d.Dword[0];
        const u64 high = (u64)d.Dword[3] << 32 | d.Dword[2];
        return DORV_CALL_SLOT(node, ValidateSctpTxRxOffload, low, high, expected, b.rx, pass);
    }
    ZelMaskedDebugPrint(kSctpTestsTestMask, "No packet received in SCTP Tx checksum offload test.\n");
    return DORV_VALIDATION_FAILED;
}

STATUS_CODE RunSctpTest(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings, _DORV_EVENT *stop,
                        const SctpRun &run)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (run.expect_crc)
        ZelMaskedDebugPrint(kSctpTestsTestMask, "%s", run.start_line);
    ZelSetTxDescriptorType(handle, 1);
    ZelSetRxDescriptorType(handle, 1);
    _DorvStartAdapterForTest(node, p, settings, 1);
    _DorvSetPreferredLoopbackMode(node, settings);
    _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
    // The packets go to the address read here: one that could not be read
    // ends the test with the read's failure, before any packet.
    if (const STATUS_CODE read = ZelReadAdapterMacAddress(handle, node->PermanentNetAddress); read != ZEL_SUCCESS) {
        ZelSetOffloadMode(handle, 0);
        ZelStopAdapter(handle);
        return read;
    }
    if (!run.expect_crc)
        ZelMaskedDebugPrint(kSctpTestsTestMask, "%s", run.start_line);
    node->CurrentTestStatus = 1;
    STATUS_CODE result = ZEL_SUCCESS;
    {
        SctpTestsBuffers b;
        if (!b.tx || !b.rx) {
            ZelMaskedDebugPrint(kSctpTestsTestMask, "Not enough space for TxPacket or RxBuffer.\n");
            // Like every other way out: no offloads, the adapter stopped.
            ZelSetOffloadMode(handle, 0);
            ZelStopAdapter(handle);
            return kSctpTestsAllocationFailed;
        }
        const u64 format = p->PacketFormat;
        p->PacketFormat = (format & ~0xFFFFFFFFull) | SctpFormat(p->EnableOffloads);
        for (u32 pass = 0; pass < run.passes && result == ZEL_SUCCESS; pass++) {
            if (!run.expect_crc)
                ZelMaskedDebugPrint(kSctpTestsTestMask, "Testing SCTP RX CRC offload: Test Pass - %d.\n", (int)pass);
            for (u32 n = 0; n < kPacketsPerPass && result == ZEL_SUCCESS; n++)
                result = SctpPacket(node, p, run, pass, b, stop);
        }
        p->PacketFormat = format;
    }
    ZelSetOffloadMode(handle, 0);
    ZelStopAdapter(handle);
    return result;
}

} // namespace

STATUS_CODE _DorvGenericTestSctpRxCrcOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                             _DORV_EVENT *stop)
{
    return RunSctpTest(node, p, static_cast<LINK_SETTINGS *>(link_settings), stop, kRxRun);
}

STATUS_CODE _DorvGenericTestSctpTxCrcOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                             _DORV_EVENT *stop)
{
    return RunSctpTest(node, p, static_cast<LINK_SETTINGS *>(link_settings), stop, kTxRun);
}
