// Transmit offloads of the gigabit module: the data descriptor's offload bits
// and the context descriptor sent before it (checksum insertion, TCP
// segmentation, IPsec, MACsec, time stamps, CM tags) built from the offload
// mode and the caller's packet context, and the offload-mode switch with the
// receive checksum engines.
#include "kzq6x_offload.h"
#include "kzq6x_queue.h"
#include "first_failure.h"
#include "public_call.h"
#include "zel_debug.h"

using namespace zel::module0;

namespace {

constexpr u32 kKzq6xTxOffloadLoop = ZEL_DEBUG_TXRX_LOOP;
constexpr u32 kRxcsum = 0x5000;
constexpr u32 kTctl = 0x0400;
// The byte of a security association that holds its protection kind (the
// low byte of its mode word, after the key, salt, address and SPI).
constexpr u32 kSaProtectionByte = 40;

const PACKET_CONTEXT_INFO &ContextOf(const ADAPTER_STRUCTURE *adapter)
{
    return *reinterpret_cast<const PACKET_CONTEXT_INFO *>(adapter->PacketContext);
}

void SetOrClear(u32 &word, u32 bit, bool on)
{
    word = on ? word | bit : word & ~bit;
}

STATUS_CODE RxChecksumBit(ADAPTER_HANDLE handle, u32 bit, bool on)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // A checksum control that cannot be read keeps its other checks.
    (void)ModifyRegister(adapter, kRxcsum, on ? 0 : bit, on ? bit : 0);
    return ZEL_SUCCESS;
}

// Which receive checksum checks a mode change switches: a check whose mode
// bits are asked for and whose register bit is clear goes on, one not asked
// for whose register bit is set goes off.
class RxChecks {
public:
    RxChecks(ADAPTER_STRUCTURE *adapter, u32 requested) : held_(ReadRegister(adapter, kRxcsum)), requested_(requested)
    {
    }
    bool On(u32 mode_bits) const { return (requested_ & mode_bits) && !Held(mode_bits); }
    bool Off(u32 mode_bits) const { return !(requested_ & mode_bits) && Held(mode_bits); }

private:
    bool Held(u32 mode_bits) const
    {
        static const struct {
            u32 mode_bits, register_bit;
        } kBits[] = {{KZQ6X_OFFLOAD_RX_IPV4_CHECKSUM, 1u << 8},
                     {KZQ6X_OFFLOAD_RX_TCP_UDP_CHECKSUM, 1u << 9},
                     {KZQ6X_OFFLOAD_RX_IPV6_CHECKSUM, 1u << 10},
                     {KZQ6X_OFFLOAD_RX_SCTP_CHECKSUM, 1u << 11}};
        for (const auto &bit : kBits) {
            if (bit.mode_bits == mode_bits)
                return (held_ & bit.register_bit) != 0;
        }
        return false;
    }
    u32 held_;
    u32 requested_;
};

void PrintDescriptor(const char *format, const ZEL_DESCRIPTOR *d, u32 mask)
{
    ZelMaskedDebugPrint(mask, format, d->Dword[1], d->Dword[0], d->Dword[3], d->Dword[2]);
}

} // namespace

