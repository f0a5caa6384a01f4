// The engine's tables a connection takes entries in: the ARP cache, the
// local MAC/IP table, the accelerated-port bit vector and the quad-hash
// table (which programs nothing: the connection's tuple reaches the engine
// through the queue-pair context); protection domains; and the default TCP
// and iWARP offload records of a connection.
#include "ulvo_pe_internal.h"

#include <string.h>

#include "ulviw_commands.h"
#include "ulviw_ctrl.h"

using namespace ulvo_pe;

namespace {

// Runs a built command's wait, or logs the builder's failure.
STATUS_CODE Issued(ulviw_sc_dev *dev, const char *operation, ulviw_status built, u8 op_code,
                   ulviw_ccq_cqe_info *info = nullptr)
{
    return built ? Failed(operation, built) : WaitFor(dev, op_code, info);
}

} // namespace

STATUS_CODE _ZelUlvoManagePeArpTable(ADAPTER_HANDLE handle, const u8 *mac, u16 index)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    STATUS_CODE status;
    ulviw_sc_dev *dev = Engine(handle, &status);
    if (!dev)
        return status;
    if (!mac)
        return Issued(dev, "delete_arp_cache_entry", ulviw_sc_del_arp_cache_entry(dev->cqp, 0, index, true),
                      ULVIW_CQP_OP_MANAGE_ARP);
    ulviw_add_arp_cache_entry_info info = {};
    memcpy(info.mac_addr, mac, sizeof(info.mac_addr));
    info.reach_max = 0xFFFFFFFFu;
    info.arp_index = index;
    info.permanent = true;
    return Issued(dev, "add_arp_cache_entry", ulviw_sc_add_arp_cache_entry(dev->cqp, &info, 0, true),
                  ULVIW_CQP_OP_MANAGE_ARP);
}

STATUS_CODE _ZelUlvoAllocatePeIpTableEntry(ADAPTER_HANDLE handle, u8 *index)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    STATUS_CODE status;
    ulviw_sc_dev *dev = Engine(handle, &status);
    if (!dev)
        return status;
    if (!index)
        return ULVO_PE_INVALID_PARAMETER;
    ulviw_ccq_cqe_info done = {};
    status = Issued(dev, "alloc_local_mac_ipaddr_entry", ulviw_sc_alloc_local_mac_ipaddr_entry(dev->cqp, 0, true),
                    ULVIW_CQP_OP_ALLOCATE_LOC_MAC_IP_TABLE_ENTRY, &done);
    if (status == ZEL_SUCCESS)
        *index = (u8)done.op_ret_val;
    return status;
}

STATUS_CODE _ZelUlvoManagePeIpTable(ADAPTER_HANDLE handle, const u8 *mac, u32 ipv4, const u32 *ipv6a,
                                    const u32 *ipv6b, u32 action, u8 *index)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    STATUS_CODE status;
    ulviw_sc_dev *dev = Engine(handle, &status);
    if (!dev)
        return status;
    if (!index)
        return ULVO_PE_INVALID_PARAMETER;
    switch (action) {
    case ULVO_PE_IP_ALLOCATE:
        return _ZelUlvoAllocatePeIpTableEntry(handle, index);
    case ULVO_PE_IP_ADD: {
        if (!mac || (!ipv4 && !(ipv6a && ipv6b)))
            return ULVO_PE_INVALID_PARAMETER;
        status = _ZelUlvoAllocatePeIpTableEntry(handle, index);
        if (status != ZEL_SUCCESS)
            return status;
        ulviw_local_mac_ipaddr_entry_info info = {};
        memcpy(info.mac_addr, mac, sizeof(info.mac_addr));
        info.entry_idx = *index;
        return Issued(dev, "add_local_mac_ipaddr_entry",
                      ulviw_sc_add_local_mac_ipaddr_entry(dev->cqp, &info, 0, true),
                      ULVIW_CQP_OP_MANAGE_LOC_MAC_IP_TABLE);
    }
    case ULVO_PE_IP_DELETE:
        if (*index >= ULVO_PE_IP_TABLE_SIZE)
            return ULVO_PE_INVALID_PARAMETER;
        return Issued(dev, "delete_local_ipaddr_entry",
                      ulviw_sc_del_local_mac_ipaddr_entry(dev->cqp, 0, *index, 0, true),
                      ULVIW_CQP_OP_MANAGE_LOC_MAC_IP_TABLE);
    default:
        return ULVO_PE_INVALID_PARAMETER;
    }
}

STATUS_CODE _ZelUlvoManageAcceleratedPortBitVectorTable(ADAPTER_HANDLE handle, u16 port, u8 add)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    STATUS_CODE status;
    ulviw_sc_dev *dev = Engine(handle, &status);
    if (!dev)
        return status;
    ulviw_apbvt_info info = {port, add != 0};
    return Issued(dev, "manage_apbvt_entry", ulviw_sc_manage_apbvt_entry(dev->cqp, &info, 0, true),
                  ULVIW_CQP_OP_MANAGE_APBVT);
}

STATUS_CODE _ZelUlvoCreateProtectionDomain(ADAPTER_HANDLE handle, u16 pd_id, ulviw_sc_pd *pd)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    STATUS_CODE status;
    ulviw_sc_dev *dev = Engine(handle, &status);
    if (!dev)
        return status;
    if (!pd)
        return ULVO_PE_INVALID_PARAMETER;
    ulviw_sc_pd_init(dev, pd, pd_id);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoManageQuadHashTable(ADAPTER_HANDLE, u32, u32, u32, u16, u16, u8)
{
    ZelMaskedDebugPrint(kEntry, "Entering %s\n", __func__);
    return ZEL_SUCCESS;
}

void _ZelUlvoSetDefaultIwarpTcpOffloadInfo(ulviw_tcp_offload_info *info)
{
    if (!info)
        return;
    memset(info, 0, sizeof(*info));
    info->ipv4 = true;
    info->no_nagle = true;
    info->drop_ooo_seg = true;
    info->ttl = 255;
    info->snd_mss = 1482;
    info->snd_wnd = 1482;
    info->rcv_wnd = 1482;
    info->rtt_var = 50;
    info->cwnd = 1482;
    info->max_snd_window = 1482;
    info->rexmit_thresh = 50;
}

void _ZelUlvoSetDefaultIwarpOffloadInfo(ulviw_iwarp_offload_info *info)
{
    if (!info)
        return;
    memset(info, 0, sizeof(*info));
    info->ord_size = 4;
    info->wr_rdresp_en = true;
    info->rd_enable = true;
    info->snd_mark_en = true;
    info->rcv_mark_en = true;
    info->bind_en = true;
    info->fast_reg_en = true;
    info->priv_mode_en = true;
    info->iwarp_mode = true;
    info->rcv_no_mpa_crc = true;
}
