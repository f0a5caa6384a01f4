// The table commands and the rest of the control commands: ARP cache, local
// MAC-IP table, accelerated-port bit vector, quad-hash table, push pages, the
// HMC function table and resource profile, the pages-allocated command and
// the NOP.
#include "ulviw_commands.h"
#include "ulviw_ctrl.h"

namespace {

constexpr u16 kMaxArpIndex = 4095;
// A push-page index travels in ten bits of the header.
constexpr u32 kMaxPushIndex = 1023;
constexpr u8 kMaxVfIndex = 126;
constexpr u32 kPagesAllocatedPolls = 1000;
constexpr u32 kResourceProfilePolls = 1000000;

u64 UlviwMiscCmdsFlag(bool value, unsigned bit)
{
    return value ? 1ull << bit : 0;
}

// Commands that wait themselves: by register polling or on the CCQ.
ulviw_status BuildAndWait(ulviw_sc_cqp *cqp, u64 scratch, const u64 *words, u8 opcode, const char *label,
                          bool post_sq, bool poll_registers, u32 polls)
{
    ulviw_status status = ulviw_cqp_build(cqp, scratch, words, 0, opcode, label, false);
    if (status)
        return status;
    u32 tail = 0;
    status = ulviw_cqp_read_tail(cqp, &tail);
    if (status || !post_sq)
        return status;
    return ulviw_cqp_post_and_wait(cqp, poll_registers, tail, polls, opcode);
}

} // namespace

ulviw_status ulviw_sc_add_arp_cache_entry(ulviw_sc_cqp *cqp, ulviw_add_arp_cache_entry_info *info, u64 scratch,
                                          bool post_sq)
{
    if (!cqp || !info)
        return ULVIW_ERR_BAD_PTR;
    if (info->arp_index > kMaxArpIndex)
        return ULVIW_ERR_INVALID_ARP_INDEX;
    u64 words[8] = {};
    words[1] = info->reach_max;
    words[2] = ulviw_mac_word(info->mac_addr);
    const u64 header = info->arp_index | 1ull << 42 | UlviwMiscCmdsFlag(info->permanent, 43);
    return ulviw_cqp_build(cqp, scratch, words, header, ULVIW_CQP_OP_MANAGE_ARP, "ARP_CACHE_ENTRY WQE", post_sq);
}

ulviw_status ulviw_sc_del_arp_cache_entry(ulviw_sc_cqp *cqp, u64 scratch, u16 arp_index, bool post_sq)
{
    if (!cqp)
        return ULVIW_ERR_BAD_PTR;
    if (arp_index > kMaxArpIndex)
        return ULVIW_ERR_INVALID_ARP_INDEX;
    const u64 words[8] = {};
    return ulviw_cqp_build(cqp, scratch, words, arp_index, ULVIW_CQP_OP_MANAGE_ARP, "ARP_CACHE_DEL_ENTRY WQE",
                           post_sq);
}

ulviw_status ulviw_sc_query_arp_cache_entry(ulviw_sc_cqp *cqp, u64 scratch, u16 arp_index, bool post_sq)
{
    if (!cqp)
        return ULVIW_ERR_BAD_PTR;
    if (arp_index > kMaxArpIndex)
        return ULVIW_ERR_INVALID_ARP_INDEX;
    const u64 words[8] = {};
    return ulviw_cqp_build(cqp, scratch, words, arp_index | 1ull << 44, ULVIW_CQP_OP_MANAGE_ARP,
                           "QUERY_ARP_CACHE_ENTRY WQE", post_sq);
}

ulviw_status ulviw_sc_add_local_mac_ipaddr_entry(ulviw_sc_cqp *cqp, ulviw_local_mac_ipaddr_entry_info *info,
                                                 u64 scratch, bool post_sq)
{
    if (!cqp || !info)
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[4] = ulviw_mac_word(info->mac_addr);
    return ulviw_cqp_build(cqp, scratch, words, info->entry_idx & 0x3F, ULVIW_CQP_OP_MANAGE_LOC_MAC_IP_TABLE,
                           "ADD_LOCAL_MAC_IPADDR WQE", post_sq);
}

ulviw_status ulviw_sc_del_local_mac_ipaddr_entry(ulviw_sc_cqp *cqp, u64 scratch, u8 entry_idx, u8 del_flag,
                                                 bool post_sq)
{
    if (!cqp)
        return ULVIW_ERR_BAD_PTR;
    const u64 words[8] = {};
    const u64 header = (u64)(entry_idx & 0x3F) | UlviwMiscCmdsFlag(del_flag, 61) | 1ull << 62;
    return ulviw_cqp_build(cqp, scratch, words, header, ULVIW_CQP_OP_MANAGE_LOC_MAC_IP_TABLE,
                           "DEL_LOCAL_MAC_IPADDR WQE", post_sq);
}

ulviw_status ulviw_sc_alloc_local_mac_ipaddr_entry(ulviw_sc_cqp *cqp, u64 scratch, bool post_sq)
{
    if (!cqp)
        return ULVIW_ERR_BAD_PTR;
    const u64 words[8] = {};
    return ulviw_cqp_build(cqp, scratch, words, 0, ULVIW_CQP_OP_ALLOCATE_LOC_MAC_IP_TABLE_ENTRY,
                           "ALLOCATE_LOCAL_MAC_IPADDR WQE", post_sq);
}

ulviw_status ulviw_sc_manage_apbvt_entry(ulviw_sc_cqp *cqp, ulviw_apbvt_info *info, u64 scratch, bool post_sq)
{
    if (!cqp || !info)
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[2] = info->port;
    return ulviw_cqp_build(cqp, scratch, words, UlviwMiscCmdsFlag(info->add, 62), ULVIW_CQP_OP_MANAGE_APBVT, "MANAGE_APBVT WQE",
                           post_sq);
}

