/* The iWARP host memory cache: segment-descriptor (SD) and page-descriptor
 * (PD) bookkeeping of one HMC function, SD programming through the control
 * queue pair, PD invalidation, creation and deletion of object ranges, the
 * VF records' lookups; and the pool of physical buffer list entries (PBLEs)
 * over object type 14 with its VF-side variants and the PF's services for
 * a VF's PBLE pages. */
#ifndef ULVIW_HMC_H
#define ULVIW_HMC_H

#include "ulviw_type.h"

/* Objects. */
ZEL_API ulviw_status ulviw_sc_create_hmc_obj(ulviw_sc_dev *dev, ulviw_hmc_create_obj_info *info);
ZEL_API ulviw_status ulviw_sc_del_hmc_obj(ulviw_sc_dev *dev, ulviw_hmc_del_obj_info *info);

/* Table entries. */
ZEL_API ulviw_status ulviw_add_sd_table_entry(ulviw_hw *hw, ulviw_hmc_info *hmc_info, u32 sd_index, u32 type,
                                              u64 direct_mode_sz);
ZEL_API ulviw_status ulviw_add_pd_table_entry(ulviw_hw *hw, ulviw_hmc_info *hmc_info, u32 pd_index,
                                              ulviw_dma_mem *rsrc_pg);
ZEL_API ulviw_status ulviw_remove_pd_bp(ulviw_hw *hw, ulviw_hmc_info *hmc_info, u32 idx, bool is_pf);
ZEL_API ulviw_status ulviw_prep_remove_sd_bp(ulviw_hmc_info *hmc_info, u32 idx);
ZEL_API ulviw_status ulviw_prep_remove_pd_page(ulviw_hmc_info *hmc_info, u32 idx);

/* SD programming: one entry, or the SDs first to first + count - 1 whose
 * valid flag matches the request, in commands of at most 11 entries. */
ZEL_API ulviw_status ulviw_hmc_sd_one(ulviw_sc_dev *dev, u8 hmc_fn_id, u64 pa, u32 sd_idx, u32 type, bool setsd);
ZEL_API ulviw_status ulviw_hmc_sd_grp(ulviw_sc_dev *dev, ulviw_hmc_info *hmc_info, u32 sd_index, u32 sd_cnt,
                                      bool setsd);
ZEL_API ulviw_status ulviw_hmc_finish_add_sd_reg(ulviw_sc_dev *dev, ulviw_hmc_create_obj_info *info);
ZEL_API ulviw_status ulviw_finish_del_sd_reg(ulviw_sc_dev *dev, ulviw_hmc_del_obj_info *info);

/* VF functions on the PF. */
ZEL_API ulviw_status ulviw_pf_init_vfhmc(ulviw_sc_dev *dev, u8 vf_hmc_fn_id, u32 *vf_cnt_array);
ZEL_API ulviw_vfdev *ulviw_vfdev_from_fpm(ulviw_sc_dev *dev, u8 hmc_fn_id);
ZEL_API ulviw_hmc_info *ulviw_vf_hmcinfo_from_fpm(ulviw_sc_dev *dev, u8 hmc_fn_id);

/* The PBLE pool (PF side). */
ZEL_API ulviw_status ulviw_sc_pf_hmc_init_pble(ulviw_sc_dev *dev);
ZEL_API ulviw_status ulviw_sc_pf_hmc_alloc_pble(ulviw_sc_dev *dev, u32 level, u32 *chunk_idx);
ZEL_API ulviw_status ulviw_sc_pfvf_hmc_free_pble(ulviw_sc_dev *dev, u32 level, u32 chunk_idx);
ZEL_API ulviw_status ulviw_sc_pf_hmc_pble_get_va(ulviw_sc_dev *dev, u32 level, u32 chunk_idx, u64 *va);
ZEL_API ulviw_status ulviw_sc_pf_hmc_pble_get_first_fpm_idx(ulviw_sc_dev *dev, u32 level, u32 chunk_idx,
                                                            u32 *fpm_idx);
ZEL_API ulviw_status ulviw_pf_hmc_add_bp_for_pble(ulviw_sc_dev *dev, u8 hmc_fn_id, u32 level, u32 chunk_idx);
ZEL_API ulviw_status ulviw_sc_pf_hmc_del_pble_objects(ulviw_sc_dev *dev, u8 hmc_fn_id);

