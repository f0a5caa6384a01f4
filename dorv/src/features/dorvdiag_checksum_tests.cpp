// Receive and transmit checksum offload tests: packets looped back to the
// port itself, judged by the family's descriptor reading (receive) or by
// the checksum bytes that came back (transmit insertion).
#include <cstring>
#include <memory>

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

constexpr u32 kChecksumTestsTestMask = 0x800000;
constexpr u32 kChecksumTestsAllocationFailed = 0xC86A0002u;
constexpr u32 kTxBufferFailed = 0xC86B7012u;
// A transmit phase whose insertion the adapter does not have (not a status
// any call answers; the test turns it into its own result).
constexpr u32 kPhaseSkipped = 0xFFFFFFFFu;

struct Buffer {
    u8 *data = static_cast<u8 *>(ZelAllocateMemory(DORV_PACKET_BUFFER_BYTES));
    ~Buffer()
    {
        if (data)
            ZelFreeMemory(data);
    }
    Buffer() = default;
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
};

// Reset (unless asked not to), start, preferred loopback, link, own address
// and both units on. A reset, start, loopback set-up or address read that
// did not come through answers its status and nothing further is set up:
// the packets would otherwise run through a port left in whatever state it
// was in, or go to an address never read, and a checksum test that sees
// nothing wrong there has not tested the offload. The link wait is judged
// by the packets that come back.
STATUS_CODE CommonStart(_ADAPTER_NODE *node, const _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings,
                        _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    STATUS_CODE status = p->DontResetAdapter != 1 ? ZelResetAdapter(handle) : ZEL_SUCCESS;
    if (status == ZEL_SUCCESS)
        status = ZelStartAdapter(handle);
    if (status == ZEL_SUCCESS)
        status = _DorvSetPreferredLoopbackMode(node, settings);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kChecksumTestsTestMask, "Can't bring the adapter up for the checksum test: %08x\n", status);
        return status;
    }
    _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
    if (const STATUS_CODE read = ZelReadAdapterMacAddress(handle, node->PermanentNetAddress); read != ZEL_SUCCESS)
        return read;
    ZelSetTransmitUnit(handle, 1);
    ZelSetReceiveUnit(handle, 1);
    return ZEL_SUCCESS;
}

// Units off, the family's default link without loopback, no offloads,
// adapter stopped; the test's result passed through.
STATUS_CODE CommonEnd(_ADAPTER_NODE *node, STATUS_CODE result)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelSetTransmitUnit(handle, 0);
    ZelSetReceiveUnit(handle, 0);
    dorv::traffic::ResetToDefaultLink(node);
    ZelSetOffloadMode(handle, 0);
    ZelStopAdapter(handle);
    return result;
}

void SetFormat(_DORV_TXRX_PARAMETERS *p, u32 word) { p->PacketFormat = (p->PacketFormat & ~0xFFFFFFFFull) | word; }

// ---- Transmit checksum insertion ----

enum Variant { kPlain, kCtsL2, kCtsL3, kSia };

// Packet-format word of each phase (IPv4 header, TCP, UDP) and variant.
constexpr u32 kTxFormats[3][4] = {
    {0xFF1F0001, 0xFF2D0001, 0xFF2E0001, 0xFF2F0001},
    {0xFF060001, 0xFF130001, 0xFF140001, 0xFF150001},
    {0xFF080001, 0xFF300001, 0xFF320001, 0xFF330001},
};
constexpr u32 kVariantBits[4] = {0, DORV_OFFLOAD_CTS_L2, DORV_OFFLOAD_CTS_L3, DORV_OFFLOAD_SIA};
constexpr u32 kPhaseBits[3] = {0, 4, 8};
constexpr const char *kPhaseLines[3] = {"Testing IPv4 TX checksum offload.\n", "Testing IPv4/TCP TX checksum offload.\n",
                                        "Testing IPv4/UDP TX checksum offload.\n"};

// Phase 0 tests CTS layer 2 by its bit and the others by the exact word;
// the later phases test CTS layer 3 by its bit too.
Variant VariantOf(u32 phase, u32 enable)
{
    if (enable & DORV_OFFLOAD_CTS_L2)
        return kCtsL2;
    if (phase == 0 ? enable == DORV_OFFLOAD_CTS_L3 : (enable & DORV_OFFLOAD_CTS_L3) != 0)
        return kCtsL3;
    if (enable == DORV_OFFLOAD_SIA)
        return kSia;
    return kPlain;
}

