// Capability discovery: the device and function capability lists, decoded
// into the two capability records, with one retry when the firmware needs a
// larger buffer, and the dumps of both records.
#include <stdio.h>
#include <string.h>

#include "ozuk_common.h"
#include "ozuk_ext_phy.h"

namespace {

constexpr u32 kElementSize = 32;
constexpr u32 kFirstRoom = 40;

struct Element {
    u16 id;
    u32 number;
    u32 logical;
    u32 physical;
};

Element ElementAt(const u8 *buffer, u32 index)
{
    const u8 *e = buffer + index * kElementSize;
    auto get32 = [e](unsigned at) {
        return (u32)e[at] | (u32)e[at + 1] << 8 | (u32)e[at + 2] << 16 | (u32)e[at + 3] << 24;
    };
    return {(u16)(e[0] | e[1] << 8), get32(4), get32(8), get32(12)};
}

u32 LastFirmwareError(hw_100g *hw)
{
    if (hw->tools_q_mode && hw->revision_id)
        return hw->tools_q_last_error;
    return hw->cq[OZUK_CQ_ADMIN].sq_last_retval;
}

// The element's value a plain field takes.
enum class Source { Number, Logical, Physical, NumberIsOne };

struct PlainField {
    u16 id;
    Source source;
    const char *name;
    u32 ozuk_common_caps::*wide;  // a u32 field, or
    u8 ozuk_common_caps::*narrow; // a u8 field
};

#define OZUK_WIDE(id, source, field) {id, Source::source, #field, &ozuk_common_caps::field, nullptr}
#define OZUK_NARROW(id, field) {id, Source::NumberIsOne, #field, nullptr, &ozuk_common_caps::field}
const PlainField kPlainFields[] = {
    OZUK_WIDE(1, Number, switching_mode),
    OZUK_WIDE(2, Number, mgmt_mode),
    OZUK_WIDE(2, Logical, mgmt_protocols_mctp),
    OZUK_WIDE(4, Number, os2bmc),
    OZUK_WIDE(5, Number, valid_functions),
    OZUK_WIDE(8, Number, num_wol_proxy_fltr),
    OZUK_WIDE(8, Logical, wol_proxy_vsi_seid),
    OZUK_NARROW(21, evb_802_1_qbg),
    OZUK_NARROW(22, evb_802_1_qbh),
    OZUK_NARROW(24, dcb),
    OZUK_WIDE(24, Logical, active_tc_bitmap),
    OZUK_WIDE(24, Physical, maxtc),
    OZUK_NARROW(34, iscsi),
    OZUK_WIDE(64, Number, rss_table_size),
    OZUK_WIDE(64, Logical, rss_table_entry_width),
    OZUK_WIDE(65, Number, num_rxq),
    OZUK_WIDE(65, Physical, rxq_first_id),
    OZUK_WIDE(66, Number, num_txq),
    OZUK_WIDE(66, Physical, txq_first_id),
    OZUK_WIDE(67, Number, num_msix_vectors),
    OZUK_WIDE(67, Physical, msix_vector_first_id),
    OZUK_WIDE(71, Number, max_mtu),
    OZUK_NARROW(112, inline_ipsec),
    OZUK_NARROW(242, mgmt_cem),
    OZUK_NARROW(OZUK_CAP_EXT_PHY, ext_phy),
};
#undef OZUK_WIDE
#undef OZUK_NARROW

u32 ValueOf(const Element &e, Source source)
{
    switch (source) {
    case Source::Number:
        return e.number;
    case Source::Logical:
        return e.logical;
    case Source::Physical:
        return e.physical;
    case Source::NumberIsOne:
        return e.number == 1;
    }
    return 0;
}

// The fields of an element that are more than a plain copy.
void DecodeSpecial(hw_100g *hw, ozuk_common_caps *caps, const Element &e, const char *prefix, bool device)
{
    switch (e.id) {
    case 100:
        caps->wr_csr_prot = (u64)e.logical << 32 | e.number;
        ozuk_debug(hw, 2, "%s: wr_csr_prot = 0x%llX\n", prefix, (unsigned long long)caps->wr_csr_prot);
        break;
    case 8:
        caps->wol_flag0 = e.physical & 1;
        caps->wol_flag1 = (e.physical >> 1) & 1;
        caps->wol_flag2 = (e.physical >> 2) & 1;
        break;
    case 70:
        caps->ieee_1588 = device ? (e.number >> 24) & 1 : e.number & 1;
        ozuk_debug(hw, 2, "%s: ieee_1588 = %d\n", prefix, caps->ieee_1588);
        break;
    case 73:
    case 75:
    case 77: {
        static const char *const kNames[] = {"nvm ", "orom ", "netlist "};
        u8 *flags[] = {&caps->nvm_pending, &caps->orom_pending, &caps->netlist_pending};
        const u32 which = (e.id - 73) / 2;
        *flags[which] = 1;
        ozuk_debug(hw, 2, "%s: update_pending: %s\n", prefix, kNames[which]);
        break;
    }
    case 97:
        if (e.physical < sizeof(caps->led)) {
            caps->led[e.physical] = 1;
            caps->led_pin_num++;
        }
        break;
    case 98:
        if (e.physical < sizeof(caps->sdp)) {
            caps->sdp[e.physical] = 1;
            caps->sdp_pin_num++;
        }
        break;
    case 128:
        caps->cap128_bit0 |= e.number & 1;
        caps->cap128_bit1 |= (e.number >> 1) & 1;
        caps->cap128_bit3 |= (e.number >> 3) & 1;
        break;
    case 242:
        caps->fw_lockdown_support = e.logical & 1;
        caps->fw_lockdown_status = (e.logical >> 1) & 1;
        break;
    default:
        break;
    }
}

// Fields of the common record filled from one element; false for an ID the
// common part does not know.
bool DecodeCommon(hw_100g *hw, ozuk_common_caps *caps, const Element &e, const char *prefix, bool device)
{
    static const u16 kSpecialIds[] = {100, 70, 73, 75, 77, 97, 98, 128};
    bool known = false;
    for (const PlainField &field : kPlainFields) {
        if (field.id != e.id)
            continue;
        const u32 value = ValueOf(e, field.source);
        if (field.wide)
            caps->*field.wide = value;
        else
            caps->*field.narrow = (u8)value;
        ozuk_debug(hw, 2, field.id == 5 ? "%s: %s (bitmap) = %d\n" : "%s: %s = %d\n", prefix, field.name, value);
        known = true;
    }
    for (u16 id : kSpecialIds)
        known = known || id == e.id;
    if (known)
        DecodeSpecial(hw, caps, e, prefix, device);
    return known;
}

void DecodeDeviceTimeSync(ozuk_ts_caps *ts, const Element &e)
{
    ts->ts_word0 = e.logical;
    ts->ts_word1 = e.physical;
    ts->ts_word2 = e.number & 7;
    ts->ts_word3 = (e.number >> 4) & 7;
    ts->ts_flag0 = (e.number >> 3) & 1;
    ts->ts_flag1 = (e.number >> 7) & 1;
    ts->ts_flag2 = (e.number >> 24) & 1;
    ts->ts_flag3 = (e.number >> 25) & 1;
    ts->ts_flag4 = (e.number >> 26) & 1;
}

void DecodeFunctionTimeSync(ozuk_ts_caps *ts, const Element &e)
{
    ts->ts_word0 = (e.number >> 4) & 1;
    ts->ts_word1 = (e.number >> 16) & 7;
    ts->ts_word2 = (e.number >> 20) & 1;
    ts->ts_word3 = (e.number >> 24) & 1;
    ts->ts_flag0 = e.number & 1;
    ts->ts_flag1 = (e.number >> 1) & 1;
    ts->ts_flag2 = (e.number >> 2) & 1;
}

void Decode(hw_100g *hw, const u8 *buffer, u32 count, bool device)
{
    const char *prefix = device ? "dev cap" : "func cap";
    ozuk_common_caps *caps = device ? &hw->dev_caps.common_cap : &hw->func_caps.common_cap;
    for (u32 i = 0; i < count; i++) {
        const Element e = ElementAt(buffer, i);
        if (DecodeCommon(hw, caps, e, prefix, device)) {
            if (e.id == 5 && device) {
                hw->dev_caps.function_count = ozuk_hweight32(e.number);
                ozuk_debug(hw, 2, "%s: function_count = %d\n", prefix, hw->dev_caps.function_count);
            }
            if (e.id == 70)
                device ? DecodeDeviceTimeSync(&hw->dev_caps.ts, e) : DecodeFunctionTimeSync(&hw->func_caps.ts, e);
            continue;
        }
        switch (e.id) {
        case 23:
            if (device) {
                hw->dev_caps.num_vsi_allocd_to_host = e.number;
                ozuk_debug(hw, 2, "%s: num_vsi_allocd_to_host = %d\n", prefix, e.number);
            } else {
                const u32 functions = ozuk_hweight8(hw->dev_caps.common_cap.valid_functions & 0xFF);
                hw->func_caps.guar_num_vsi = functions ? OZUK_MAX_VSI / functions : 0;
                ozuk_debug(hw, 2, "%s: guar_num_vsi (fw) = %d\n", prefix, e.number);
                ozuk_debug(hw, 2, "%s: guar_num_vsi = %d\n", prefix, hw->func_caps.guar_num_vsi);
            }
            break;
        case 114:
            hw->ena_lports = e.logical;
            hw->num_lports = (u8)e.number;
            ozuk_debug(hw, 2, "%s: ena_lports (bitmap) = 0x%x\n", prefix, hw->ena_lports);
            ozuk_debug(hw, 2, "%s: num_lports = %d\n", prefix, hw->num_lports);
            break;
        case 72:
            break;
        default:
            ozuk_debug(hw, 2, "%s: unknown capability[%d]: 0x%x\n", prefix, i, e.id);
            break;
        }
    }
    ozuk_print_led_caps(hw, caps, prefix, true);
    ozuk_print_sdp_caps(hw, caps, prefix, true);
    if (hw->dev_caps.function_count > 4) {
        caps->maxtc = 4;
        ozuk_debug(hw, 2, "%s: maxtc = %d (based on #ports)\n", prefix, caps->maxtc);
    }
}

void PrintPins(hw_100g *hw, const char *prefix, const char *name, const u8 *pins, u32 size, u32 count, bool debug)
{
    char line[96];
    snprintf(line, sizeof(line), "%s: %s_pin_num = %d\n", prefix, name, count);
    debug ? ozuk_debug(hw, 2, "%s", line) : ozuk_info(hw, "%s", line);
    for (u32 i = 0; i < size; i++) {
        if (!pins[i])
            continue;
        snprintf(line, sizeof(line), "%s: %s[%d] = %d\n", prefix, name, i, pins[i]);
        debug ? ozuk_debug(hw, 2, "%s", line) : ozuk_info(hw, "%s", line);
    }
}

} // namespace

