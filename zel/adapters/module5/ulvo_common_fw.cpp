// Firmware, resource and capability commands: version, driver version, PF
// context, resource ownership, the capability lists and their parsing.
#include <string.h>

#include "ulvo_adminq.h"
#include "ulvo_common.h"
#include "ulvo_nvm.h"
#include "ulvo_osdep.h"

namespace {

constexpr u32 kCapabilityElementSize = 32;
constexpr u16 kLastCapabilityId = 242;

void UlvoCommonFwEnterTrace(hw_40g *hw, const char *function)
{
    ulvo_debug(hw, ULVO_DEBUG_ENTER_MASK, "Entering %s\n", function);
}

} // namespace

s32 ulvo_aq_get_firmware_version(hw_40g *hw, u16 *fw_major, u16 *fw_minor, u32 *fw_build, u16 *api_major,
                                 u16 *api_minor, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_get_version);
    const s32 status = ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
    if (status)
        return status;
    if (fw_build)
        *fw_build = ulvo_desc_get32(&desc, 20);
    if (fw_major)
        *fw_major = ulvo_desc_get16(&desc, 24);
    if (fw_minor)
        *fw_minor = ulvo_desc_get16(&desc, 26);
    if (api_major)
        *api_major = ulvo_desc_get16(&desc, 28);
    if (api_minor) {
        const u16 fw_maj = ulvo_desc_get16(&desc, 24), fw_min = ulvo_desc_get16(&desc, 26);
        const u16 api_maj = ulvo_desc_get16(&desc, 28), api_min = ulvo_desc_get16(&desc, 30);
        *api_minor = api_min;
        // Firmware 4.2 and later report API 1.1 while speaking 1.2.
        if (fw_major && fw_minor && api_major && api_maj == 1 && api_min == 1 &&
            ((fw_maj == 4 && fw_min > 1) || fw_maj > 4))
            *api_minor = 2;
    }
    return status;
}

s32 ulvo_aq_send_driver_version(hw_40g *hw, const ulvo_driver_version *version, ulvo_asq_cmd_details *details)
{
    if (!version)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_driver_version);
    desc.flags |= ULVO_AQ_FLAG_BUF | ULVO_AQ_FLAG_RD;
    ulvo_desc_put8(&desc, 16, version->major_version);
    ulvo_desc_put8(&desc, 17, version->minor_version);
    ulvo_desc_put8(&desc, 18, version->build_version);
    ulvo_desc_put8(&desc, 19, version->subbuild_version);
    u16 length = 0;
    while (length < sizeof(version->driver_string) && version->driver_string[length] != 0 &&
           version->driver_string[length] <= 127)
        length++;
    u8 text[sizeof(version->driver_string)];
    memcpy(text, version->driver_string, length);
    return ulvo_asq_send_command(hw, &desc, text, length, details);
}

s32 ulvo_aq_set_pf_context(hw_40g *hw, u8 pf_id, ulvo_asq_cmd_details *details)
{
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_set_pf_context);
    ulvo_desc_put8(&desc, 16, pf_id);
    return ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
}

s32 ulvo_aq_request_resource(hw_40g *hw, u16 resource, u16 access, u32 sdp_number, u64 *timeout,
                             ulvo_asq_cmd_details *details)
{
    UlvoCommonFwEnterTrace(hw, __func__);
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_request_resource);
    ulvo_desc_put16(&desc, 16, resource);
    ulvo_desc_put16(&desc, 18, access);
    ulvo_desc_put32(&desc, 24, sdp_number);
    s32 status = ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
    if (status && hw->asq_last_status == ULVO_AQ_RC_EACCES)
        return ULVO_ERR_RESOURCE_DENIED;
    if ((!status || hw->asq_last_status == ULVO_AQ_RC_EBUSY) && timeout)
        *timeout = ulvo_desc_get32(&desc, 20);
    return status;
}

