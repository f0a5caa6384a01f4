/* The DDP package format: package and segment headers, the ozuk segment's
 * buffer table, 4096-byte buffers with their section tables, the checks of
 * an image, the walks over sections, entries and labels, and the update
 * buffers that carry changes to the firmware. */
#ifndef ZEL_MODULE7_OZUK_DDP_PKG_H
#define ZEL_MODULE7_OZUK_DDP_PKG_H

#include "ozuk_hw.h"

#define OZUK_PKG_BUF_SIZE 4096u
#define OZUK_PKG_MAX_SECTIONS 511u
#define OZUK_SEG_HEADER_SIZE 44u
#define OZUK_SEG_TYPE_METADATA 0x1u
#define OZUK_SEG_TYPE_OZUK 0x10u
#define OZUK_SID_LBL_FIRST 0x80000010u
#define OZUK_SID_LBL_LAST 0x80000038u
#define OZUK_SID_LBL_BOOST_TCAM 0x80000018u
#define OZUK_SID_FV_SW 16u
#define OZUK_SID_BOOST_TCAM 56u
#define OZUK_SID_BOOST_TCAM_2 66u
#define OZUK_LABEL_SIZE 66u
#define OZUK_BOOST_TCAM_ENTRY_SIZE 88u
#define OZUK_FV_SIZE 192u

typedef void *(*ozuk_pkg_entry_handler)(u32 sect_type, void *section, u32 index, u32 *offset);

/* The state of one walk; zeroed before a walk starts. */
struct ozuk_pkg_walk {
    u8 *buf_table;
    u32 buf_idx;
    u32 type;
    u8 *buf;
    u32 sect_idx;
    u8 *data;
    u32 sect_type;
    u32 entry_idx;
    ozuk_pkg_entry_handler handler;
    u32 sect_size; /* the current section's size: entries are handed out only inside it */
};

/* A buffer being built, with its count of reserved section-table entries. */
struct ozuk_update_buf {
    u8 buf[OZUK_PKG_BUF_SIZE];
    u16 reserved;
};
static_assert(sizeof(ozuk_update_buf) == 4098, "an update buffer is 4098 bytes");

s32 ozuk_verify_pkg(const u8 *image, u32 length);
u8 *ozuk_find_seg_in_pkg(hw_100g *hw, u32 seg_type, u8 *image);
u8 *ozuk_find_buf_table(u8 *seg);
void *ozuk_pkg_enum_section(u8 *seg, ozuk_pkg_walk *state, u32 sect_type);
void *ozuk_pkg_enum_entry(u8 *seg, ozuk_pkg_walk *state, u32 sect_type, u32 *offset, ozuk_pkg_entry_handler handler);
char *ozuk_enum_labels(u8 *seg, u32 type, ozuk_pkg_walk *state, u16 *value);
s32 ozuk_find_label_value(u8 *seg, const char *name, u32 type, u16 *value);
void *ozuk_label_enum_handler(u32 sect_type, void *section, u32 index, u32 *offset);
void *ozuk_boost_tcam_handler(u32 sect_type, void *section, u32 index, u32 *offset);
void *ozuk_sw_fv_handler(u32 sect_type, void *section, u32 index, u32 *offset);

ozuk_update_buf *ozuk_pkg_buf_alloc(hw_100g *hw);
void ozuk_pkg_buf_free(hw_100g *hw, ozuk_update_buf *bld);
s32 ozuk_pkg_buf_reserve_section(ozuk_update_buf *bld, u16 count);
void *ozuk_pkg_buf_alloc_section(ozuk_update_buf *bld, u32 type, u16 size);
s32 ozuk_pkg_buf_unreserve_section(ozuk_update_buf *bld, u16 count);
u16 ozuk_pkg_buf_get_free_space(ozuk_update_buf *bld);
ozuk_update_buf *ozuk_pkg_buf_alloc_single_section(hw_100g *hw, u32 type, u16 size, void **section);

#endif