s32 ozuk_aq_discover_caps(hw_100g *hw, void *buf, u16 buf_size, u32 *cap_count, u16 opcode,
                          ozuk_send_details *details)
{
    if (opcode != OZUK_AQC_LIST_DEV_CAPS && opcode != OZUK_AQC_LIST_FUNC_CAPS)
        return OZUK_ERR_PARAM;
    ozuk_aq_desc desc;
    ozuk_fill_dflt_direct_cmd_desc(&desc, opcode);
    const s32 status = ozuk_aq_send_cmd(hw, &desc, buf, buf_size, details);
    if (status != OZUK_SUCCESS) {
        if (LastFirmwareError(hw) == OZUK_AQ_RC_ENOMEM && cap_count)
            *cap_count = desc.param1;
        return status;
    }
    if (!buf)
        return OZUK_SUCCESS;
    // The firmware's count never reaches past the buffer it was given.
    u32 count = desc.param1;
    if (count > buf_size / kElementSize)
        count = buf_size / kElementSize;
    Decode(hw, static_cast<const u8 *>(buf), count, opcode == OZUK_AQC_LIST_DEV_CAPS);
    return OZUK_SUCCESS;
}

s32 ozuk_discover_caps(hw_100g *hw, u16 opcode)
{
    u32 room = kFirstRoom;
    s32 status = OZUK_SUCCESS;
    for (int attempt = 0; attempt < 2; attempt++) {
        const u16 size = (u16)(room * kElementSize);
        void *buffer = size ? ozuk_calloc(hw, size, 1) : nullptr;
        if (!buffer)
            return OZUK_ERR_NO_MEMORY;
        u32 needed = room;
        status = ozuk_aq_discover_caps(hw, buffer, size, &needed, opcode, nullptr);
        ozuk_free(hw, buffer);
        if (status == OZUK_SUCCESS || LastFirmwareError(hw) != OZUK_AQ_RC_ENOMEM)
            return status;
        room = needed;
    }
    return status;
}