s32 ulvo_aq_release_resource(hw_40g *hw, u16 resource, u32 sdp_number, ulvo_asq_cmd_details *details)
{
    UlvoCommonFwEnterTrace(hw, __func__);
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, ulvo_aqc_opc_release_resource);
    ulvo_desc_put16(&desc, 16, resource);
    ulvo_desc_put32(&desc, 24, sdp_number);
    return ulvo_asq_send_command(hw, &desc, nullptr, 0, details);
}

s32 ulvo_aq_discover_capabilities(hw_40g *hw, void *buffer, u16 buffer_size, u16 *data_size, u16 list_type,
                                  ulvo_asq_cmd_details *details)
{
    if (list_type != ulvo_aqc_opc_list_func_capabilities && list_type != ulvo_aqc_opc_list_dev_capabilities)
        return ULVO_ERR_PARAM;
    if (!buffer || !buffer_size || !data_size)
        return ULVO_ERR_PARAM;
    ulvo_aq_desc desc;
    ulvo_fill_default_direct_cmd_desc(&desc, list_type);
    desc.flags |= ULVO_AQ_FLAG_BUF;
    if (buffer_size > ULVO_AQ_LARGE_BUF)
        desc.flags |= ULVO_AQ_FLAG_LB;
    desc.datalen = buffer_size;
    const s32 status = ulvo_asq_send_command(hw, &desc, buffer, buffer_size, details);
    *data_size = desc.datalen;
    if (status)
        return status;
    u32 count = ulvo_desc_get32(&desc, 20);
    if (count > buffer_size / kCapabilityElementSize)
        count = buffer_size / kCapabilityElementSize;
    ulvo_parse_discover_capabilities(hw, buffer, count, list_type);
    return status;
}

