/* Function-memory values of the iWARP engine: the query and commit control
 * commands with their 128-byte buffers, the per-function query and commit
 * steps, and the sizing passes that choose the object counts for a requested
 * number of queue pairs until they fit in the function's SDs. */
#ifndef ULVIW_FPM_H
#define ULVIW_FPM_H

#include "ulviw_type.h"

/* Object types of the function memory (index into hmc_obj). */
enum ulviw_hmc_rsrc_type {
    ULVIW_HMC_IW_QP = 0,
    ULVIW_HMC_IW_CQ = 1,
    ULVIW_HMC_IW_HTE = 3,
    ULVIW_HMC_IW_APBVT = 5,
    ULVIW_HMC_IW_TYPE6 = 6,
    ULVIW_HMC_IW_TYPE7 = 7,
    ULVIW_HMC_IW_TYPE8 = 8,
    ULVIW_HMC_IW_TYPE9 = 9,
    ULVIW_HMC_IW_TYPE10 = 10,
    ULVIW_HMC_IW_TYPE11 = 11,
};

#define ULVIW_FPM_BUF_SIZE 128u
#define ULVIW_FPM_WAIT_POLL 1u
#define ULVIW_FPM_WAIT_CCQ 2u
/* HMC function ids: a PF's own id (0-15) or a VF's (16-46). */
#define ULVIW_FIRST_VF_FPM_ID 16u
#define ULVIW_MAX_FPM_ID 46u
/* An SD maps 2 MB of function memory. */
#define ULVIW_HMC_SD_SHIFT 21u

/* The control commands (opcodes 0x20 and 0x21): w2 the function id, w4 the
 * buffer's bus address. wait_type 1 polls the tail register, 2 waits on the
 * CCQ for the command's opcode, anything else posts without waiting. */
ZEL_API ulviw_status ulviw_sc_query_fpm_values(ulviw_sc_cqp *cqp, u64 scratch, u8 hmc_fn_id, ulviw_dma_mem *buffer,
                                               bool post_sq, u8 wait_type);
ZEL_API ulviw_status ulviw_sc_commit_fpm_values(ulviw_sc_cqp *cqp, u64 scratch, u8 hmc_fn_id, ulviw_dma_mem *buffer,
                                                bool post_sq, u8 wait_type);
ZEL_API ulviw_status ulviw_sc_query_fpm_values_done(ulviw_sc_cqp *cqp);
ZEL_API ulviw_status ulviw_sc_commit_fpm_values_done(ulviw_sc_cqp *cqp);

/* Buffer images. */
ZEL_API ulviw_status ulviw_sc_parse_fpm_query_buf(u64 *buf, ulviw_hmc_info *hmc_info,
                                                  ulviw_hmc_fpm_misc *hmc_fpm_misc);
ZEL_API ulviw_status ulviw_sc_parse_fpm_commit_buf(u64 *buf, ulviw_hmc_obj_info *hmc_obj);

/* A new SD-entry array of that many entries for the table, in place of the
 * one it had; on failure the table has none. */
ZEL_API ulviw_status ulviw_fpm_new_sd_table(ulviw_sc_dev *dev, ulviw_hmc_sd_table *table, u32 entries);
/* Query of one function's values into its hmc_info and the device's limits;
 * a VF's function is committed at its maxima and gets its SD-entry array. */
ZEL_API ulviw_status ulviw_sc_init_iw_hmc(ulviw_sc_dev *dev, u8 hmc_fn_id);
/* Commit of one function's counts; the engine's bases and grants are parsed
 * back into its objects. */
ZEL_API ulviw_status ulviw_sc_configure_iw_fpm(ulviw_sc_dev *dev, u8 hmc_fn_id);
/* The sizing passes for qp_count queue pairs on the own function, the commit
 * and the SD-entry array. */
ZEL_API ulviw_status ulviw_config_fpm_values(ulviw_sc_dev *dev, u32 qp_count);

/* Bytes the objects of hmc_obj take at their current counts (at most
   0xFFFFFFFFFFFFFFFF: a sum past 64 bits is held there). */
ZEL_API u64 ulviw_fpm_bytes_needed(const ulviw_hmc_obj_info *hmc_obj);

#endif
