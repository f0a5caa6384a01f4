/* TEMPORARY: declarations of the memory-cache, PBLE-pool and function-memory
 * entry points the engine glue calls, until their own code is merged; this
 * file and ulviw_pending_hmc.cpp go away then. */
#ifndef ULVIW_PENDING_HMC_H
#define ULVIW_PENDING_HMC_H

#include "ulviw_type.h"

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

#define ULVIW_SD_TYPE_PAGED 1u
#define ULVIW_PBLE_SIGNATURE 0x50495347u

struct ulviw_pble_chunk_info {
    u64 va;
    u32 fpm_idx;
    u8 in_use;
    u8 valid;
};

struct ulviw_pble_type_info {
    u32 first_fpm_idx;
    u32 max_chunk_cnt;
    u32 next_avail;
    s32 last_added_chunk;
    u32 chunk_size;
    ulviw_pble_chunk_info *chunk_info;
};

struct ulviw_pble_info {
    u32 signature;
    ulviw_pble_type_info type_info[3];
};

ZEL_API ulviw_status ulviw_config_fpm_values(ulviw_sc_dev *dev, u32 qp_count);
ZEL_API ulviw_status ulviw_sc_create_hmc_obj(ulviw_sc_dev *dev, ulviw_hmc_create_obj_info *info);
ZEL_API ulviw_status ulviw_sc_del_hmc_obj(ulviw_sc_dev *dev, ulviw_hmc_del_obj_info *info);
ZEL_API ulviw_status ulviw_sc_pf_hmc_init_pble(ulviw_sc_dev *dev);
ZEL_API ulviw_status ulviw_sc_pf_hmc_alloc_pble(ulviw_sc_dev *dev, u32 level, u32 *chunk);
ZEL_API ulviw_status ulviw_sc_pf_hmc_del_pble_objects(ulviw_sc_dev *dev, u8 hmc_fn_id);

#endif
