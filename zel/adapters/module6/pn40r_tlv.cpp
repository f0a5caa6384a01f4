/* The switch host interface's type-length-value messages: builders and
 * readers of attributes, validation and parsing against descriptor tables,
 * dispatch by message ID, the catalogue's descriptor tables and the built-in
 * test message. A message or attribute is read only within its declared
 * length. */
#include <string.h>

#include "pn40r_hw.h"

#include "zel_debug.h"

namespace {

constexpr u32 kMessageFlag = 0x10000;
constexpr u32 kIdMask = 0xFFFF;
constexpr u32 kLengthShift = 20;

/* Byte k of a value that starts at `value`. */
u8 ValueByte(const u32 *value, u32 k) { return (u8)(value[k / 4] >> (8 * (k % 4))); }

/* The header word after the container's last attribute. */
u32 *NextAttribute(u32 *container) { return container + (pn40r_tlv_len(*container) + 3) / 4 + 1; }

/* Grows the container by an attribute of value length n. */
void Grow(u32 *container, u32 n) { *container += ((n << kLengthShift) + 0x700000u) & ~0x300000u; }

} // namespace

const char pn40r_test_str[] = "pn40r";
const u8 pn40r_test_mac[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
static const u32 pn40r_test_le[2] = {0x12345678, 0x9ABCDEF0};

const tlv_attr_desc pn40r_tlv_msg_test_attr[] = {
    {1, PN40R_TLV_NULL_STRING, 80}, {2, PN40R_TLV_MAC_VLAN, 6}, {3, PN40R_TLV_UNSIGNED, 1},
    {4, PN40R_TLV_UNSIGNED, 2},     {5, PN40R_TLV_UNSIGNED, 4}, {6, PN40R_TLV_UNSIGNED, 8},
    {7, PN40R_TLV_SIGNED, 1},       {8, PN40R_TLV_SIGNED, 2},   {9, PN40R_TLV_SIGNED, 4},
    {10, PN40R_TLV_SIGNED, 8},      {11, PN40R_TLV_LE_STRUCT, 8}, {12, PN40R_TLV_NESTED, 0},
    {13, PN40R_TLV_SIGNED, 4},      {PN40R_TLV_TABLE_END, 0, 0},
};
const tlv_attr_desc pn40r_mac_vlan_msg_attr[] = {
    {PN40R_MAC_VLAN_MSG_VLAN, PN40R_TLV_UNSIGNED, 4}, {PN40R_MAC_VLAN_MSG_SWITCH, PN40R_TLV_BOOL, 0},
    {PN40R_MAC_VLAN_MSG_MAC, PN40R_TLV_MAC_VLAN, 6},  {PN40R_MAC_VLAN_MSG_DEFAULT_MAC, PN40R_TLV_MAC_VLAN, 6},
    {PN40R_MAC_VLAN_MSG_MULTICAST, PN40R_TLV_MAC_VLAN, 6}, {PN40R_TLV_TABLE_END, 0, 0},
};
const tlv_attr_desc pn40r_lport_state_msg_attr[] = {
    {PN40R_LPORT_STATE_MSG_DISABLE, PN40R_TLV_BOOL, 0},
    {PN40R_LPORT_STATE_MSG_XCAST_MODE, PN40R_TLV_UNSIGNED, 1},
    {PN40R_LPORT_STATE_MSG_READY, PN40R_TLV_BOOL, 0},
    {PN40R_TLV_TABLE_END, 0, 0},
};
const tlv_attr_desc pn40r_err_msg_attr[] = {
    {PN40R_PF_ATTR_ID_ERR, PN40R_TLV_LE_STRUCT, sizeof(switch_error_record)},
    {PN40R_TLV_TABLE_END, 0, 0},
};
const tlv_attr_desc pn40r_lport_map_msg_attr[] = {
    {PN40R_PF_ATTR_ID_ERR, PN40R_TLV_LE_STRUCT, sizeof(switch_error_record)},
    {PN40R_PF_ATTR_ID_LPORT_MAP, PN40R_TLV_UNSIGNED, 4},
    {PN40R_TLV_TABLE_END, 0, 0},
};
const tlv_attr_desc pn40r_update_pvid_msg_attr[] = {
    {PN40R_PF_ATTR_ID_UPDATE_PVID, PN40R_TLV_UNSIGNED, 4},
    {PN40R_TLV_TABLE_END, 0, 0},
};

s32 pn40r_tlv_msg_init(u32 *msg, u16 msg_id)
{
    if (!msg)
        return PN40R_ERR_PARAM;
    *msg = (u32)msg_id | kMessageFlag;
    return PN40R_SUCCESS;
}

s32 pn40r_tlv_attr_put_value(u32 *msg, u16 attr_id, u64 value, u32 len)
{
    if (!msg || (len != 1 && len != 2 && len != 4 && len != 8))
        return PN40R_ERR_PARAM;
    u32 *attr = NextAttribute(msg);
    if (len < 4)
        attr[1] = (u32)value & ((1u << (8 * len)) - 1);
    else
        attr[1] = (u32)value;
    if (len == 8)
        attr[2] = (u32)(value >> 32);
    attr[0] = (u32)attr_id | (len << kLengthShift);
    Grow(msg, len);
    return PN40R_SUCCESS;
}

s32 pn40r_tlv_attr_put_bool(u32 *msg, u16 attr_id)
{
    if (!msg)
        return PN40R_ERR_PARAM;
    *NextAttribute(msg) = attr_id;
    Grow(msg, 0);
    return PN40R_SUCCESS;
}

s32 pn40r_tlv_attr_put_le_struct(u32 *msg, u16 attr_id, const void *le_struct, u32 len)
{
    if (!msg || !le_struct || len == 0 || len % 4)
        return PN40R_ERR_PARAM;
    u32 *attr = NextAttribute(msg);
    memcpy(attr + 1, le_struct, len);
    attr[0] = (u32)attr_id | (len << kLengthShift);
    Grow(msg, len);
    return PN40R_SUCCESS;
}

s32 pn40r_tlv_attr_put_mac_vlan(u32 *msg, u16 attr_id, const u8 *mac, u16 vlan)
{
    if (!msg || !mac)
        return PN40R_ERR_PARAM;
    u32 *attr = NextAttribute(msg);
    attr[0] = (u32)attr_id | (6u << kLengthShift);
    attr[1] = (u32)mac[0] | (u32)mac[1] << 8 | (u32)mac[2] << 16 | (u32)mac[3] << 24;
    attr[2] = (u32)mac[4] | (u32)mac[5] << 8 | (u32)vlan << 16;
    Grow(msg, 6);
    return PN40R_SUCCESS;
}

s32 pn40r_tlv_attr_put_null_string(u32 *msg, u16 attr_id, const char *string)
{
    if (!msg || !string)
        return PN40R_ERR_PARAM;
    u32 *attr = NextAttribute(msg);
    const u32 len = (u32)strlen(string) + 1;
    for (u32 k = 0; k < len; k += 4) {
        u32 word = 0;
        for (u32 b = 0; b < 4 && k + b < len; b++)
            word |= (u32)(u8)string[k + b] << (8 * b);
        attr[1 + k / 4] = word;
    }
    attr[0] = (u32)attr_id | (len << kLengthShift);
    Grow(msg, len);
    return PN40R_SUCCESS;
}

u32 *pn40r_tlv_attr_nest_start(u32 *msg, u16 attr_id)
{
    if (!msg)
        return nullptr;
    u32 *attr = NextAttribute(msg);
    *attr = attr_id;
    return attr;
}

s32 pn40r_tlv_attr_nest_stop(u32 *msg)
{
    if (!msg)
        return PN40R_ERR_PARAM;
    const u32 *attr = NextAttribute(msg);
    const u32 len = pn40r_tlv_len(*attr);
    if (len)
        *msg += (len + 4) << kLengthShift;
    return PN40R_SUCCESS;
}

s32 pn40r_tlv_attr_get_value(const u32 *attr, void *value, u32 len)
{
    if (!attr || !value || pn40r_tlv_len(*attr) != len)
        return PN40R_ERR_PARAM;
    switch (len) {
    case 8:
        *static_cast<u64 *>(value) = (u64)attr[1] | (u64)attr[2] << 32;
        break;
    case 4:
        *static_cast<u32 *>(value) = attr[1];
        break;
    case 2:
        *static_cast<u16 *>(value) = (u16)attr[1];
        break;
    default:
        *static_cast<u8 *>(value) = (u8)attr[1];
        break;
    }
    return PN40R_SUCCESS;
}

s32 pn40r_tlv_attr_get_le_struct(const u32 *attr, void *le_struct, u32 len)
{
    if (!attr || !le_struct || pn40r_tlv_len(*attr) != len || len % 4)
        return PN40R_ERR_PARAM;
    memcpy(le_struct, attr + 1, len);
    return PN40R_SUCCESS;
}

s32 pn40r_tlv_attr_get_mac_vlan(const u32 *attr, u8 *mac, u16 *vlan)
{
    if (!attr || !mac || !vlan)
        return PN40R_ERR_PARAM;
    for (u32 k = 0; k < 6; k++)
        mac[k] = ValueByte(attr + 1, k);
    *vlan = (u16)(ValueByte(attr + 1, 6) | ValueByte(attr + 1, 7) << 8);
    return PN40R_SUCCESS;
}

s32 pn40r_tlv_attr_get_null_string(const u32 *attr, char *string)
{
    if (!attr || !string)
        return PN40R_ERR_PARAM;
    const u32 len = pn40r_tlv_len(*attr);
    for (u32 k = 0; k < len; k++)
        string[k] = (char)ValueByte(attr + 1, k);
    return PN40R_SUCCESS;
}

s32 pn40r_tlv_attr_validate(const u32 *attr, const tlv_attr_desc *tlv_attr)
{
    if (*attr & kMessageFlag)
        return PN40R_ERR_PARAM;
    const u32 id = *attr & kIdMask;
    const u32 len = pn40r_tlv_len(*attr);
    while (tlv_attr->id < id)
        tlv_attr++;
    if (tlv_attr->id != id)
        return PN40R_ERR_NOT_IMPLEMENTED;
    bool good = false;
    switch (tlv_attr->type) {
    case PN40R_TLV_NULL_STRING:
        good = len != 0 && len <= tlv_attr->len && ValueByte(attr + 1, len - 1) == 0;
        break;
    case PN40R_TLV_MAC_VLAN:
        good = len == 6;
        break;
    case PN40R_TLV_BOOL:
        good = len == 0;
        break;
    case PN40R_TLV_UNSIGNED:
    case PN40R_TLV_SIGNED:
        good = len == tlv_attr->len;
        break;
    case PN40R_TLV_LE_STRUCT:
        good = len % 4 == 0 && len == tlv_attr->len;
        break;
    case PN40R_TLV_NESTED:
        good = len % 4 == 0;
        break;
    default:
        good = false;
        break;
    }
    return good ? PN40R_SUCCESS : PN40R_ERR_PARAM;
}

s32 pn40r_tlv_attr_parse(u32 *attr, u32 **results, const tlv_attr_desc *tlv_attr)
{
    if (!attr || !results)
        return PN40R_ERR_PARAM;
    for (u32 i = 0; i < PN40R_TLV_MAX_ATTR; i++)
        results[i] = nullptr;
    if (!tlv_attr) {
        results[0] = attr;
        return PN40R_SUCCESS;
    }
    const u32 len = pn40r_tlv_len(*attr);
    u32 offset = 0;
    while (offset < len) {
        u32 *next = attr + 1 + offset / 4;
        const u32 id = *next & kIdMask;
        if (id >= PN40R_TLV_MAX_ATTR)
            return PN40R_ERR_NOT_IMPLEMENTED;
        const u32 step = 4 + ((pn40r_tlv_len(*next) + 3) & ~3u);
        /* An attribute that runs past its container is refused before
         * anything of its value is looked at. */
        if (offset + step > len)
            return PN40R_ERR_PARAM;
        const s32 valid = pn40r_tlv_attr_validate(next, tlv_attr);
        if (valid == PN40R_SUCCESS)
            results[id] = next;
        else if (valid != PN40R_ERR_NOT_IMPLEMENTED)
            return valid;
        offset += step;
    }
    return offset == len ? PN40R_SUCCESS : PN40R_ERR_PARAM;
}

s32 pn40r_tlv_msg_parse(hw_switch_host *hw, u32 *msg, switch_mailbox *mbx, const msg_handler_entry *data)
{
    if (!data || !msg || !(*msg & kMessageFlag))
        return PN40R_ERR_PARAM;
    const u32 id = *msg & kIdMask;
    while (data->id < id)
        data++;
    if (data->id != id) {
        while (data->id != PN40R_TLV_TABLE_END)
            data++;
    }
    u32 *results[PN40R_TLV_MAX_ATTR];
    const s32 parsed = pn40r_tlv_attr_parse(msg, results, data->attr);
    if (parsed < 0)
        return parsed;
    return data->func(hw, results, mbx);
}

s32 pn40r_tlv_msg_error(hw_switch_host * /*hw*/, u32 **results, switch_mailbox * /*mbx*/)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SHARED_CODE, "%s: Unknown message ID %u\n", __func__,
                        results[0] ? (unsigned)(*results[0] & kIdMask) : 0u);
    return PN40R_ERR_NOT_IMPLEMENTED;
}

