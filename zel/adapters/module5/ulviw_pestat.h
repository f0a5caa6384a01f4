/* The protocol engine's statistics block: 9 counters of 32 bits and 26 of
 * 64 bits per function, read from the register window and kept as running
 * totals, and the operation table that reaches them. */
#ifndef ULVIW_PESTAT_H
#define ULVIW_PESTAT_H

#include "ulviw_ctrl.h"

#define ULVIW_PESTAT_COUNT_32 9u
#define ULVIW_PESTAT_COUNT_64 26u
#define ULVIW_PESTAT_COUNT (ULVIW_PESTAT_COUNT_32 + ULVIW_PESTAT_COUNT_64)

struct ulviw_pestat_ops {
    void (*iw_hw_stat_init)(ulviw_dev_pestat *pestat, u8 fcn_idx, ulviw_hw *hw, bool is_pf);
    ulviw_status (*iw_hw_stat_read_32)(ulviw_dev_pestat *pestat, u32 index, u64 *value);
    ulviw_status (*iw_hw_stat_read_64)(ulviw_dev_pestat *pestat, u32 index, u64 *value);
    ulviw_status (*iw_hw_stat_read_all)(ulviw_dev_pestat *pestat, u64 *values);
    ulviw_status (*iw_hw_stat_refresh_all)(ulviw_dev_pestat *pestat);
};

ZEL_API const ulviw_pestat_ops *ulviw_pestat_ops_table(void);
ZEL_API ulviw_status ulviw_hw_stat_read_32(ulviw_dev_pestat *pestat, u32 index, u64 *value);
ZEL_API ulviw_status ulviw_hw_stat_read_64(ulviw_dev_pestat *pestat, u32 index, u64 *value);
ZEL_API ulviw_status ulviw_hw_stat_read_all(ulviw_dev_pestat *pestat, u64 *values);
ZEL_API ulviw_status ulviw_hw_stat_refresh_all(ulviw_dev_pestat *pestat);

#endif