ulviw_status ulviw_sc_manage_qhash_table_entry(ulviw_sc_cqp *cqp, ulviw_qhash_table_info *info, u64 scratch,
                                               bool post_sq)
{
    if (!cqp || !info || !cqp->dev)
        return ULVIW_ERR_BAD_PTR;
    const bool with_source = info->entry_type == 1;
    u64 words[8] = {};
    words[0] = ulviw_mac_word(info->mac_addr);
    words[1] = (u64)info->dest_port | (u64)(info->qp_num & 0x3FFFF) << 32 |
               (with_source ? (u64)(info->src_port & 0xFFFF) << 16 : 0);
    words[2] = (u64)(cqp->dev->qs_handle & 0x3FF) | (info->vlan_valid ? (u64)(info->vlan_id & 0xFFF) << 32 : 0);
    if (info->ipv4_valid) {
        words[6] = info->dest_ip[0];
        if (with_source)
            words[4] = info->src_ip[0];
    } else {
        words[7] = (u64)info->dest_ip[0] << 32 | info->dest_ip[1];
        words[6] = (u64)info->dest_ip[2] << 32 | info->dest_ip[3];
        if (with_source) {
            words[5] = (u64)info->src_ip[0] << 32 | info->src_ip[1];
            words[4] = (u64)info->src_ip[2] << 32 | info->src_ip[3];
        }
    }
    const u64 header = (u64)(info->entry_type & 7) << 42 | UlviwMiscCmdsFlag(info->vlan_valid, 59) | UlviwMiscCmdsFlag(info->ipv4_valid, 60) |
                       (u64)(info->manage & 3) << 61;
    return ulviw_cqp_build(cqp, scratch, words, header, ULVIW_CQP_OP_MANAGE_QUAD_HASH_TABLE_ENTRY,
                           "MANAGE_QHASH WQE", post_sq);
}

ulviw_status ulviw_sc_manage_push_page(ulviw_sc_cqp *cqp, ulviw_cqp_manage_push_page_info *info, u64 scratch,
                                       bool post_sq)
{
    if (!cqp || !info)
        return ULVIW_ERR_BAD_PTR;
    if (info->push_idx > kMaxPushIndex)
        return ULVIW_ERR_INVALID_PUSH_PAGE_INDEX;
    u64 words[8] = {};
    words[2] = info->qs_handle;
    return ulviw_cqp_build(cqp, scratch, words, info->push_idx | UlviwMiscCmdsFlag(info->free_page, 62),
                           ULVIW_CQP_OP_MANAGE_PUSH_PAGES, "MANAGE_PUSH_PAGES WQE", post_sq);
}

ulviw_status ulviw_sc_manage_hmc_pm_func_table(ulviw_sc_cqp *cqp, u64 scratch, u8 vf_index, bool free_pm_fcn,
                                               bool post_sq)
{
    if (!cqp)
        return ULVIW_ERR_BAD_PTR;
    if (vf_index > kMaxVfIndex)
        return ULVIW_ERR_INVALID_VF_ID;
    const u64 words[8] = {};
    return ulviw_cqp_build(cqp, scratch, words, (u64)(vf_index & 0x7F) | UlviwMiscCmdsFlag(free_pm_fcn, 62),
                           ULVIW_CQP_OP_MANAGE_HMC_PM_FUNC_TABLE, "MANAGE_HMC_PM_FUNC_TABLE WQE", post_sq);
}

ulviw_status ulviw_sc_manage_hmc_pm_func_table_done(ulviw_sc_cqp *cqp)
{
    return ulviw_sc_poll_for_cqp_op_done(cqp, ULVIW_CQP_OP_MANAGE_HMC_PM_FUNC_TABLE, nullptr);
}

ulviw_status ulviw_sc_cqp_nop(ulviw_sc_cqp *cqp, u64 scratch, bool post_sq)
{
    if (!cqp)
        return ULVIW_ERR_BAD_PTR;
    const u64 words[8] = {};
    return ulviw_cqp_build(cqp, scratch, words, 0, ULVIW_CQP_OP_NOP, "NOP WQE", post_sq);
}

ulviw_status ulviw_sc_STATIC_hmc_pages_allocated(ulviw_sc_cqp *cqp, u64 scratch, u8 hmc_fn_id, bool post_sq,
                                                 bool poll_registers)
{
    if (!cqp || !cqp->dev)
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[2] = hmc_fn_id & 0x3F;
    return BuildAndWait(cqp, scratch, words, ULVIW_CQP_OP_SHMC_PAGES_ALLOCATED, "SHMC_PAGES_ALLOCATED WQE", post_sq,
                        poll_registers, kPagesAllocatedPolls);
}

ulviw_status ulviw_sc_set_hmc_resource_profile(ulviw_sc_cqp *cqp, u64 scratch, u8 profile_type, u8 vf_num,
                                               bool post_sq, bool poll_registers)
{
    if (!cqp || !cqp->dev)
        return ULVIW_ERR_BAD_PTR;
    u64 words[8] = {};
    words[2] = (u64)(profile_type & 7) | (u64)(vf_num & 0x3F) << 32;
    return BuildAndWait(cqp, scratch, words, ULVIW_CQP_OP_SET_HMC_RESOURCE_PROFILE, "MANAGE_HMC_PM_FUNC_TABLE WQE",
                        post_sq, poll_registers, kResourceProfilePolls);
}