void pn40r_tlv_msg_test_generate_data(u32 *msg, u32 attr_flags)
{
    if (attr_flags & (1u << 1))
        pn40r_tlv_attr_put_null_string(msg, 1, pn40r_test_str);
    if (attr_flags & (1u << 2))
        pn40r_tlv_attr_put_mac_vlan(msg, 2, pn40r_test_mac, 0xFED);
    if (attr_flags & (1u << 3))
        pn40r_tlv_attr_put_value(msg, 3, 0x87, 1);
    if (attr_flags & (1u << 4))
        pn40r_tlv_attr_put_value(msg, 4, 0x8765, 2);
    if (attr_flags & (1u << 5))
        pn40r_tlv_attr_put_value(msg, 5, 0x87654321, 4);
    if (attr_flags & (1u << 6))
        pn40r_tlv_attr_put_value(msg, 6, 0xFEDCBA9876543210ull, 8);
    if (attr_flags & (1u << 7))
        pn40r_tlv_attr_put_value(msg, 7, (u64)(s64)-18, 1);
    if (attr_flags & (1u << 8))
        pn40r_tlv_attr_put_value(msg, 8, (u64)(s64)-4660, 2);
    if (attr_flags & (1u << 9))
        pn40r_tlv_attr_put_value(msg, 9, (u64)(s64)-19093112, 4);
    if (attr_flags & (1u << 10))
        pn40r_tlv_attr_put_value(msg, 10, 0xEDCBA98765432110ull, 8);
    if (attr_flags & (1u << 11))
        pn40r_tlv_attr_put_le_struct(msg, 11, pn40r_test_le, sizeof(pn40r_test_le));
}