void ulvo_parse_discover_capabilities(hw_40g *hw, const void *elements, u32 count, u16 list_type)
{
    ulvo_hw_capabilities *p;
    if (list_type == ulvo_aqc_opc_list_dev_capabilities)
        p = &hw->dev_caps;
    else if (list_type == ulvo_aqc_opc_list_func_capabilities)
        p = &hw->func_caps;
    else
        return;
    const auto *cap = static_cast<const ulvo_aqc_list_capabilities_element_resp *>(elements);
    for (u32 i = 0; i < count; i++, cap++) {
        const u16 id = cap->id;
        if (id > kLastCapabilityId)
            continue;
        const u32 number = cap->number, logical_id = cap->logical_id, phys_id = cap->phys_id;
        const u8 major_rev = cap->major_rev;
        switch (id) {
        case 1:
            p->switch_mode = number;
            ulvo_debug(hw, 0, "HW Capability: Switch mode = %d\n", p->switch_mode);
            break;
        case 2:
            p->management_mode = number;
            if (major_rev >= 2) {
                p->mng_protocols_over_mctp = logical_id;
                ulvo_debug(hw, 0, "HW Capability: Protocols over MCTP = %d\n", p->mng_protocols_over_mctp);
            } else {
                p->mng_protocols_over_mctp = 0;
            }
            ulvo_debug(hw, 0, "HW Capability: Management Mode = %d\n", p->management_mode);
            break;
        case 3:
            p->npar_enable = number;
            ulvo_debug(hw, 0, "HW Capability: NPAR enable = %d\n", p->npar_enable);
            break;
        case 4:
            p->os2bmc = number;
            ulvo_debug(hw, 0, "HW Capability: OS2BMC = %d\n", p->os2bmc);
            break;
        case 5:
            p->valid_functions = number;
            ulvo_debug(hw, 0, "HW Capability: Valid Functions = %d\n", p->valid_functions);
            break;
        case 8:
            hw->num_wol_proxy_filters = (u16)number;
            hw->wol_proxy_vsi_seid = (u16)logical_id;
            p->apm_wol_support = phys_id & 0x1;
            p->acpi_prog_method = (phys_id >> 1) & 0x1;
            p->proxy_support = (phys_id >> 2) & 0x1;
            ulvo_debug(hw, 0, "HW Capability: WOL proxy filters = %d\n", hw->num_wol_proxy_filters);
            break;
        case 18:
            if (number == 1)
                p->sr_iov = true;
            ulvo_debug(hw, 0, "HW Capability: SR-IOV = %d\n", p->sr_iov);
            break;
        case 19:
            p->num_vfs = number;
            p->vf_base_id = logical_id;
            ulvo_debug(hw, 0, "HW Capability: VF count = %d\n", p->num_vfs);
            ulvo_debug(hw, 0, "HW Capability: VF base_id = %d\n", p->vf_base_id);
            break;
        case 20:
            if (number == 1)
                p->vmdq = true;
            ulvo_debug(hw, 0, "HW Capability: VMDQ = %d\n", p->vmdq);
            break;
        case 21:
            if (number == 1)
                p->evb_802_1_qbg = true;
            ulvo_debug(hw, 0, "HW Capability: 802.1Qbg = %d\n", number);
            break;
        case 22:
            if (number == 1)
                p->evb_802_1_qbh = true;
            ulvo_debug(hw, 0, "HW Capability: 802.1Qbh = %d\n", number);
            break;
        case 23:
            p->num_vsis = number;
            ulvo_debug(hw, 0, "HW Capability: VSI count = %d\n", p->num_vsis);
            break;
        case 24:
            if (number == 1) {
                p->dcb = true;
                p->enabled_tcmap = logical_id;
                p->maxtc = phys_id;
            }
            ulvo_debug(hw, 0, "HW Capability: DCB = %d\n", p->dcb);
            ulvo_debug(hw, 0, "HW Capability: TC Mapping = %d\n", logical_id);
            ulvo_debug(hw, 0, "HW Capability: TC Max = %d\n", p->maxtc);
            break;
        case 33:
            if (number == 1)
                p->fcoe = true;
            ulvo_debug(hw, 0, "HW Capability: FCOE = %d\n", p->fcoe);
            break;
        case 34:
            if (number == 1)
                p->iscsi = true;
            ulvo_debug(hw, 0, "HW Capability: iSCSI = %d\n", p->iscsi);
            break;
        case 64:
            p->rss = true;
            p->rss_table_size = number;
            p->rss_table_entry_width = logical_id;
            ulvo_debug(hw, 0, "HW Capability: RSS = %d\n", p->rss);
            ulvo_debug(hw, 0, "HW Capability: RSS table size = %d\n", p->rss_table_size);
            ulvo_debug(hw, 0, "HW Capability: RSS table width = %d\n", p->rss_table_entry_width);
            break;
        case 65:
            p->num_rx_qp = number;
            p->base_queue = phys_id;
            ulvo_debug(hw, 0, "HW Capability: Rx QP = %d\n", number);
            ulvo_debug(hw, 0, "HW Capability: base_queue = %d\n", phys_id);
            break;
        case 66:
            p->num_tx_qp = number;
            p->base_queue = phys_id;
            ulvo_debug(hw, 0, "HW Capability: Tx QP = %d\n", number);
            ulvo_debug(hw, 0, "HW Capability: base_queue = %d\n", phys_id);
            break;
        case 67:
            p->num_msix_vectors = number;
            ulvo_debug(hw, 0, "HW Capability: MSIX vector count = %d\n", p->num_msix_vectors);
            break;
        case 68:
            p->num_msix_vectors_vf = number;
            ulvo_debug(hw, 0, "HW Capability: MSIX VF vector count = %d\n", p->num_msix_vectors_vf);
            break;
        case 69:
            p->fd = true;
            p->fd_filters_guaranteed = number;
            p->fd_filters_best_effort = logical_id;
            ulvo_debug(hw, 0, "HW Capability: Flow Director = 1\n");
            ulvo_debug(hw, 0, "HW Capability: Guaranteed FD filters = %d\n", p->fd_filters_guaranteed);
            break;
        case 70:
            if (number == 1)
                p->ieee_1588 = true;
            ulvo_debug(hw, 0, "HW Capability: IEEE 1588 = %d\n", p->ieee_1588);
            break;
        case 81:
            if (number == 1)
                p->iwarp = true;
            ulvo_debug(hw, 0, "HW Capability: iWARP = %d\n", p->iwarp);
            break;
        case 97:
            if (phys_id < 30) {
                p->led[phys_id] = true;
                ulvo_debug(hw, 0, "HW Capability: LED - PIN %d\n", phys_id);
            }
            break;
        case 98:
            if (phys_id < 30) {
                p->sdp[phys_id] = true;
                ulvo_debug(hw, 0, "HW Capability: SDP - PIN %d\n", phys_id);
            }
            break;
        case 99:
            if (number == 1) {
                p->mdio_port_num = phys_id;
                p->mdio_port_mode = logical_id;
            }
            ulvo_debug(hw, 0, "HW Capability: MDIO port number = %d\n", p->mdio_port_num);
            ulvo_debug(hw, 0, "HW Capability: MDIO port mode = %d\n", p->mdio_port_mode);
            break;
        case 100:
            p->wr_csr_prot = (u64)logical_id << 32 | number;
            ulvo_debug(hw, 0, "HW Capability: wr_csr_prot = 0x%llX\n\n", (unsigned long long)(number & 0xFFFF));
            break;
        case 103:
            p->dis_unused_ports = number;
            ulvo_debug(hw, 0, "HW Capability: dis_unused_ports = %d\n\n", p->dis_unused_ports);
            break;
        case 128:
            if (number & 0x1)
                p->sec_rev_check = true;
            break;
        case 241:
            if (major_rev == 1) {
                if (number == 1) {
                    p->flex10_enable = true;
                    p->flex10_capable = true;
                }
            } else {
                if (number & 0x1)
                    p->flex10_enable = true;
                if (number & 0x2)
                    p->flex10_capable = true;
            }
            p->flex10_mode = logical_id;
            p->flex10_status = phys_id;
            ulvo_debug(hw, 0, "HW Capability: Flex10 mode = %d\n", p->flex10_mode);
            ulvo_debug(hw, 0, "HW Capability: Flex10 status = %d\n", p->flex10_status);
            break;
        case 242:
            if (number == 1)
                p->cem = true;
            ulvo_debug(hw, 0, "HW Capability: CEM = %d\n", p->cem);
            // From revision 2 the logical ID carries the lockdown bits.
            if (major_rev >= 2) {
                p->fw_lockdown_support = logical_id & 0x1;
                p->fw_lockdown_status = (logical_id >> 1) & 0x1;
                ulvo_debug(hw, 0, "HW Capability: FW Lockdown support = %d\n", p->fw_lockdown_support);
                ulvo_debug(hw, 0, "HW Capability: FW Lockdown status = %d\n", p->fw_lockdown_status);
            }
            break;
        default:
            break;
        }
    }

    if (p->fcoe)
        ulvo_debug(hw, 0, "device is FCoE capable\n");
    p->fcoe = false;

    hw->num_ports = 0;
    for (u32 port = 0; port < 4; port++) {
        u64 value = 0;
        const s32 status = ulvo_aq_debug_read_register(hw, ULVO_PRTGEN_CNF + 4 * port, &value, nullptr);
        if (status || !(value & 0x1))
            hw->num_ports++;
    }
    if (hw->mac_type == ULVO_MAC_SECOND && ulvo_acquire_nvm(hw, ULVO_RESOURCE_READ) == ULVO_SUCCESS) {
        u16 value = 0;
        const s32 status = ulvo_aq_read_nvm(hw, 0x48, 86, 2, &value, true, nullptr);
        if (status == ULVO_SUCCESS && (value & 0x8000))
            hw->num_ports = 4;
        ulvo_release_nvm(hw);
    }
    if (hw->num_ports) {
        hw->partition_id = (u16)(hw->pf_id / hw->num_ports + 1);
        u32 bits = 0;
        for (u32 v = p->valid_functions; v; v &= v - 1)
            bits++;
        hw->num_partitions = (u16)(bits / hw->num_ports);
    }
}