STATUS_CODE _ZelKzq6xSetupExtDescTxOffload(ADAPTER_HANDLE handle, u32, ZEL_DESCRIPTOR *data, ZEL_DESCRIPTOR *context)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    if (code < 20 || code > 60)
        return ZEL_NOT_IMPLEMENTED;
    const u32 mode = adapter->OffloadMode;
    const bool tso = (mode & KZQ6X_OFFLOAD_TSO) != 0;
    const PACKET_CONTEXT_INFO &info = ContextOf(adapter);
    if (data) {
        u32 *d = data->Dword;
        d[2] |= 1u << 25;
        if (tso)
            d[2] |= 1u << 26;
        d[2] |= 0x29100000u;
        d[3] |= 1u << 8;
        if (mode & (KZQ6X_OFFLOAD_TSO | KZQ6X_OFFLOAD_TCP_CHECKSUM))
            d[3] |= (1u << 8) | (1u << 9);
    }
    if (context) {
        u32 *c = context->Dword;
        SetOrClear(c[2], 1u << 25, info.IpVersion == 1);
        SetOrClear(c[2], 1u << 24, info.L4Type == 1);
        c[2] |= 1u << 29;
        const u32 mac = info.MacHeaderLength;
        c[0] = (mac & 0xFF) | (((mac + info.IpChecksumOffset) & 0xFF) << 8) |
               (((mac + info.IpHeaderLength - 1) & 0xFFFF) << 16);
        c[1] = (info.L4HeaderStart & 0xFFu) | ((info.L4ChecksumOffset & 0xFFu) << 8);
        if (tso) {
            c[2] |= (1u << 29) | (1u << 26);
            c[2] |= info.PayloadLength & 0xFFFFFu;
            c[3] |= info.MaximumSegmentSize << 16;
            c[3] |= ((mac + info.IpHeaderLength + info.L4HeaderLength) & 0xFFu) << 8;
            if (info.Snap == 1)
                c[2] |= 1u << 30;
        }
        PrintDescriptor("Context Desc: Lower: 0x%08x'%08x  Upper: 0x%08x'%08x\n", context, kKzq6xTxOffloadLoop);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetupAdvDescTxOffload(ADAPTER_HANDLE handle, u32, ZEL_DESCRIPTOR *data, ZEL_DESCRIPTOR *context,
                                           u8 *context_used)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (CodeOf(adapter) < 61)
        return ZEL_NOT_IMPLEMENTED;
    if (context_used)
        *context_used = 0;
    const u32 mode = adapter->OffloadMode;
    const bool tso = (mode & KZQ6X_OFFLOAD_TSO) != 0;
    const PACKET_CONTEXT_INFO &info = ContextOf(adapter);
    constexpr u32 kMask = ZEL_DEBUG_TX_SETUP | ZEL_DEBUG_RX_SETUP | ZEL_DEBUG_TXRX_LOOP;
    if (data) {
        u32 *d = data->Dword;
        d[2] |= 1u << 25;
        d[3] |= 1u << 9;
        if (mode & (KZQ6X_OFFLOAD_TSO | KZQ6X_OFFLOAD_TCP_CHECKSUM | KZQ6X_OFFLOAD_IP_CHECKSUM))
            d[3] |= (1u << 8) | (1u << 9);
        if (tso) {
            d[2] |= 1u << 31;
            d[3] |= (u32)info.PayloadLength << 14;
        }
        ZelMaskedDebugPrint(kMask, "\nDataDesc: LowPart: %08X, %08X\t HighPart: %08X, %08X\n", d[1], d[0], d[3], d[2]);
    }
    if (context) {
        if (context_used)
            *context_used = 1;
        u32 *c = context->Dword;
        SetOrClear(c[2], 1u << 10, info.IpVersion == 1);
        SetOrClear(c[2], 1u << 11, info.L4Type == 1);
        SetOrClear(c[2], 1u << 12, info.L4Type == 2);
        c[2] |= 0x20200000u;
        c[0] |= ((u32)info.MacHeaderLength << 9) | info.IpHeaderLength;
        if (tso) {
            c[3] |= (info.MaximumSegmentSize << 16) | ((u32)info.L4HeaderLength << 8);
            if (info.Snap == 1)
                c[2] |= 1u << 9;
        }
        ZelMaskedDebugPrint(kMask, "\nContextDesc: LowPart: %08X, %08X\t HighPart: %08X, %08X\n", c[1], c[0], c[3],
                            c[2]);
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetupTxOffloadInDesc(ADAPTER_HANDLE handle, u32 queue, ZEL_DESCRIPTOR *data,
                                          ZEL_DESCRIPTOR *context, u8 *context_used)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    if (code > 60)
        return _ZelKzq6xSetupAdvDescTxOffload(handle, queue, data, context, context_used);
    if (code < 20)
        return ZEL_NOT_IMPLEMENTED;
    const STATUS_CODE status = _ZelKzq6xSetupExtDescTxOffload(handle, queue, data, context);
    if (status == ZEL_SUCCESS && context_used)
        *context_used = 1;
    return status;
}

STATUS_CODE _ZelKzq6xSetupIpSecInDesc(ADAPTER_HANDLE handle, u32, ZEL_DESCRIPTOR *data, ZEL_DESCRIPTOR *context)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!data || !context)
        return ZEL_INVALID_PARAMETER;
    if (CodeOf(adapter) != 62)
        return ZEL_NOT_IMPLEMENTED;
    const PACKET_CONTEXT_INFO &info = ContextOf(adapter);
    data->Dword[3] |= 1u << 10;
    u32 *c = context->Dword;
    SetOrClear(c[2], 1u << 10, info.IpVersion == 1);
    SetOrClear(c[2], 1u << 11, info.L4Type == 1);
    c[2] |= 0x20200000u;
    c[0] |= ((u32)info.MacHeaderLength << 9) | (info.IpHeaderLength & 0xFFu);
    u8 association[ZEL_IPSEC_SA_BYTES] = {};
    const u8 index = _ZelGetCurrentIpSecSa(handle, association);
    c[1] |= index;
    c[2] |= info.EspTrailerLength;
    const u8 kind = association[kSaProtectionByte];
    if (kind == 2)
        c[2] |= (1u << 13) | (1u << 14);
    else if (kind == 1)
        c[2] |= 1u << 13;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetupMacSecInDesc(ADAPTER_HANDLE handle, u32, ZEL_DESCRIPTOR *data)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!data)
        return ZEL_INVALID_PARAMETER;
    const u32 code = CodeOf(adapter);
    if (code == 62)
        data->Dword[2] |= 1u << 18;
    else if ((code >= 52 && code <= 55) || (code >= 57 && code <= 60))
        data->Dword[2] |= 1u << 28;
    else
        return ZEL_NOT_IMPLEMENTED;
    ZelMaskedDebugPrint(kKzq6xTxOffloadLoop, "Tx Desc: ");
    _ZelDebugPrintDescriptor(data, 3);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetupTimeSyncInDesc(ADAPTER_HANDLE handle, u32, ZEL_DESCRIPTOR *data)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!data)
        return ZEL_INVALID_PARAMETER;
    const u32 code = CodeOf(adapter);
    if (code > 61)
        data->Dword[2] |= 1u << 19;
    else if (code == 31 || code == 52)
        data->Dword[3] |= 1u << 4;
    else
        return ZEL_NOT_IMPLEMENTED;
    PrintDescriptor("Timesync Tx Desc - Lower: 0x%08x'%08x  Upper: 0x%08x'%08x\n", data, kKzq6xTxOffloadLoop);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetupCmTagOffloadInDesc(ADAPTER_HANDLE handle, u32, ZEL_DESCRIPTOR *data,
                                             ZEL_DESCRIPTOR *context)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (context)
        context->Dword[2] |= 0x20200000u;
    if (CodeOf(adapter) != 62 || !data)
        return ZEL_NOT_IMPLEMENTED;
    data->Dword[3] |= 1u << 7;
    ZelMaskedDebugPrint(kKzq6xTxOffloadLoop, "Tx Desc: ");
    _ZelDebugPrintDescriptor(data, 3);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetupHwOffloadInDesc(ADAPTER_HANDLE handle, u32 queue, ZEL_DESCRIPTOR *data,
                                          ZEL_DESCRIPTOR *context, u8 *context_used)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    KZQ6X_PRIVATE *block = PrivateOf(adapter);
    if (!block->TxQueues || queue >= block->TxQueueCount || block->TxQueues[queue].DescriptorType != 1)
        return ZEL_SUCCESS;
    const u32 mode = adapter->OffloadMode;
    const u32 flags = ContextOf(adapter).ProtocolFlags;
    STATUS_CODE result = ZEL_SUCCESS;
    const bool skip = !(mode & 0x202005u) || flags == 0 ||
                      ((mode & (KZQ6X_OFFLOAD_TSO | KZQ6X_OFFLOAD_TCP_CHECKSUM)) && !(flags & 0x10)) ||
                      ((mode & KZQ6X_OFFLOAD_L4_CHECKSUM) && !(flags & 0x30)) ||
                      ((mode & KZQ6X_OFFLOAD_IP_CHECKSUM) && !(flags & 0x3));
    if (!skip)
        result = _ZelKzq6xSetupTxOffloadInDesc(handle, queue, data, context, context_used);
    if ((mode & KZQ6X_OFFLOAD_MACSEC) && adapter->Offload.MacSec.TransmitMode != 0) {
        if (context_used)
            *context_used = 0;
        result = _ZelKzq6xSetupMacSecInDesc(handle, queue, data);
    } else if (mode & KZQ6X_OFFLOAD_IPSEC) {
        result = _ZelKzq6xSetupIpSecInDesc(handle, queue, data, context);
        if (result == ZEL_SUCCESS && context_used)
            *context_used = 1;
    }
    if (mode & KZQ6X_OFFLOAD_TIMESYNC) {
        if (context_used)
            *context_used = 0;
        result = _ZelKzq6xSetupTimeSyncInDesc(handle, queue, data);
    }
    if (mode & KZQ6X_OFFLOAD_CM_TAG) {
        result = _ZelKzq6xSetupCmTagOffloadInDesc(handle, queue, data, context);
        if (result == ZEL_SUCCESS && context_used)
            *context_used = 1;
    }
    return result;
}

