// Security offload tests in loopback: IPsec (AH and ESP associations the
// adapter checks on receive), IPsec together with TCP segmentation (each
// segment compared with the library's own segmentation), and LinkSec.
#include <algorithm>
#include <cstring>

#include "dorv_offload_tests.h"
#include "dorvdiag_traffic_internal.h"
#include "dorvpkt_internal.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

using dorv::traffic::PacketBuffer;

constexpr u32 kSecurityTestsLogMask = 0x800000;
constexpr u32 kSecurityTestsAllocationFailed = 0xC86A0002u;
constexpr u32 kOffloadTso = 0x2000;
constexpr u32 kOffloadLinkSec = 0x4000;
constexpr u32 kOffloadIpSec = 0x8000;
constexpr u32 kIpSecProcessed = 0x10000;
constexpr u32 kLinkSecProcessed = 0x1000;
constexpr u32 kIpSecPackets = 1500;
constexpr u32 kLinkSecPackets = 100;
constexpr u32 kIcvBytes = 16;
constexpr u32 kSecurityTestsSegmentBytes = 18252;
constexpr u32 kSecurityTestsSegmentTableBytes = 128;

namespace field = dorv::pkt::sa; // the association record's fields
// The IPsec parameter record's flag bytes: the count (u16), the enables.
constexpr u32 kCountFlag = 0, kFirstEnableFlag = 3;

void SecurityTestsPut32(u8 *at, u32 value) { std::memcpy(at, &value, 4); }
u32 SecurityTestsGet32(const u8 *at)
{
    u32 value;
    std::memcpy(&value, at, 4);
    return value;
}

// Zeroed memory from the access layer's allocator, freed on every path.
class Allocation {
public:
    explicit Allocation(u32 bytes) : data_(bytes ? static_cast<u8 *>(ZelAllocateMemory(bytes)) : nullptr)
    {
        if (data_)
            std::memset(data_, 0, bytes);
    }
    ~Allocation()
    {
        if (data_)
            ZelFreeMemory(data_);
    }
    Allocation(const Allocation &) = delete;
    Allocation &operator=(const Allocation &) = delete;
    u8 *get() const { return data_; }

private:
    u8 *data_;
};

// The association table of a run: keys and salts made from the index, so
// that no two associations share them; every association uses AH when
// ah_only, else protocol j mod 3.
void FillAssociations(u8 *table, u32 count, bool ah_only)
{
    for (u32 j = 0; j < count; j++) {
        u8 *sa = table + j * ZEL_IPSEC_SA_BYTES;
        for (u32 i = 0; i < 4; i++)
            SecurityTestsPut32(sa + 4 * i, ((j + 1) * 0x9E3779B1u) ^ (0x6A09E667u >> i) ^ (i << 28) ^ 1u);
        SecurityTestsPut32(sa + field::kSalt, 0x5A170000u ^ ((j + 1) * 0x85EBCA6Bu));
        SecurityTestsPut32(sa + field::kDestination, count == 256 ? j + 1 : (j % 128) + 1);
        SecurityTestsPut32(sa + field::kSpi, j + 1);
        SecurityTestsPut32(sa + field::kProtocol, ah_only ? 0 : j % 3);
        SecurityTestsPut32(sa + field::kTcpSequence, j + 1);
        SecurityTestsPut32(sa + field::kSequence, j + 1);
    }
}

// What tells the two IPsec tests apart.
struct IpSecRun {
    u32 offload;
    bool ah_only;
    bool segments;
    const char *start_line;
    const char *unprocessed_line;
};

constexpr IpSecRun kIpSecRun = {kOffloadIpSec, false, false, "Starting IpSec Support in HW test\n",
                                "IpSec offload failure.\n"};
constexpr IpSecRun kIpSecTsoRun = {kOffloadIpSec | kOffloadTso, true, true,
                                   "Starting IpSec  and TSO Support in HW test\n",
                                   "IpSec offload  along with TSo failure.\n"};

