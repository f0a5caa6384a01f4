// The 10-gigabit module's offload set-ups: the flow director from the
// access layer's parameters, time synchronisation, IPsec with its SA walk
// and the deletion of every SA in the hardware.
#include "zel_net_order.h"
#include <string.h>

#include <initializer_list>

#include "dulme_ipsec.h"
#include "dulme_offload_setups.h"
#include "dulme_queue.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_os.h"
#include "zel_timesync_calls.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zel::dulme;

constexpr STATUS_CODE kOffloadParameters = 0xC86A8001u;
constexpr u32 kFdTableSize = 3;
constexpr u32 kTxTimestampControl = 0x8C00, kRxTimestampControl = 0x5188, kAuxControl = 0x8C20,
              kEtherTypeFilter0 = 0x5128, kTimesyncMessageType = 0x5120;
// IPsec parameter flag bytes.
// The record's flag bytes, where the tests and the other modules keep them.
enum IpSecFlag : u32 {
    kTransmitEnable = ZEL_IPSEC_FLAG_TRANSMIT_ENABLE,
    kReceiveEnable = ZEL_IPSEC_FLAG_RECEIVE_ENABLE,
    kClearFirst = ZEL_IPSEC_FLAG_CLEAR_FIRST,
    kProgrammedElsewhere = ZEL_IPSEC_FLAG_PROGRAMMED_ELSEWHERE,
};

// The flow types of the filter kinds; kinds not listed keep the previous type.
bool FlowTypeOf(u8 kind, u8 *type)
{
    static const struct {
        u8 kind, type;
    } kTypes[] = {{0, 0x02}, {1, 0x01}, {2, 0x03}, {10, 0x12}, {11, 0x11}, {12, 0x13}, {13, 0x10}};
    for (const auto &t : kTypes) {
        if (t.kind == kind) {
            *type = t.type;
            return true;
        }
    }
    return false;
}

// Fills the flow input (and narrows the mask) from one entry.
void FillInput(const DULME_FD_FILTER &entry, bool cloud, dulme_atr_input &input, dulme_atr_input &mask)
{
    auto &in = input.formatted;
    auto &m = mask.formatted;
    in.vlan_id = 0;
    if (entry.SourceAddress)
        in.src_ip[0] = htonl(entry.SourceAddress);
    else
        m.src_ip[0] = 0;
    if (entry.DestinationAddress)
        in.dst_ip[0] = htonl(entry.DestinationAddress);
    else
        m.dst_ip[0] = 0;
    in.src_port = htons(entry.SourcePort);
    in.dst_port = htons(entry.DestinationPort);
    if (entry.FlexBytes)
        in.flex_bytes = htons(entry.FlexBytes);
    else
        m.flex_bytes = 0;
    FlowTypeOf(entry.FlowKind, &in.flow_type);
    if (entry.FlowKind == 13)
        m.src_port = m.dst_port = 0;
    if (!cloud)
        return;
    if (entry.InnerMacByte)
        in.inner_mac[0] = entry.InnerMacByte;
    else
        m.inner_mac[0] = 0;
    if (entry.TunnelType)
        in.tunnel_type = htons(entry.TunnelType);
    else
        m.tunnel_type = 0;
    if (entry.TenantId)
        in.tni_vni = htonl(entry.TenantId);
    else
        m.tni_vni = 0;
}

u32 CommonWord(const dulme_atr_input &input, u32 last)
{
    u32 common = 0;
    for (u32 i = 1; i <= last; i++)
        common ^= input.dword_stream[i];
    return common;
}

} // namespace

STATUS_CODE _ZelDulmeDisableFDFilter(ADAPTER_HANDLE handle, dulme_atr_input *input, u32 index, u8 perfect)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !input)
        return ZEL_INVALID_PARAMETER;
    u32 hash = 0;
    if (perfect == 1) {
        const dulme_atr_input none = {};
        dulme_atr_compute_perfect_hash_ZV59(input, &none);
        hash = index << 16 | input->formatted.bkt_hash;
    } else {
        // The same words the add hashed (all 13 after the first), so that
        // the removal finds the filter.
        hash = dulme_atr_compute_sig_hash_ZV59(input->dword_stream[0], CommonWord(*input, 13));
    }
    SetReg(adapter, DULME_FDIRHASH, hash);
    return ZelWriteMacRegister32(adapter, DULME_FDIRCMD, DULME_FDIRCMD_REMOVE);
}

