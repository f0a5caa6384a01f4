/* The admin-queue descriptor of the 40-gigabit firmware, its flag bits, the
 * firmware's return codes, the opcodes the shared code sends and the
 * capability element of the capability lists. All fields little-endian. */
#ifndef ULVO_ADMINQ_CMD_H
#define ULVO_ADMINQ_CMD_H

#include "zel_types.h"

struct ulvo_aq_desc {
    u16 flags;
    u16 opcode;
    u16 datalen;
    u16 retval;
    u32 cookie_high;
    u32 cookie_low;
    union {
        struct {
            u32 param0;
            u32 param1;
            u32 addr_high;
            u32 addr_low;
        } generic;
        u8 raw[16];
    } params;
};
static_assert(sizeof(ulvo_aq_desc) == 32, "the admin descriptor is 32 bytes");

/* Flag bits. */
#define ULVO_AQ_FLAG_DD 0x0001u
#define ULVO_AQ_FLAG_CMP 0x0002u
#define ULVO_AQ_FLAG_ERR 0x0004u
#define ULVO_AQ_FLAG_VFE 0x0008u
#define ULVO_AQ_FLAG_LB 0x0200u
#define ULVO_AQ_FLAG_RD 0x0400u
#define ULVO_AQ_FLAG_VFC 0x0800u
#define ULVO_AQ_FLAG_BUF 0x1000u
#define ULVO_AQ_FLAG_SI 0x2000u
#define ULVO_AQ_FLAG_EI 0x4000u
#define ULVO_AQ_FLAG_FE 0x8000u
#define ULVO_AQ_LARGE_BUF 512u
#define ULVO_AQ_MAX_BUFFER 4096u /* the admin queue's buffers */

/* Firmware return codes (low byte of retval). */
enum ulvo_admin_queue_err {
    ULVO_AQ_RC_OK = 0,
    ULVO_AQ_RC_EPERM = 1,
    ULVO_AQ_RC_ENOENT = 2,
    ULVO_AQ_RC_ESRCH = 3, /* bad opcode */
    ULVO_AQ_RC_EINTR = 4,
    ULVO_AQ_RC_EIO = 5,
    ULVO_AQ_RC_ENXIO = 6,
    ULVO_AQ_RC_E2BIG = 7,
    ULVO_AQ_RC_EAGAIN = 8,
    ULVO_AQ_RC_ENOMEM = 9,
    ULVO_AQ_RC_EACCES = 10,
    ULVO_AQ_RC_EFAULT = 11,
    ULVO_AQ_RC_EBUSY = 12,
    ULVO_AQ_RC_EEXIST = 13,
    ULVO_AQ_RC_EINVAL = 14,
    ULVO_AQ_RC_ENOTTY = 15,
    ULVO_AQ_RC_ENOSPC = 16,
    ULVO_AQ_RC_ENOSYS = 17,
    ULVO_AQ_RC_ERANGE = 18,
    ULVO_AQ_RC_EFLUSHED = 19,
    ULVO_AQ_RC_BAD_ADDR = 20,
    ULVO_AQ_RC_EMODE = 21,
    ULVO_AQ_RC_EFBIG = 22,
};

/* Opcodes of the commands the shared code sends. */
enum ulvo_admin_queue_opc {
    ulvo_aqc_opc_get_version = 0x0001,
    ulvo_aqc_opc_driver_version = 0x0002,
    ulvo_aqc_opc_queue_shutdown = 0x0003,
    ulvo_aqc_opc_set_pf_context = 0x0004,
    ulvo_aqc_opc_request_resource = 0x0008,
    ulvo_aqc_opc_release_resource = 0x0009,
    ulvo_aqc_opc_list_func_capabilities = 0x000A,
    ulvo_aqc_opc_list_dev_capabilities = 0x000B,
    ulvo_aqc_opc_mac_address_read = 0x0107,
    ulvo_aqc_opc_mac_address_write = 0x0108,
    ulvo_aqc_opc_clear_pxe_mode = 0x0110,
    ulvo_aqc_opc_set_loopback_modes = 0x0618,
    ulvo_aqc_opc_nvm_read = 0x0701,
    ulvo_aqc_opc_nvm_erase = 0x0702,
    ulvo_aqc_opc_nvm_update = 0x0703,
    ulvo_aqc_opc_nvm_config_read = 0x0704,
    ulvo_aqc_opc_nvm_config_write = 0x0705,
    ulvo_aqc_opc_nvm_progress = 0x0706,
    ulvo_aqc_opc_nvm_update_in_process = 0x0706, /* the same opcode, by the running firmware */
    ulvo_aqc_opc_min_rollback_rev_update = 0x0707,
    ulvo_aqc_opc_oem_post_update = 0x0720,
    ulvo_aqc_opc_alternate_write = 0x0900,
    ulvo_aqc_opc_alternate_write_indirect = 0x0901,
    ulvo_aqc_opc_alternate_read = 0x0902,
    ulvo_aqc_opc_alternate_read_indirect = 0x0903,
    ulvo_aqc_opc_alternate_write_done = 0x0904,
    ulvo_aqc_opc_alternate_set_mode = 0x0905,
    ulvo_aqc_opc_alternate_clear_port = 0x0906,
    ulvo_aqc_opc_debug_read_reg = 0xFF03,
    ulvo_aqc_opc_debug_write_reg = 0xFF04,
    ulvo_aqc_opc_debug_modify_reg = 0xFF07,
    ulvo_aqc_opc_debug_dump_internals = 0xFF08,
};

/* One element of a capability list (commands 0x000A and 0x000B). */
struct ulvo_aqc_list_capabilities_element_resp {
    u16 id;
    u8 major_rev;
    u8 minor_rev;
    u32 number;
    u32 logical_id;
    u32 phys_id;
    u8 reserved[16];
};
static_assert(sizeof(ulvo_aqc_list_capabilities_element_resp) == 32, "a capability element is 32 bytes");

/* Little-endian fields at byte positions of a descriptor. */
inline u8 *ulvo_desc_bytes(ulvo_aq_desc *desc) { return reinterpret_cast<u8 *>(desc); }
inline u16 ulvo_desc_get16(const ulvo_aq_desc *desc, unsigned at)
{
    const u8 *b = reinterpret_cast<const u8 *>(desc) + at;
    return (u16)(b[0] | b[1] << 8);
}
inline u8 ulvo_desc_get8(const ulvo_aq_desc *desc, unsigned at) { return reinterpret_cast<const u8 *>(desc)[at]; }
inline u32 ulvo_desc_get32(const ulvo_aq_desc *desc, unsigned at)
{
    const u8 *b = reinterpret_cast<const u8 *>(desc) + at;
    return (u32)b[0] | (u32)b[1] << 8 | (u32)b[2] << 16 | (u32)b[3] << 24;
}
inline void ulvo_desc_put8(ulvo_aq_desc *desc, unsigned at, u8 value) { ulvo_desc_bytes(desc)[at] = value; }
inline void ulvo_desc_put16(ulvo_aq_desc *desc, unsigned at, u16 value)
{
    u8 *b = ulvo_desc_bytes(desc) + at;
    b[0] = (u8)value;
    b[1] = (u8)(value >> 8);
}
inline void ulvo_desc_put32(ulvo_aq_desc *desc, unsigned at, u32 value)
{
    u8 *b = ulvo_desc_bytes(desc) + at;
    for (int i = 0; i < 4; i++)
        b[i] = (u8)(value >> (8 * i));
}

#endif