// The checksum the adapter must insert and its offset, from the built
// packet in host byte order.
u16 ExpectedChecksum(_ADAPTER_NODE *node, u32 phase, u8 *packet, u32 length, u16 *position)
{
    const u32 count = _DorvGetNumberOfProtocolHeadersAdded(dorv::pkt::InfoOf(node));
    _DorvReorderPacketInHostByteOrder(node, count, packet);
    u16 sum = 0;
    if (phase == 0)
        sum = _DorvGetIpV4Checksum(node, packet, position);
    else if (phase == 1)
        sum = _DorvGetTcpChecksum(node, packet, position, 0, length);
    else
        sum = _DorvGetUdpChecksum(node, packet, position, length, 0);
    _DorvReorderPacketInNetworkByteOrder(node, count, packet);
    return sum;
}

STATUS_CODE TxPhase(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u32 phase, u32 *offload, u8 *tx, u8 *rx,
                    _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelMaskedDebugPrint(kChecksumTestsTestMask, "%s", kPhaseLines[phase]);
    const Variant variant = VariantOf(phase, p->EnableOffloads);
    // The bits are ORed in: a variant kept over the phases sets its bit once.
    *offload |= kPhaseBits[phase] | kVariantBits[variant];
    ZelSetOffloadMode(handle, 0);
    // The packets are built for the mode the adapter holds: without the
    // phase's insertion switched on they carry checksums computed here, and
    // a port that inserts nothing would match them. A mode the adapter is
    // capable of but refuses fails the phase with the refusal; a phase whose
    // insertion the adapter does not have is skipped, its packets unsent.
    if (const STATUS_CODE set = ZelSetOffloadMode(handle, *offload); set != ZEL_SUCCESS) {
        const u32 lacking = *offload & ~ZelGetOffloadCapabilities(handle);
        if (lacking) {
            ZelMaskedDebugPrint(kChecksumTestsTestMask, "The adapter has no offload 0x%08x: phase skipped.\n", lacking);
            return kPhaseSkipped;
        }
        ZelMaskedDebugPrint(kChecksumTestsTestMask, "Can't set offload mode 0x%08x for the phase: %08x\n", *offload, set);
        return set;
    }
    node->CurrentTestStatus = 7;
    const u64 format = p->PacketFormat;
    STATUS_CODE result = ZEL_SUCCESS;
    for (u64 n = 0; n < p->PacketsToSend && result == ZEL_SUCCESS; n++) {
        SetFormat(p, kTxFormats[phase][variant]);
        u32 length = _DorvBuildPacketForOffload(node, p, node->PermanentNetAddress, 0, nullptr, tx);
        p->PacketFormat = format;
        u32 checked = length;
        if (*offload & DORV_OFFLOAD_CTS_L3) {
            // The CTS layer-3 trailer lies outside the checksummed bytes.
            ZEL_PACKET_CONTEXT context = {};
            _ZelGetPacketContextInfo(handle, &context);
            checked = checked > context.TrailerLength ? checked - context.TrailerLength : 0;
        }
        u16 at = 0;
        const u16 expected = ExpectedChecksum(node, phase, tx, checked, &at);
        if (phase == 0)
            tx[at] = tx[at + 1] = 0; // only the adapter can fill them
        u32 flags = 1;
        _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), tx, length, &flags);
        std::memset(rx, 0, DORV_PACKET_BUFFER_BYTES);
        u32 size = DORV_PACKET_BUFFER_BYTES;
        s32 word = 0;
        const STATUS_CODE received =
            _DorvPollForAndReceivePacket(node, p, ZelGetCurrentRxQueue(handle), rx, &size, stop, &word);
        if (received == DORV_PACKET_NOT_RECEIVED) {
            ZelMaskedDebugPrint(kChecksumTestsTestMask, "No packet received in TX checksum offload test.\n");
            return DORV_VALIDATION_FAILED;
        }
        const bool clean = ((u32)word & DORV_RX_STATUS_CHECKSUM_ERRORS) == 0;
        const u16 got = (u16)(rx[at] << 8 | rx[at + 1]);
        if (received != ZEL_SUCCESS || !clean || got != expected) {
            ZelMaskedDebugPrint(kChecksumTestsTestMask, "TX Checksum offload failure.\n");
            ZelMaskedDebugPrint(kChecksumTestsTestMask, "Checksum = 0x%02X%02X.  Expected checksum = 0x%04X.\n", rx[at],
                                rx[at + 1], expected);
            result = DORV_VALIDATION_FAILED;
        }
    }
    return result;
}

// ---- Receive checksum checking ----