// ---- Offload mode ----

STATUS_CODE _ZelKzq6xEnableIpVer4RxChecksumOffloadMode(ADAPTER_HANDLE handle)
{
    return RxChecksumBit(handle, 1u << 8, true);
}
STATUS_CODE _ZelKzq6xDisableIpVer4RxChecksumOffloadMode(ADAPTER_HANDLE handle)
{
    return RxChecksumBit(handle, 1u << 8, false);
}
STATUS_CODE _ZelKzq6xEnableTcpUdpRxChecksumOffloadMode(ADAPTER_HANDLE handle)
{
    return RxChecksumBit(handle, 1u << 9, true);
}
STATUS_CODE _ZelKzq6xDisableTcpUdpRxChecksumOffloadMode(ADAPTER_HANDLE handle)
{
    return RxChecksumBit(handle, 1u << 9, false);
}
STATUS_CODE _ZelKzq6xEnableIpVer6RxChecksumOffloadMode(ADAPTER_HANDLE handle)
{
    return RxChecksumBit(handle, 1u << 10, true);
}
STATUS_CODE _ZelKzq6xDisableIpVer6RxChecksumOffloadMode(ADAPTER_HANDLE handle)
{
    return RxChecksumBit(handle, 1u << 10, false);
}
STATUS_CODE _ZelKzq6xEnableSctpRxChecksumOffloadMode(ADAPTER_HANDLE handle)
{
    return RxChecksumBit(handle, 1u << 11, true);
}
STATUS_CODE _ZelKzq6xDisableSctpRxChecksumOffloadMode(ADAPTER_HANDLE handle)
{
    return RxChecksumBit(handle, 1u << 11, false);
}

