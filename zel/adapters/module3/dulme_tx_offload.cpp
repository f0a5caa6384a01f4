// Transmit offloads of the 10-gigabit module: the packet context, the data
// and context descriptors a transmit builds from the offload mode (TCP
// segmentation, IP/TCP/UDP checksums, SCTP and FCoE CRC, LinkSec, IPsec,
// time stamps, CM tag, tunnels), the transmit of one packet built that way,
// and the offload switch that turns offloads on and off in the hardware.
#include <string.h>

#include <initializer_list>

#include "dulme_queue.h"
#include "dulme_setups.h"
#include "dulme_offload_setups.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_offload_calls.h"
#include "zel_os.h"

using namespace zel::dulme;

namespace {

constexpr u32 kDulmeTxOffloadOffload = 0x100000u;
constexpr u32 kMacControl = 0x4240;
constexpr u32 kTso = 0x2000, kLinkSec = 0x4000, kIpSec = 0x8000, kTimeSync = 0x10000, kRsc = 0x20000,
              kTuples = 0x4040000, kCmTag = 0x80000, kRoundRobin = 0x100000, kSctp = 0x200000, kFcoe = 0x800000,
              kRss = 0x1000000, kFlowDirector = 0x2000000, kCts = 0x70000000;
constexpr u32 kChecksums = 0x20000D; // IP, TCP, UDP checksums and SCTP CRC
constexpr u32 kNoSetUp = 0xF0;       // offloads that need no set-up here
constexpr u32 kZv58Offloads = kTso | kRoundRobin | kNoSetUp | 0xDu;
constexpr u32 kSaProtectionByte = 40; // the association's protection kind (1 AH, 2 ESP)

bool TcpContext(const DULME_PACKET_CONTEXT &c)
{
    return c.L4Type == 1;
}

void LogPair(const ZEL_DESCRIPTOR *context, const ZEL_DESCRIPTOR *data)
{
    if (context)
        ZelMaskedDebugPrint(kDulmeTxOffloadOffload, "\nContextDesc: LowPart: %08X, %08X\t HighPart: %08X, %08X\n",
                            context->Dword[1], context->Dword[0], context->Dword[3], context->Dword[2]);
    if (data)
        ZelMaskedDebugPrint(kDulmeTxOffloadOffload, "\nDataDesc: LowPart: %08X, %08X\t HighPart: %08X, %08X\n", data->Dword[1],
                            data->Dword[0], data->Dword[3], data->Dword[2]);
}

// Ports before the WQ72 have no tunnel fields in their context: the
// checksums they insert are those of the headers at the MAC length, so a
// tunnelled packet's MAC length reaches over the outer IP header and the
// tunnel to the inner IP header, and its TCP checksum is the inner one.
bool KnowsTunnels(const ADAPTER_STRUCTURE *adapter)
{
    return CodeOf(adapter) >= 0x30004;
}

u32 HeaderLengths(const DULME_PACKET_CONTEXT &c)
{
    return (u32)c.MacHeaderLength << 9 | c.IpHeaderLength;
}

u32 HeaderLengths(const ADAPTER_STRUCTURE *adapter, const DULME_PACKET_CONTEXT &c)
{
    if (KnowsTunnels(adapter) || !(c.Flags & 0x1800u))
        return HeaderLengths(c);
    const u32 mac = (u32)c.MacHeaderLength + c.OuterIpHeaderLength + c.TunnelHeaderLength;
    return (mac & 0x7Fu) << 9 | c.IpHeaderLength;
}

void SctpStep(ADAPTER_STRUCTURE *adapter, ZEL_DESCRIPTOR *data, ZEL_DESCRIPTOR *context)
{
    const DULME_PACKET_CONTEXT &c = *ContextOf(adapter);
    ZelMaskedDebugPrint(kDulmeTxOffloadOffload, "In SetupSctpCrcOffload function\n");
    if (context) {
        if (c.IpVersion4 == 1)
            context->Dword[2] |= 0x400;
        context->Dword[2] |= 0x20201000u;
        context->Dword[0] |= HeaderLengths(c);
    }
    data->Dword[3] |= (adapter->OffloadMode & 0x1u) ? 0x300u : 0x200u;
    data->Dword[2] |= 0x2000000u;
    LogPair(context, data);
}

void FcoeStep(ADAPTER_STRUCTURE *adapter, ZEL_DESCRIPTOR *data, ZEL_DESCRIPTOR *context)
{
    const DULME_PACKET_CONTEXT &c = *ContextOf(adapter);
    ZelMaskedDebugPrint(kDulmeTxOffloadOffload, "In SetupFcoeCrcOffload function\n");
    const u32 header = (u32)(c.FcoeHeaderLength - 8);
    if (context) {
        context->Dword[2] |= 0x8000u;
        context->Dword[2] |= 0x20208000u;
        context->Dword[1] |= 0x00005400u;
        context->Dword[0] |= 0x3800u | (header & 0x1FFu);
        data->Dword[3] |= 0x80u | header << 14;
    } else {
        data->Dword[3] |= 0x80u;
    }
    // The payload length is not merged into the data length: the buffer's
    // own length is what the port fetches, and a larger payload figure
    // would make it read past the frame.
    data->Dword[2] |= 0x23300000u;
    LogPair(context, data);
}

STATUS_CODE IpSecStep(ADAPTER_STRUCTURE *adapter, ZEL_DESCRIPTOR *data, ZEL_DESCRIPTOR *context)
{
    if (!data || !context)
        return ZEL_INVALID_PARAMETER;
    const DULME_PACKET_CONTEXT &c = *ContextOf(adapter);
    data->Dword[3] |= 0x400u;
    u32 &type = context->Dword[2];
    type = c.IpVersion4 == 1 ? type | 0x400u : type & ~0x400u;
    type = TcpContext(c) ? type | 0x800u : type & ~0x800u;
    type |= 0x20200000u;
    context->Dword[0] |= HeaderLengths(c);
    u8 association[ZEL_IPSEC_SA_BYTES] = {};
    context->Dword[1] |= _ZelGetCurrentIpSecSa(adapter, association);
    type |= c.ExtraCommand;
    const u8 kind = association[kSaProtectionByte];
    if (kind == 2)
        type |= 0x6000u;
    else if (kind == 1)
        type = (type | 0x2000u) & ~0x4000u;
    else
        type &= ~0x6000u;
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelDulmeSetupHwOffloadInDesc(ADAPTER_HANDLE handle, u32 queue, ZEL_DESCRIPTOR *data,
                                          ZEL_DESCRIPTOR *context, u8 *send_context)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // The ZV58's descriptors carry segmentation and the IP, TCP and UDP
    // checksums, the offloads it offers; every later offload needs a later MAC.
    if (CodeOf(adapter) == 0x30001 && (adapter->OffloadMode & ~kZv58Offloads))
        return ZEL_NOT_IMPLEMENTED;
    TX_QUEUE_CONTROL *control = TxQueue(adapter, queue);
    if (!control || control->DescriptorType != 1)
        return ZEL_NOT_IMPLEMENTED;
    if (!data)
        return ZEL_INVALID_PARAMETER;
    if (send_context)
        *send_context = 1;
    const u32 mode = adapter->OffloadMode;
    const DULME_PACKET_CONTEXT &c = *ContextOf(adapter);
    STATUS_CODE status = ZEL_SUCCESS;
    u32 *d = data->Dword;
    u32 *x = context ? context->Dword : nullptr;
    const u32 cts_type = (mode & kCts) >> 28;
    if ((mode & (kTso | kRsc)) && TcpContext(c)) {
        d[2] |= 0x82000000u;
        d[3] |= 0x300u | (u32)c.PayloadLength << 14;
        if (x) {
            x[3] |= (u32)c.MaximumSegmentSize << 16 | (u32)c.L4HeaderLength << 8;
            if (c.IpVersion4 == 1)
                x[2] |= 0x400u;
            x[2] |= 0x800u | 0x20200000u;
            x[0] |= HeaderLengths(c);
        }
    } else if ((mode & kSctp) && (c.Flags & 0x30u)) {
        SctpStep(adapter, data, context);
    } else {
        const bool tcp = TcpContext(c), udp = c.L4Type == 0 && (c.Flags & 0x20u);
        const bool ip = (c.Flags & 0x3u) != 0 || c.IpVersion4 == 1;
        const bool cts = cts_type == 2 && (c.Flags & 0x200u);
        if (cts || ((mode & 0x4u) && tcp) || ((mode & 0x8u) && udp) || ((mode & 0x1u) && ip)) {
            // Without tunnel fields the one MAC length reaches the inner
            // headers for the TCP checksum; the IPv4 header and UDP checksums
            // of a tunnelled packet stay as its sender built them.
            const bool flat_tunnel = !KnowsTunnels(adapter) && (c.Flags & 0x1800u);
            if (((mode & 0x4u) && tcp) || ((mode & 0x8u) && udp && !flat_tunnel))
                d[3] |= 0x200u;
            if ((mode & 0x1u) && ip && !flat_tunnel)
                d[3] |= 0x100u;
            if (cts)
                d[3] |= 0x400u;
            d[2] |= 0x2000000u;
            if (x) {
                if (c.IpVersion4 == 1)
                    x[2] |= 0x400u;
                if (tcp)
                    x[2] |= 0x800u;
                else if (c.L4Type != 0)
                    x[2] |= 0x1000u;
                x[2] |= 0x20200000u;
                x[0] |= HeaderLengths(adapter, c);
                if (cts) {
                    ZelMaskedDebugPrint(kDulmeTxOffloadOffload, "Setting up IPSec in descriptor for CTSL3 header\n");
                    x[2] |= 0x2000u | c.ExtraCommand;
                }
            }
        } else {
            status = ZEL_NOT_IMPLEMENTED;
        }
    }
    if ((mode & kLinkSec) && adapter->Offload.MacSec.TransmitMode) {
        ZelMaskedDebugPrint(kDulmeTxOffloadOffload, "Enabling MacSec in Hw\n");
        if (send_context)
            *send_context = 0;
        d[2] |= 0x40000u;
        ZelMaskedDebugPrint(kDulmeTxOffloadOffload, "Tx Desc in SetupMacSecInDesc function: ");
        _ZelDebugPrintDescriptor(data, 0);
    } else if (mode & kIpSec) {
        ZelMaskedDebugPrint(kDulmeTxOffloadOffload, "Setting up Ipsec offload in descriptor\n");
        status = IpSecStep(adapter, data, context);
    }
    if (mode & kTimeSync) {
        if (send_context)
            *send_context = 0;
        ZelMaskedDebugPrint(kDulmeTxOffloadOffload, "Setting up Timesync offload in descriptor\n");
        d[2] |= 0x80000u;
        ZelMaskedDebugPrint(kDulmeTxOffloadOffload, "Timesync Tx Desc - Lower: 0x%08x'%08x  Upper: 0x%08x'%08x\n", d[1], d[0], d[3],
                            d[2]);
    }
    if (mode & kCmTag) {
        d[3] |= 0x80u;
        ZelMaskedDebugPrint(kDulmeTxOffloadOffload, "Tx Desc: ");
        _ZelDebugPrintDescriptor(data, 0);
        if (x)
            x[2] |= 0x20200000u;
    }
    if (mode & kFcoe) {
        ZelMaskedDebugPrint(kDulmeTxOffloadOffload, "Setting up Fcoe CRC offload in descriptor\n");
        FcoeStep(adapter, data, context);
        status = ZEL_SUCCESS;
    }
    if ((c.Flags & 0x1800u) && (mode & 0xDu) && KnowsTunnels(adapter)) {
        const bool outer = (c.Flags & 0x800u) != 0;
        if (CodeOf(adapter) == 0x30006)
            d[2] |= outer ? 0x4010000u : 0x4000000u;
        else
            d[2] |= outer ? 0x30000u : 0x20000u;
        if (x)
            x[1] |= (u32)c.OuterIpHeaderLength << 16 | (u32)c.TunnelHeaderLength << 24;
    }
    return status;
}

namespace zel::dulme {
STATUS_CODE TransmitOne(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, void *descriptor, bool invert);
STATUS_CODE Confirm(ADAPTER_HANDLE handle, u32 queue, u32 confirm, bool inverted);
} // namespace zel::dulme

namespace zel::dulme {

// Builds the descriptors of one packet and transmits it (the context first).
STATUS_CODE TransmitPacket(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, void *flags, bool invert)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    TX_QUEUE_CONTROL *control = TxQueue(adapter, queue);
    if (!control || !control->Ring)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 word = flags ? *static_cast<const u32 *>(flags) : 1u;
    const bool end_of_packet = (word & 1u) != 0;
    ZEL_DESCRIPTOR descriptor = {};
    if (control->DescriptorType == 1) {
        descriptor.Dword[2] = end_of_packet ? 0x2B300000u : 0x2A300000u;
        const DULME_PACKET_CONTEXT *c = ContextOf(adapter);
        bool any_context = false;
        for (u32 i = 0; i < sizeof(*c); i++)
            any_context |= adapter->PacketContext[i] != 0;
        if (adapter->OffloadMode && any_context) {
            ZEL_DESCRIPTOR context = {};
            u8 send_context = 0;
            ContextOf(adapter)->ContextChanged = 0;
            const STATUS_CODE built = _ZelDulmeSetupHwOffloadInDesc(handle, queue, &descriptor, &context, &send_context);
            if (built == ZEL_SUCCESS && send_context) {
                const STATUS_CODE sent = TransmitOne(handle, queue, nullptr, 0, &context, invert);
                if (sent != ZEL_SUCCESS)
                    return sent;
            }
        }
    } else {
        descriptor.Dword[2] = end_of_packet ? 0x0B000000u : 0x0A000000u;
        if (flags && (word & 4u)) {
            descriptor.Dword[2] |= 0x40000000u;
            descriptor.Dword[3] |= word & 0xFFFF0000u;
        }
    }
    return TransmitOne(handle, queue, data, length, &descriptor, invert);
}

} // namespace zel::dulme