/* The PBLE pool when the shared code runs as a VF. */
ZEL_API ulviw_status ulviw_vf_hmc_alloc_pble(ulviw_sc_dev *dev, u32 level, u32 *fpm_idx, u64 *va, u32 *chunk_idx);
ZEL_API ulviw_status ulviw_vf_hmc_add_bp(ulviw_sc_dev *dev, ulviw_dma_mem *bp, u32 entry_type, u32 level,
                                         u32 *pd_sd_idx);
ZEL_API void ulviw_vf_free_pbl_chunk_bp(ulviw_sc_dev *dev);

/* The PF's services for a VF's PBLE pages. */
ZEL_API ulviw_status ulviw_pf_configure_vf_bp_for_pbles(ulviw_sc_dev *dev, u8 hmc_fn_id, u32 entry_type,
                                                        u32 pd_sd_idx, u64 pa);
ZEL_API ulviw_status ulviw_pf_unconfigure_vf_pble_bp(ulviw_sc_dev *dev, u8 hmc_fn_id);
ZEL_API ulviw_status ulviw_manage_vf_pble_bp(ulviw_sc_cqp *cqp, ulviw_manage_vf_pble_info *info, u64 scratch,
                                             bool post_sq);

/* Pieces of the PF and VF pools: a level of the device's pool (null without
 * one), where the level's next chunk to back lies (-32 when every chunk is
 * backed, -35 past the SD table), the count of new chunks cut to the level
 * (-32 when a backed 4-KB level would overrun), and the new chunks filled
 * from a host address. */
struct ulviw_pble_next {
    u32 idx;
    u64 fpm_addr;
    u32 sd_idx, pd_idx, rel_pd_idx;
};
ZEL_API ulviw_pble_type_info *ulviw_pble_level(ulviw_sc_dev *dev, u32 level);
ZEL_API ulviw_status ulviw_pble_next_backing(ulviw_hmc_info *hmc_info, const ulviw_pble_type_info *t,
                                             ulviw_pble_next *next);
ZEL_API ulviw_status ulviw_pble_clamp(const ulviw_pble_type_info *t, u32 level, u32 *count);
ZEL_API void ulviw_pble_fill(ulviw_pble_type_info *t, u32 count, u64 start);

/* What this code takes from the virtual channel and the engine glue. */
ZEL_API ulviw_status ulviw_vchnl_vf_add_hmc_objs(ulviw_sc_dev *dev, u32 rsrc_type, u32 start_index, u32 rsrc_count);
ZEL_API ulviw_status ulviw_vchnl_vf_del_hmc_obj(ulviw_sc_dev *dev, u32 rsrc_type, u32 start_index, u32 rsrc_count);
ZEL_API ulviw_status ulviw_cqp_manage_vf_pble_bp(ulviw_sc_dev *dev, ulviw_manage_vf_pble_info *info);

/* The device's memory-cache operation table. */
ZEL_API const ulviw_hmc_ops iw_hmc_ops;

/* Address arithmetic of an object range: SDs [sd_first, sd_limit) and PDs
 * [pd_first, pd_limit) of count objects of a type from start. */
struct ulviw_hmc_range {
    u32 sd_first, sd_limit;
    u32 pd_first, pd_limit;
};
ZEL_API ulviw_hmc_range ulviw_hmc_object_range(const ulviw_hmc_obj_info *obj, u32 start, u32 count);

/* Pieces the object and pool code share: a paged SD's PD-entry array (made
 * when missing) and its release, PD invalidation (the PF register, or the
 * function's VF register), and programming of listed SDs. */
ZEL_API ulviw_status ulviw_hmc_pd_array(ulviw_hw *hw, ulviw_hmc_sd_entry *sd);
ZEL_API void ulviw_hmc_free_pd_array(ulviw_hw *hw, ulviw_hmc_sd_entry *sd);
/* Frees an SD's memory (page directory and PD-entry array, or its 2-MB
 * page), empties the entry and takes it out of the table's count. */
ZEL_API void ulviw_hmc_release_sd(ulviw_hw *hw, ulviw_hmc_info *hmc_info, ulviw_hmc_sd_entry *sd);
ZEL_API void ulviw_hmc_invalidate_pd(ulviw_hw *hw, u8 hmc_fn_id, u32 sd_index, u32 rel, bool is_pf);
ZEL_API ulviw_status ulviw_hmc_sd_list(ulviw_sc_dev *dev, ulviw_hmc_info *hmc_info, const u16 *indexes, u32 count,
                                       bool setsd);

#endif