STATUS_CODE _ZelKzq6xEnableTsoOffloadMode(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    // Transmit control that cannot be read is not written over 0, which would
    // switch the transmitter off.
    (void)ModifyRegister(adapter, kTctl, 0, 1u << 3);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xSetOffloadMode(ADAPTER_HANDLE handle, u32 requested)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (CodeOf(adapter) < 20)
        return ZEL_FEATURE_NOT_SUPPORTED;
    const u32 current = ZelGetOffloadMode(handle);
    const u32 on = requested & ~current;
    const u32 off = current & ~requested;
    // Every step is tried; the first refusal is the answer, so that a later
    // success does not have the caller record a refused offload as on.
    zel::FirstFailure status;
    if (on & KZQ6X_OFFLOAD_TSO)
        status.Add(_ZelKzq6xEnableTsoOffloadMode(handle));
    // The receive checksum bits go by what the register holds: the mode set
    // at reset says checking is on while the hardware may have it off.
    const RxChecks rx(adapter, requested);
    if (rx.On(KZQ6X_OFFLOAD_RX_TCP_UDP_CHECKSUM))
        status.Add(_ZelKzq6xEnableTcpUdpRxChecksumOffloadMode(handle));
    if (rx.On(KZQ6X_OFFLOAD_RX_IPV4_CHECKSUM))
        status.Add(_ZelKzq6xEnableIpVer4RxChecksumOffloadMode(handle));
    if (rx.On(KZQ6X_OFFLOAD_RX_IPV6_CHECKSUM))
        status.Add(_ZelKzq6xEnableIpVer6RxChecksumOffloadMode(handle));
    if (rx.On(KZQ6X_OFFLOAD_RX_SCTP_CHECKSUM)) {
        ZelMaskedDebugPrint(ZEL_DEBUG_DIAG, "Checksum offload mode enabled\n");
        status.Add(_ZelKzq6xEnableSctpRxChecksumOffloadMode(handle));
    }
    if (on & KZQ6X_OFFLOAD_MACSEC)
        status.Add(_ZelKzq6xSetupMacSecOffload(handle, 0, 1));
    if (on & KZQ6X_OFFLOAD_IPSEC) {
        // IPsec and MACsec do not go together.
        status.Add((requested & KZQ6X_OFFLOAD_MACSEC) ? ZEL_FEATURE_NOT_SUPPORTED
                                                       : _ZelKzq6xSetupIpSecOffload(handle, 0, 1));
    }
    if (on & KZQ6X_OFFLOAD_TIMESYNC)
        status.Add(_ZelKzq6xSetupTimesyncOffload(handle, 0, 1));
    if (on & KZQ6X_OFFLOAD_CM_TAG)
        status.Add(_ZelKzq6xSetupCmTagOffload(handle, 1));
    if (on & KZQ6X_OFFLOAD_RSS)
        status.Add(_ZelKzq6xSetupRss(handle, 1));
    if (on & KZQ6X_OFFLOAD_TUPLE_FILTERS)
        status.Add(_ZelKzq6xSetupTupleFilters(handle, 1));
    if (rx.Off(KZQ6X_OFFLOAD_RX_TCP_UDP_CHECKSUM))
        status.Add(_ZelKzq6xDisableTcpUdpRxChecksumOffloadMode(handle));
    if (rx.Off(KZQ6X_OFFLOAD_RX_IPV4_CHECKSUM))
        status.Add(_ZelKzq6xDisableIpVer4RxChecksumOffloadMode(handle));
    if (rx.Off(KZQ6X_OFFLOAD_RX_IPV6_CHECKSUM))
        status.Add(_ZelKzq6xDisableIpVer6RxChecksumOffloadMode(handle));
    if (rx.Off(KZQ6X_OFFLOAD_RX_SCTP_CHECKSUM)) {
        ZelMaskedDebugPrint(ZEL_DEBUG_DIAG, "Checksum offload mode enabled\n");
        status.Add(_ZelKzq6xDisableSctpRxChecksumOffloadMode(handle));
    }
    if (off & KZQ6X_OFFLOAD_MACSEC)
        status.Add(_ZelKzq6xSetupMacSecOffload(handle, 0, 0));
    if (off & KZQ6X_OFFLOAD_IPSEC)
        status.Add(_ZelKzq6xSetupIpSecOffload(handle, 0, 0));
    if (off & KZQ6X_OFFLOAD_TIMESYNC)
        status.Add(_ZelKzq6xSetupTimesyncOffload(handle, 0, 0));
    if (off & KZQ6X_OFFLOAD_CM_TAG)
        status.Add(_ZelKzq6xSetupCmTagOffload(handle, 0));
    if (off & KZQ6X_OFFLOAD_RSS)
        status.Add(_ZelKzq6xSetupRss(handle, 0));
    if (off & KZQ6X_OFFLOAD_TUPLE_FILTERS)
        status.Add(_ZelKzq6xSetupTupleFilters(handle, 0));
    return status.status();
}