STATUS_CODE _ZelDulmeTransmitDataOnQueue(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length, void *flags)
{
    return TransmitPacket(handle, queue, data, length, flags, false);
}

STATUS_CODE _ZelDulmeTransmitDataOnQueueAndConfirm(ADAPTER_HANDLE handle, u32 queue, void *data, u32 length,
                                                   u32 confirm, void *flags)
{
    const STATUS_CODE status = TransmitPacket(handle, queue, data, length, flags, false);
    return status == ZEL_SUCCESS ? Confirm(handle, queue, confirm, false) : status;
}

STATUS_CODE _ZelDulmeUpdatePacketContextInfo(ADAPTER_HANDLE handle, void *info)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!info)
        return ZEL_INVALID_PARAMETER;
    DULME_PACKET_CONTEXT next;
    memcpy(&next, info, sizeof(next));
    DULME_PACKET_CONTEXT before = *ContextOf(adapter);
    // Flags, payload length and the changed flag itself do not count as a change.
    DULME_PACKET_CONTEXT a = before, b = next;
    a.Flags = b.Flags = 0;
    a.PayloadLength = b.PayloadLength = 0;
    a.ContextChanged = b.ContextChanged = 0;
    const bool changed = memcmp(&a, &b, sizeof(a)) != 0;
    next.ContextChanged = changed ? 1 : before.ContextChanged;
    memcpy(adapter->PacketContext, &next, sizeof(next));
    return ZEL_SUCCESS;
}

