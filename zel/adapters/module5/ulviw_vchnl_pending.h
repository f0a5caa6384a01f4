/* TEMPORARY: the memory-cache records, statuses and operation table the
 * virtual channel's PF side uses, until the memory-cache code that owns
 * them is in the tree. Delete this file (and its include in ulviw_vchnl.h)
 * once it is. */
#ifndef ULVIW_VCHNL_PENDING_H
#define ULVIW_VCHNL_PENDING_H

#include "ulviw_type.h"

#define ULVIW_SD_TYPE_PAGED 1u
#define ULVIW_SD_TYPE_DIRECT 2u
#define ULVIW_HMC_MAX_SD_INDEXES 4096u
#define ULVIW_ERR_INVALID_HMCFN_ID (-31)
#define ULVIW_ERR_INVALID_SD_INDEX (-35)
#define ULVIW_ERR_INVALID_HMC_OBJ_INDEX (-39)
#define ULVIW_ERR_INVALID_HMC_OBJ_COUNT (-40)
#define ULVIW_ERR_NOT_READY (-48)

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

/* The PF's record of one VF that asked for its HMC function. */
struct ulviw_vfdev {
    ulviw_sc_dev *pf_dev;
    ulviw_dev_pestat dev_pestat;
    ulviw_hmc_info hmc_info;
    u8 vf_msg_buffer[296];
    u32 vf_id;
    u32 msg_count;
    bool pf_hmc_initialized;
    u16 pmf_index;
    u16 iw_vf_idx;
    bool stats_initialized;
    ulviw_hmc_obj_info hmc_obj[ULVIW_HMC_IW_MAX];
};

struct ulviw_hmc_ops {
    ulviw_status (*init_iw_hmc)(ulviw_sc_dev *dev, u8 hmc_fn_id);
    ulviw_status (*parse_fpm_query_buf)(u64 *buf, ulviw_hmc_info *hmc_info, ulviw_hmc_fpm_misc *hmc_fpm_misc);
    ulviw_status (*configure_iw_fpm)(ulviw_sc_dev *dev, u8 hmc_fn_id);
    ulviw_status (*parse_fpm_commit_buf)(u64 *buf, ulviw_hmc_obj_info *info);
    ulviw_status (*init_pble)(ulviw_sc_dev *dev);
    ulviw_status (*alloc_pble)(ulviw_sc_dev *dev, u32 level, u32 *chunk_idx);
    ulviw_status (*free_pble)(ulviw_sc_dev *dev, u32 level, u32 chunk_idx);
    ulviw_status (*del_pble_objects)(ulviw_sc_dev *dev, u8 hmc_fn_id);
    ulviw_status (*pble_get_va)(ulviw_sc_dev *dev, u32 level, u32 chunk_idx, u64 *va);
    ulviw_status (*pble_get_first_fpm_idx)(ulviw_sc_dev *dev, u32 level, u32 chunk_idx, u32 *fpm_idx);
    ulviw_status (*create_hmc_object)(ulviw_sc_dev *dev, ulviw_hmc_create_obj_info *info);
    ulviw_status (*del_hmc_object)(ulviw_sc_dev *dev, ulviw_hmc_del_obj_info *info);
    void *rsvd_13;
    void *rsvd_14;
};

ZEL_API ulviw_status ulviw_pf_init_vfhmc(ulviw_sc_dev *dev, u8 vf_hmc_fn_id, u32 *vf_cnt_array);

#endif
