/* The shared driver code's record of one 100-gigabit PCI function (the part
 * the module glue and the shared code use so far), its control-queue records
 * and the shared-code statuses. */
#ifndef ZEL_MODULE7_OZUK_HW_H
#define ZEL_MODULE7_OZUK_HW_H

#include "zel_types.h"

#define OZUK_SUCCESS 0
#define OZUK_ERR_PARAM (-1)
#define OZUK_ERR_DEVICE_NOT_SUPPORTED (-8)
#define OZUK_ERR_NO_MEMORY (-11)

#define OZUK_CONTROL_QUEUES 7

struct ozuk_cq_record {
    u16 num_rq_entries;
    u16 num_sq_entries;
    u16 rq_buf_size;
    u16 sq_buf_size;
    s32 sq_last_retval;
};

struct hw_100g {
    void *adapter; /* the access layer's handle */
    u16 vendor_id;
    u16 device_id;
    u16 subsystem_vendor_id;
    u16 subsystem_device_id;
    u8 revision_id;
    u16 bus_device;
    u8 bus_func;
    u64 debug_mask;
    u32 mac_type; /* shared-code MAC type 0 to 3 */
    u8 multi_port_mode;
    u8 pf_index;
    u8 skip_shutdown;
    u8 skip_reset;
    u8 txrx_enabled;
    u8 tools_q_mode;
    u16 fw_major;
    u16 fw_minor;
    u16 fw_patch_no;
    void *port_info; /* the shared code's port records (none on the light path) */
    ozuk_cq_record cq[OZUK_CONTROL_QUEUES];
};

/* The simulator model's reduced record (module 8). */
struct hw_100g_sim {
    void *adapter;
    u16 vendor_id;
    u16 device_id;
    u16 subsystem_vendor_id;
    u16 subsystem_device_id;
    u8 revision_id;
    u32 mac_type;
};

s32 ozuk_set_mac_type(hw_100g *hw);
s32 ozukx_set_mac_type(hw_100g_sim *hw);
/* The scheduler trees of every port; nothing to undo before the full path builds them. */
void ozuk_sched_cleanup_all(hw_100g *hw);

#endif