// An ESP packet must come back byte for byte but for its integrity value,
// the last 16 bytes, which the adapter writes.
bool EspMatches(_ADAPTER_NODE *node, const u8 *received, u32 received_length, const u8 *sent, u32 sent_length)
{
    if (_DorvFastCheckPacketDataStartingAt(node, received, received_length, sent, sent_length, 0) == 1)
        return true;
    if (received_length < sent_length || sent_length < kIcvBytes ||
        node->CorruptedPacket.ErrorOffset < sent_length - kIcvBytes)
        return false;
    ZelMaskedDebugPrint(kSecurityTestsLogMask, "Even though the packet match failed, it was expected and is at the expected "
                                  "location of ICV field which is updated by HW and we don't compute the value in "
                                  "SW \n");
    return true;
}

u32 TcpOffset(const u8 *packet, u32 length)
{
    u32 kind = 0;
    u64 chain = 0;
    return _DorvGetL4HeaderOffsetIpV4InNwByteOrderedPacket(packet, length, &kind, &chain);
}

struct Exchange {
    u8 *tx;
    u8 *rx;
    u8 *segments;
    u32 *lengths;
};

// One IPsec packet: built under association counter n, sent, and checked
// as it came back (as one packet, or as its segments).
STATUS_CODE IpSecPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, const IpSecRun &run, u32 n,
                        const Exchange &x, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    _DorvSetIpSec(node, p, n);
    u8 sa[ZEL_IPSEC_SA_BYTES] = {};
    _ZelGetCurrentIpSecSa(handle, sa);
    const u32 length = _DorvBuildPacket(node, p, node->PermanentNetAddress, 0, nullptr, x.tx);
    _DorvDebugPrintPacket(x.tx, (u16)length);
    u32 count = 0;
    if (run.segments && _DorvBuildPacketSegments(node, x.tx, length, x.segments, x.lengths, &count) != ZEL_SUCCESS)
        count = 0;
    u32 flags = 1;
    _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), x.tx, length, &flags);
    const u32 expected = count ? count : 1;
    for (u32 matched = 0; matched < expected;) {
        std::memset(x.rx, 0, DORV_PACKET_BUFFER_BYTES);
        u32 size = DORV_PACKET_BUFFER_BYTES;
        s32 word = 0;
        const STATUS_CODE received =
            _DorvPollForAndReceivePacket(node, p, ZelGetCurrentRxQueue(handle), x.rx, &size, stop, &word);
        if (received != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kSecurityTestsLogMask, "No packet received in Ipsec offload test.\n");
            return DORV_VALIDATION_FAILED;
        }
        _DorvDebugPrintPacket(x.rx, (u16)size);
        if (!((u32)word & kIpSecProcessed)) {
            ZelMaskedDebugPrint(kSecurityTestsLogMask, "%s", run.unprocessed_line);
            ZelMaskedDebugPrint(kSecurityTestsLogMask, run.segments ? "Receive Flags %d\n" : "Receive Flags %08X\n", word);
            return DORV_VALIDATION_FAILED;
        }
        if (!run.segments)
            ZelMaskedDebugPrint(kSecurityTestsLogMask, "IpSec Packet recognized.\n");
        _ZelGetCurrentIpSecSa(handle, sa);
        const bool esp = SecurityTestsGet32(sa + field::kProtocol) != 0;
        const u32 tcp = TcpOffset(x.rx, size);
        if (esp) {
            if (!EspMatches(node, x.rx, size, x.tx, length)) {
                ZelMaskedDebugPrint(kSecurityTestsLogMask, run.segments ? "IpSec offload along with TSo failure.\n"
                                                           : "IpSec offload failure.\n");
                if (!run.segments)
                    ZelMaskedDebugPrint(kSecurityTestsLogMask, "Receive Flags %d\n", word);
                return DORV_VALIDATION_FAILED;
            }
            matched++;
            continue;
        }
        if (!run.segments) {
            if (_DorvFastCheckPacketDataStartingAt(node, x.rx, size, x.tx, length, tcp) != 1) {
                ZelMaskedDebugPrint(kSecurityTestsLogMask, "IpSec offload failure.\n");
                ZelMaskedDebugPrint(kSecurityTestsLogMask, "Receive Flags %d\n", word);
                return DORV_VALIDATION_FAILED;
            }
            matched++;
            continue;
        }
        // The AH integrity value, written by the adapter, lies just before
        // the TCP header.
        if (tcp >= kIcvBytes)
            std::memset(x.rx + tcp - kIcvBytes, 0, kIcvBytes);
        if (count) {
            const u8 *segment = x.segments + matched * x.lengths[0];
            if (_DorvFastCheckPacketDataWithHeader(node, x.rx, size, segment, x.lengths[matched],
                                                   p->PacketVerifyPercentage) == 1)
                matched++; // a segment that differs is not counted: the next one may be it
            continue;
        }
        if (_DorvFastCheckPacketDataWithHeader(node, x.rx, size, x.tx, length, p->PacketVerifyPercentage) != 1) {
            ZelMaskedDebugPrint(kSecurityTestsLogMask, "IpSec offload along with Tso failure.\n");
            return DORV_VALIDATION_FAILED;
        }
        matched++;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE RunIpSecTest(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, LINK_SETTINGS *settings, _DORV_EVENT *stop,
                         const IpSecRun &run)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 count = std::min<u32>(ZelGetIpSecMaxSecurityAssociations(handle), 0xFFFF);
    Allocation table(count * ZEL_IPSEC_SA_BYTES);
    PacketBuffer tx, rx;
    Allocation segments(run.segments ? kSecurityTestsSegmentBytes : 0), lengths(run.segments ? kSecurityTestsSegmentTableBytes : 0);
    if (!table.get() || !tx || !rx || (run.segments && (!segments.get() || !lengths.get())))
        return kSecurityTestsAllocationFailed;
    const u32 saved_mode = ZelGetOffloadMode(handle);
    const u32 saved_enable = p->EnableOffloads;
    const u64 saved_format = p->PacketFormat;
    ZelSetOffloadMode(handle, 0);
    ZelSetTxDescriptorType(handle, 1);
    ZelSetRxDescriptorType(handle, 1);
    _DorvStartAdapterForTest(node, p, settings, 1);
    _DorvSetPreferredLoopbackMode(node, settings);
    _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
    ZelReadAdapterMacAddress(handle, node->PermanentNetAddress);
    ZelMaskedDebugPrint(kSecurityTestsLogMask, "%s", run.start_line);

    FillAssociations(table.get(), count, run.ah_only);
    ZEL_IPSEC_PARAMETERS parameters = {};
    parameters.SecurityAssociations = table.get();
    parameters.Flags[kCountFlag] = (u8)count;
    parameters.Flags[kCountFlag + 1] = (u8)(count >> 8);
    for (u32 k = 0; k < 3; k++)
        parameters.Flags[kFirstEnableFlag + k] = 1;
    ZelSetIpSecParams(handle, &parameters);
    ZelSetOffloadMode(handle, run.offload);
    p->EnableOffloads = run.offload;

    const Exchange x = {tx.get(), rx.get(), segments.get(), reinterpret_cast<u32 *>(lengths.get())};
    const u64 packets = dorv::traffic::Limited(p->PacketsToSend) ? std::min<u64>(p->PacketsToSend, kIpSecPackets)
                                                                   : kIpSecPackets;
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 n = 0; n < packets && result == ZEL_SUCCESS; n++)
        result = IpSecPacket(node, p, run, n, x, stop);

    ZelSetOffloadMode(handle, saved_mode);
    p->EnableOffloads = saved_enable;
    p->PacketFormat = saved_format;
    ZelStopAdapter(handle);
    return result;
}