STATUS_CODE _ZelDulmeSetupFDFilters(ADAPTER_HANDLE handle, u8 on)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    const ZEL_FD_PARAMETERS &parameters = adapter->Offload.FlowDirector;
    const auto *table = reinterpret_cast<const DULME_FD_FILTER *>(parameters.Filters);
    const u32 count = ZelGetFilterCount(handle, 2);
    ZelMaskedDebugPrint(0x10000, "In function _ZelDulmeSetupFlowDirectorFilters\n");
    if (on == 0) {
        (void)dulme_reinit_fdir_tables_ZV59(hw);
        return ZEL_SUCCESS;
    }
    if (on != 1 || !table)
        return kOffloadParameters;
    dulme_atr_input input = {}, mask;
    memset(&mask, 0xFF, sizeof(mask));
    mask.formatted.vm_pool = 0;
    mask.formatted.vlan_id = 0;
    mask.formatted.bkt_hash = 0;
    if (parameters.Flags == DULME_FD_REINITIALISE)
        (void)dulme_reinit_fdir_tables_ZV59(hw);
    const bool cloud = table[0].ModeWord == DULME_FD_CLOUD_MODE;
    const bool perfect = parameters.Mode == DULME_FD_PERFECT_MODE;
    if (perfect)
        (void)dulme_init_fdir_perfect_ZV59(hw, kFdTableSize, cloud);
    else
        (void)dulme_init_fdir_signature_ZV59(hw, kFdTableSize);
    for (u32 i = 0; i < count; i++) {
        const DULME_FD_FILTER &entry = table[i];
        FillInput(entry, cloud, input, mask);
        if (entry.Action == 0 && perfect)
            (void)dulme_fdir_add_perfect_filter_ZV59(hw, &input, &mask, (u16)i, entry.Queue, cloud);
        else if (entry.Action == 0)
            dulme_fdir_add_signature_filter_ZV59(hw, input.dword_stream[0], CommonWord(input, 13), entry.Queue);
        else if (entry.Action == 1)
            (void)_ZelDulmeDisableFDFilter(handle, &input, i, perfect ? 1 : 0);
    }
    return ZEL_SUCCESS;
}

void _ZelDulmeSetupTimeSyncDefaults(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    TIMESYNC_PARAMETERS parameters = {};
    const u32 code = CodeOf(adapter);
    parameters.SystemTimerResolution = {1, code >= 0x30004 && code <= 0x30063 ? 2u : 0u};
    (void)ZelSetTimesyncParams(handle, &parameters);
}

STATUS_CODE _ZelDulmeSetupTimeSyncOffload(ADAPTER_HANDLE handle, u8 reload, u8 on)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    if (code <= 0x30001)
        return ZEL_FEATURE_NOT_SUPPORTED;
    if (reload == 1)
        _ZelDulmeSetupTimeSyncDefaults(handle);
    const bool wq72 = code > 0x30003;
    if (on) {
        SetReg(adapter, kTxTimestampControl, 0x10);
        SetReg(adapter, kRxTimestampControl, 0x10);
        const TIMESYNC_TIME period = adapter->TimeSync.SystemTimerResolution;
        (void)_ZelDulmeTimesyncSetupSystemTimer(handle, period.Value, period.Exponent);
        if (wq72)
            ModifyReg(adapter, kAuxControl, 0x80000000u, 0);
        SetReg(adapter, kEtherTypeFilter0, 0xC00088F7u);
        SetReg(adapter, kTimesyncMessageType, adapter->TimeSync.Mode == 0 ? 0x100 : 0);
        for (u32 reg : {0x51A4u, 0x8C08u, kTxTimestampControl, kRxTimestampControl, kRxTimestampControl})
            (void)Reg(adapter, reg);
        return ZEL_SUCCESS;
    }
    ModifyReg(adapter, kTxTimestampControl, 0x10, 0);
    ModifyReg(adapter, kRxTimestampControl, 0x10, 0);
    (void)Reg(adapter, 0x51A4);
    (void)Reg(adapter, 0x8C08);
    if (wq72)
        ModifyReg(adapter, kAuxControl, 0, 0x80000000u);
    return ZEL_SUCCESS;
}

