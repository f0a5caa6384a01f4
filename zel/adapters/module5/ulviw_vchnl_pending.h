/* TEMPORARY: the memory-cache records and operations the virtual channel's
 * PF side uses, until the memory-cache code that owns them is in the tree.
 * Delete this file (and its include in ulviw_vchnl.h) once it is. */
#ifndef ULVIW_VCHNL_PENDING_H
#define ULVIW_VCHNL_PENDING_H

#include "ulviw_type.h"

#define ULVIW_SD_TYPE_PAGED 1u
#define ULVIW_SD_TYPE_DIRECT 2u

struct ulviw_hmc_create_obj_info {
    ulviw_hmc_info *hmc_info;
    u32 rsrc_type;
    u32 start_idx;
    u32 count;
    u32 add_sd_cnt;
    u32 entry_type;
    bool is_pf;
};

struct ulviw_hmc_del_obj_info {
    ulviw_hmc_info *hmc_info;
    u32 rsrc_type;
    u32 start_idx;
    u32 count;
    u32 del_sd_cnt;
    bool is_pf;
};

/* Slots in their fixed order: four function-memory slots, six PBLE slots,
 * create and delete of object ranges, two empty ones. */
struct ulviw_hmc_ops {
    void (*fpm_slot[4])(void);
    void (*pble_slot[6])(void);
    ulviw_status (*create_hmc_object)(ulviw_sc_dev *dev, ulviw_hmc_create_obj_info *info);
    ulviw_status (*del_hmc_object)(ulviw_sc_dev *dev, ulviw_hmc_del_obj_info *info);
    void *empty_slot[2];
};

ZEL_API ulviw_status ulviw_pf_init_vfhmc(ulviw_sc_dev *dev, u8 vf_hmc_fn_id, u32 *vf_cnt_array);

#endif