STATUS_CODE LinkSecPacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, u8 *tx, u8 *rx, _DORV_EVENT *stop)
{
    ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 length = _DorvBuildPacketForOffload(node, p, node->PermanentNetAddress, 0, nullptr, tx);
    ZelMaskedDebugPrint(kSecurityTestsLogMask, "Packet to be Tx'd: \n");
    _DorvDebugPrintPacket(tx, (u16)length);
    u32 flags = 1;
    _DorvSendOnePacket(node, p, ZelGetCurrentTxQueue(handle), tx, length, &flags);
    std::memset(rx, 0, DORV_PACKET_BUFFER_BYTES);
    u32 size = DORV_PACKET_BUFFER_BYTES;
    s32 word = 0;
    const STATUS_CODE received = _DorvPollForAndReceivePacket(node, p, ZelGetCurrentRxQueue(handle), rx, &size, stop,
                                                              &word);
    if (received != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kSecurityTestsLogMask, "No packet received in Linksec offload test.\n");
        return DORV_VALIDATION_FAILED;
    }
    if (!((u32)word & kLinkSecProcessed)) {
        if (size) {
            ZelMaskedDebugPrint(kSecurityTestsLogMask, "Received Packet:\n");
            _DorvDebugPrintPacket(rx, (u16)size);
        }
        ZelMaskedDebugPrint(kSecurityTestsLogMask, "LinkSec offload failure.\n");
        ZelMaskedDebugPrint(kSecurityTestsLogMask, "Receive Flags %d\n", word);
        return DORV_VALIDATION_FAILED;
    }
    if (_DorvFastCheckPacketDataWithHeader(node, rx, size, tx, length, 100) != 1) {
        ZelMaskedDebugPrint(0x900000, "Received Packet:\n");
        _DorvDebugPrintPacket(rx, (u16)size);
        ZelMaskedDebugPrint(kSecurityTestsLogMask, "LinkSec offload failure: Packet Match failed.\n");
        ZelMaskedDebugPrint(kSecurityTestsLogMask, "Receive Flags %d\n", word);
        return DORV_VALIDATION_FAILED;
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _DorvGenericTestIpSecOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                         _DORV_EVENT *stop)
{
    return RunIpSecTest(node, p, static_cast<LINK_SETTINGS *>(link_settings), stop, kIpSecRun);
}