void _ZelDulmeIpSecDeleteAllSaInHw(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return;
    for (u32 i = 0; i < DULME_IPSEC_IP_ENTRIES; i++) {
        for (u32 reg = 0x8E04; reg <= 0x8E10; reg += 4)
            SetReg(adapter, reg, 0);
        _ZelDulmeIpSecStoreRxSaTableEntry(handle, i, DULME_IPSEC_SELECT_IP);
    }
    const u32 count = ZelGetIpSecMaxSecurityAssociations(handle);
    for (u32 i = 0; i < count; i++) {
        SetReg(adapter, 0x8E14, 0);
        _ZelDulmeIpSecStoreRxSaTableEntry(handle, i, DULME_IPSEC_SELECT_SPI);
        ModifyReg(adapter, 0x8E30, 0x1, 0);
        for (u32 reg = 0x8E1C; reg <= 0x8E2C; reg += 4)
            SetReg(adapter, reg, 0);
        _ZelDulmeIpSecStoreRxSaTableEntry(handle, i, DULME_IPSEC_SELECT_KEY);
        for (u32 reg : {0x8908u, 0x890Cu, 0x8910u, 0x8914u, 0x8904u})
            SetReg(adapter, reg, 0);
        _ZelDulmeIpSecStoreTxSaTableEntry(handle, i);
    }
}

STATUS_CODE _ZelDulmeSetupIpSecOffload(ADAPTER_HANDLE handle, u8 reload, u8 on)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    if (code < 0x30002 || code > 0x30063)
        return on ? ZEL_FEATURE_NOT_SUPPORTED : ZEL_SUCCESS;
    if (reload == 1)
        _ZelSetupIpSecDefaults(handle);
    if (on == 0) {
        _ZelDulmeIpSecSetEnableBit(handle, 0, 0);
        return ZEL_SUCCESS;
    }
    if (on != 1)
        return ZEL_SUCCESS;
    SetReg(adapter, 0x8800, 4);
    SetReg(adapter, 0x8808, 0x15);
    SetReg(adapter, 0x8D00, 0);
    const u8 *flags = adapter->IpSec.Flags;
    if (flags[kProgrammedElsewhere])
        return ZEL_SUCCESS;
    ZelMaskedDebugPrint(0x18, "Initializing IpSec configuration settings:\n");
    u32 saved = 0;
    (void)ZelDebugPrintCheckAndPushMask(0x18, 0x4, &saved, 1);
    _ZelDulmeIpSecSetEnableBit(handle, flags[kTransmitEnable], flags[kReceiveEnable]);
    if (flags[kClearFirst] == 1)
        _ZelDulmeIpSecDeleteAllSaInHw(handle);
    auto *table = static_cast<DULME_IPSEC_SA *>(adapter->IpSec.SecurityAssociations);
    STATUS_CODE result = ZEL_SUCCESS;
    u32 used = 0;
    for (u32 i = 0; table && i < DULME_IPSEC_MAX_SA; i++) {
        DULME_IPSEC_SA &sa = table[i];
        if ((sa.Key[0] | sa.Key[1] | sa.Key[2] | sa.Key[3]) == 0)
            break;
        (void)_ZelDulmeIpSecUpdateTxSaTable(handle, i);
        if (sa.Action == 1)
            result = _ZelDulmeIpSecDeleteRxSaTableEntry(handle, &used, &sa);
        if (sa.Action == 0) {
            result = _ZelDulmeIpSecAddRxSaTableEntry(handle, &used, &sa);
            if (result == ZEL_INVALID_PARAMETER)
                ZelMaskedDebugPrint(0x38, "Invalid parameter at index = %d\n", i);
        }
    }
    (void)ZelDebugPrintCheckAndPopMask(0x18, saved);
    ZelMaskedDebugPrint(0x18, "IpSec initialization complete.\n");
    return result;
}