u8 _ZelDulmeIsRscCapable(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter && (adapter->OffloadCapabilities & kRsc) ? 1 : 0;
}

namespace {

// The step's answer is its access: an offload whose MAC control bits did
// not reach the register is not on.
STATUS_CODE MacControlBits(ADAPTER_STRUCTURE *adapter, u32 bits)
{
    const STATUS_CODE status = ModifyRegChecked(adapter, kMacControl, 0, bits);
    if (status == ZEL_SUCCESS)
        ZelDelayMilliseconds(10);
    return status;
}

STATUS_CODE RscOn(ADAPTER_STRUCTURE *adapter)
{
    if (CodeOf(adapter) < 0x30002)
        return ZEL_NOT_IMPLEMENTED;
    _ZelDulmeSetInterrupts(adapter, 0);
    ModifyReg(adapter, 0x900, 0, 0x80);
    ModifyReg(adapter, 0x102C, 0, 1);
    ModifyReg(adapter, 0x12000, 2, 1);
    ModifyReg(adapter, kMacControl, 0, 2);
    ModifyReg(adapter, 0x2100, 0, 0x2000000);
    ModifyReg(adapter, 0x2F00, 0x80, 0);
    ModifyReg(adapter, 0x5480, 0, 0x110);
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelDulmeSetOffloadMode(ADAPTER_HANDLE handle, u32 mode)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 old = adapter->OffloadMode;
    const u32 on = mode & ~old, off = old & ~mode;
    STATUS_CODE status = ZEL_SUCCESS;
    if (on) {
        status = (on & kTso) ? MacControlBits(adapter, 0x401) : 0xC86A2026u;
        if (on & kChecksums)
            status = MacControlBits(adapter, 1);
        if (on & kRsc)
            status = RscOn(adapter);
        else if (on & kNoSetUp)
            status = ZEL_SUCCESS;
        if (on & kLinkSec)
            status = _ZelDulmeSetupMacSecOffload(adapter, 0, 1);
        if (on & kIpSec)
            status = (mode & kLinkSec) ? 0xC86A8001u : _ZelDulmeSetupIpSecOffload(adapter, 0, 1);
        if (on & kTuples) {
            _ZelDulmeSetupTupleFilters(adapter, 1);
            ZelResetAdapter(adapter);
            status = _ZelDulmeSetupTupleFilters(adapter, 1);
        }
        if (on & kCmTag)
            status = _ZelDulmeSetupCmTagOffload(adapter, 1);
        if (on & kFcoe)
            status = CodeOf(adapter) >= 0x30002 ? MacControlBits(adapter, 1) : ZEL_NOT_IMPLEMENTED;
        else if (on & kRoundRobin)
            status = ZEL_SUCCESS;
        if (on & kTimeSync)
            status = _ZelDulmeSetupTimeSyncOffload(adapter, 0, 1);
        if (on & kRss)
            status = _ZelDulmeSetupRss(adapter, 1, 0, 0, 0);
        if (on & kFlowDirector)
            status = _ZelDulmeSetupFDFilters(adapter, 1);
        if (on & kCts)
            status = _ZelDulmeEnableCtsSiaHeader(adapter, mode, 1);
    }
    if (off) {
        for (u32 bit : {kRsc, kLinkSec, kIpSec, kTimeSync, kTuples, kCmTag, kRss, kFlowDirector, kCts}) {
            if (!(off & bit))
                continue;
            if (bit == kRsc)
                status = ZEL_SUCCESS;
            else if (bit == kTuples)
                status = _ZelDulmeSetupTupleFilters(adapter, 0);
            else if (bit == kRss)
                status = _ZelDulmeSetupRss(adapter, 0, 0, 0, 0);
            else if (bit == kLinkSec)
                status = _ZelDulmeSetupMacSecOffload(adapter, 0, 0);
            else if (bit == kCmTag)
                status = _ZelDulmeSetupCmTagOffload(adapter, 0);
            else if (bit == kCts)
                status = _ZelDulmeEnableCtsSiaHeader(adapter, mode, 0);
            else if (bit == kIpSec)
                status = _ZelDulmeSetupIpSecOffload(adapter, 0, 0);
            else if (bit == kTimeSync)
                status = _ZelDulmeSetupTimeSyncOffload(adapter, 0, 0);
            else
                status = _ZelDulmeSetupFDFilters(adapter, 0);
        }
        if (!(off & ~kNoSetUp))
            status = ZEL_SUCCESS;
    }
    if (status == ZEL_SUCCESS || status == 0xC86A2026u)
        adapter->OffloadMode = mode;
    return status;
}