STATUS_CODE _DorvGenericTestIpSecWithTsoOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                                _DORV_EVENT *stop)
{
    return RunIpSecTest(node, p, static_cast<LINK_SETTINGS *>(link_settings), stop, kIpSecTsoRun);
}

STATUS_CODE _DorvGenericTestMacSecOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *p, void *link_settings,
                                          _DORV_EVENT *stop)
{
    if (!node || !p)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_HANDLE handle = node->AdapterHandle;
    if (p->DontResetAdapter == 1)
        ZelStartAdapter(handle);
    else
        ZelResetAdapter(handle);
    ZelSetTxDescriptorType(handle, 1);
    ZelSetRxDescriptorType(handle, 1);
    _DorvSetPreferredLoopbackMode(node, static_cast<LINK_SETTINGS *>(link_settings));
    _DorvPollForValidLinkState(node, stop, 0, p->IgnoreLinkStatus);
    ZelReadAdapterMacAddress(handle, node->PermanentNetAddress);
    ZelSetTransmitUnit(handle, 1);
    ZelSetReceiveUnit(handle, 1);
    PacketBuffer tx, rx;
    ZelMaskedDebugPrint(kSecurityTestsLogMask, "Starting MacSec Support in HW test\n");
    const u32 saved_mode = ZelGetOffloadMode(handle);
    ZelSetOffloadMode(handle, 0);
    ZelSetOffloadMode(handle, kOffloadLinkSec);
    STATUS_CODE result = ZEL_SUCCESS;
    if (!tx || !rx) {
        result = kSecurityTestsAllocationFailed;
    } else {
        const u64 packets = dorv::traffic::Limited(p->PacketsToSend)
                                ? std::min<u64>(p->PacketsToSend, kLinkSecPackets)
                                : kLinkSecPackets;
        for (u64 n = 0; n < packets && result == ZEL_SUCCESS; n++)
            result = LinkSecPacket(node, p, tx.get(), rx.get(), stop);
    }
    ZelSetOffloadMode(handle, saved_mode);
    ZelStopAdapter(handle);
    return result;
}