void pn40r_tlv_msg_test_create(u32 *msg, u32 attr_flags)
{
    pn40r_tlv_msg_init(msg, PN40R_VF_MSG_ID_TEST);
    pn40r_tlv_msg_test_generate_data(msg, attr_flags);
    if (attr_flags >> 12) {
        u32 *nest = pn40r_tlv_attr_nest_start(msg, PN40R_TEST_MSG_NESTED);
        pn40r_tlv_msg_test_generate_data(nest, attr_flags >> 12);
        pn40r_tlv_attr_nest_stop(msg);
    }
}

namespace {

/* The present test attributes against their expected values. */
s32 CheckTestAttributes(u32 **results)
{
    s32 err = PN40R_SUCCESS;
    if (results[1]) {
        char string[84] = {};
        err = pn40r_tlv_attr_get_null_string(results[1], string);
        if (err)
            return err;
        if (memcmp(string, pn40r_test_str, sizeof(pn40r_test_str)) != 0)
            return PN40R_ERR_INVALID_VALUE;
    }
    if (results[2]) {
        u8 mac[6];
        u16 vlan = 0;
        err = pn40r_tlv_attr_get_mac_vlan(results[2], mac, &vlan);
        if (err)
            return err;
        if (memcmp(mac, pn40r_test_mac, 6) != 0 || vlan != 0xFED)
            return PN40R_ERR_INVALID_VALUE;
    }
    struct Expected {
        u32 id;
        u32 len;
        u64 value;
    };
    static const Expected expected[] = {
        {3, 1, 0x87},
        {4, 2, 0x8765},
        {5, 4, 0x87654321},
        {6, 8, 0xFEDCBA9876543210ull},
        {7, 1, 0xEE},
        {8, 2, 0xEDCC},
        {9, 4, 0xFEDCA988},
        {10, 8, 0xEDCBA98765432110ull},
    };
    for (const Expected &e : expected) {
        if (!results[e.id])
            continue;
        u64 value = 0;
        err = pn40r_tlv_attr_get_value(results[e.id], &value, e.len);
        if (err)
            return err;
        if (value != e.value)
            return PN40R_ERR_INVALID_VALUE;
    }
    if (results[11]) {
        u32 le[2];
        err = pn40r_tlv_attr_get_le_struct(results[11], le, sizeof(le));
        if (err)
            return err;
        if (memcmp(le, pn40r_test_le, sizeof(le)) != 0)
            return PN40R_ERR_INVALID_VALUE;
    }
    return PN40R_SUCCESS;
}

} // namespace

s32 pn40r_tlv_msg_test(hw_switch_host *hw, u32 **results, switch_mailbox *mbx)
{
    if (results[PN40R_TEST_MSG_RESULT])
        return pn40r_tlv_attr_get_value(results[PN40R_TEST_MSG_RESULT], &mbx->test_result, 4);
    u32 *nested[PN40R_TLV_MAX_ATTR];
    u32 **current = results;
    s32 err = PN40R_SUCCESS;
    for (;;) {
        err = CheckTestAttributes(current);
        if (err || !current[PN40R_TEST_MSG_NESTED])
            break;
        err = pn40r_tlv_attr_parse(current[PN40R_TEST_MSG_NESTED], nested, pn40r_tlv_msg_test_attr);
        if (err)
            break;
        current = nested;
    }
    u32 reply[4];
    pn40r_tlv_msg_init(reply, PN40R_VF_MSG_ID_TEST);
    pn40r_tlv_attr_put_value(reply, PN40R_TEST_MSG_RESULT, (u64)(s64)err, 4);
    return mbx->op_table.enqueue_tx(hw, mbx, reply);
}