STATUS_CODE RxPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u32 phase, u8 *tx, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 length = _DorvBuildPacket(node, p, node->PermanentNetAddress, 0, nullptr, tx);
    u32 flags = 1;
    if (phase == 1) {
        u16 at = 0;
        _DorvGetIpV4Checksum(node, tx, &at);
        tx[at + 1]++;
        flags |= DORV_TX_FLAG_NO_IP_CHECKSUM;
    }
    _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), tx, length, &flags);
    u8 good = 0;
    const STATUS_CODE status = DORV_CALL_SLOT(node, ReceiveAndCheckIpv4Checksum, p, stop, &good);
    if (status == DORV_PACKET_NOT_RECEIVED) {
        ZelMaskedDebugPrint(kChecksumTestsTestMask, "No packet received in IPV4 checksum test.\n");
        return status;
    }
    if (status == DORV_VALIDATION_FAILED) {
        ZelMaskedDebugPrint(kChecksumTestsTestMask, "IPv4 checksum test failed to set IPCS in RX descriptor.\n");
        return status;
    }
    if (phase == 0 && good == 0) {
        ZelMaskedDebugPrint(kChecksumTestsTestMask, "IPv4 valid checksum set IPE bit in RX descriptor incorrectly.\n");
        return DORV_VALIDATION_FAILED;
    }
    if (phase == 1 && good == 1) {
        ZelMaskedDebugPrint(kChecksumTestsTestMask,
                            "IPv4 invalid checksum test failed to set IPE bit in RX descriptor correctly.\n");
        return DORV_VALIDATION_FAILED;
    }
    // Any other answer of the family's entry is kept for the phase's end.
    return status;
}

} // namespace

STATUS_CODE _DorvGenericTestRxChecksumOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                              _DORV_EVENT *stop)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelSetRxDescriptorType(handle, 0);
    const STATUS_CODE started = CommonStart(node, p, static_cast<LINK_SETTINGS *>(link_settings), stop);
    if (started != ZEL_SUCCESS)
        return CommonEnd(node, started);
    ZelSetPromiscuousMode(handle, 0);
    ZelFlushRxQueue(handle, ZelGetCurrentRxQueue(handle));
    Buffer tx;
    if (!tx.data)
        return CommonEnd(node, kChecksumTestsAllocationFailed);
    ZelMaskedDebugPrint(kChecksumTestsTestMask, "Starting RX checksum offload test to see if valid/invalid checksums are "
                                   "identified correctly.\n");
    // Without the receive checksum engines switched on the descriptors say
    // nothing of the checksums: the test fails with the switch's status.
    STATUS_CODE result = ZelSetOffloadMode(handle, p->EnableOffloads);
    node->CurrentTestStatus = 7;
    for (u32 phase = 0; phase < 2 && result == ZEL_SUCCESS; phase++) {
        STATUS_CODE last = ZEL_SUCCESS;
        for (u64 n = 0; n < p->PacketsToSend; n++) {
            last = RxPacket(node, p, phase, tx.data, stop);
            if (last == DORV_PACKET_NOT_RECEIVED || last == DORV_VALIDATION_FAILED)
                break;
        }
        result = last;
    }
    return CommonEnd(node, result);
}

STATUS_CODE _DorvGenericTestTxChecksumOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                              _DORV_EVENT *stop)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    ZelSetTxDescriptorType(handle, 1);
    ZelSetRxDescriptorType(handle, 0);
    const STATUS_CODE started = CommonStart(node, p, static_cast<LINK_SETTINGS *>(link_settings), stop);
    if (started != ZEL_SUCCESS)
        return CommonEnd(node, started);
    Buffer tx, rx;
    if (!tx.data || !rx.data) {
        ZelMaskedDebugPrint(kChecksumTestsTestMask, "Can't allocate Tx or Rx packet buffer.\n");
        return CommonEnd(node, kTxBufferFailed);
    }
    ZelMaskedDebugPrint(kChecksumTestsTestMask, "Starting TX checksum offload (checksum insertion) test.\n");
    u32 offload = 1;
    STATUS_CODE result = ZEL_SUCCESS;
    u32 run = 0;
    for (u32 phase = 0; phase < 3 && result == ZEL_SUCCESS; phase++) {
        result = TxPhase(node, p, phase, &offload, tx.data, rx.data, stop);
        if (result == kPhaseSkipped)
            result = ZEL_SUCCESS;
        else
            run++;
    }
    // An adapter without any of the three insertions has shown none.
    if (result == ZEL_SUCCESS && run == 0)
        result = DORV_TEST_NOT_SUPPORTED;
    return CommonEnd(node, result);
}