s32 ozuk_get_caps(hw_100g *hw)
{
    const s32 status = ozuk_discover_caps(hw, OZUK_AQC_LIST_DEV_CAPS);
    if (status != OZUK_SUCCESS)
        return status;
    return ozuk_discover_caps(hw, OZUK_AQC_LIST_FUNC_CAPS);
}

void ozuk_print_led_caps(hw_100g *hw, const ozuk_common_caps *caps, const char *prefix, bool debug)
{
    PrintPins(hw, prefix, "led", caps->led, sizeof(caps->led), caps->led_pin_num, debug);
}

void ozuk_print_sdp_caps(hw_100g *hw, const ozuk_common_caps *caps, const char *prefix, bool debug)
{
    PrintPins(hw, prefix, "sdp", caps->sdp, sizeof(caps->sdp), caps->sdp_pin_num, debug);
}

void ozuk_dump_common_caps(hw_100g *hw, const ozuk_common_caps *caps, const char *prefix)
{
    struct Field {
        const char *name;
        u32 value;
    };
    const Field fields[] = {
        {"switching_mode", caps->switching_mode},
        {"mgmt_mode", caps->mgmt_mode},
        {"mgmt_protocols_mctp", caps->mgmt_protocols_mctp},
        {"os2bmc", caps->os2bmc},
        {"valid_functions (bitmap)", caps->valid_functions},
        {"evb_802_1_qbg", caps->evb_802_1_qbg},
        {"evb_802_1_qbh", caps->evb_802_1_qbh},
        {"dcb", caps->dcb},
        {"active_tc_bitmap", caps->active_tc_bitmap},
        {"maxtc", caps->maxtc},
        {"iscsi", caps->iscsi},
        {"rss_table_size", caps->rss_table_size},
        {"rss_table_entry_width", caps->rss_table_entry_width},
        {"num_rxq", caps->num_rxq},
        {"rxq_first_id", caps->rxq_first_id},
        {"num_txq", caps->num_txq},
        {"txq_first_id", caps->txq_first_id},
        {"num_msix_vectors", caps->num_msix_vectors},
        {"msix_vector_first_id", caps->msix_vector_first_id},
        {"ieee_1588", caps->ieee_1588},
        {"mgmt_cem", caps->mgmt_cem},
    };
    for (const Field &field : fields)
        ozuk_info(hw, "%s: %s = %d\n", prefix, field.name, field.value);
    ozuk_info(hw, "%s: wr_csr_prot = 0x%llX\n", prefix, (unsigned long long)caps->wr_csr_prot);
    const Field tail[] = {
        {"num_wol_proxy_fltr", caps->num_wol_proxy_fltr},
        {"wol_proxy_vsi_seid", caps->wol_proxy_vsi_seid},
        {"max_mtu", caps->max_mtu},
        {"inline_ipsec", caps->inline_ipsec},
        {"num_lports", hw->num_lports},
    };
    for (const Field &field : tail)
        ozuk_info(hw, "%s: %s = %d\n", prefix, field.name, field.value);
    ozuk_info(hw, "%s: ena_lports (bitmap) = 0x%x\n", prefix, hw->ena_lports);
    ozuk_print_led_caps(hw, caps, prefix, false);
    ozuk_print_sdp_caps(hw, caps, prefix, false);
}

void ozuk_dump_caps(hw_100g *hw)
{
    ozuk_dump_common_caps(hw, &hw->dev_caps.common_cap, "dev cap");
    ozuk_info(hw, "%s: num_vsi_allocd_to_host = %d\n", "dev cap", hw->dev_caps.num_vsi_allocd_to_host);
    ozuk_dump_common_caps(hw, &hw->func_caps.common_cap, "func cap");
    ozuk_info(hw, "%s: guar_num_vsi = %d\n", "func cap", hw->func_caps.guar_num_vsi);
}
