/* The completion event queues (CEQ) and the asynchronous event queue (AEQ):
 * their initialisers, create and destroy commands, the consumption of their
 * entries, the decoding of an asynchronous event and the repost of consumed
 * AEQ entries. */
#ifndef ULVIW_EVENT_QUEUES_H
#define ULVIW_EVENT_QUEUES_H

#include "ulviw_type.h"

#define ULVIW_MAX_CEQ_ENTRIES 131071u
#define ULVIW_MAX_AEQ_ENTRIES 0x7FFFFu
#define ULVIW_MAX_AEQ_REPOST 255u

ZEL_API ulviw_status ulviw_sc_ceq_init(ulviw_sc_ceq *ceq, ulviw_ceq_init_info *info);
ZEL_API ulviw_status ulviw_sc_ceq_create(ulviw_sc_ceq *ceq, u64 scratch, bool post_sq);
ZEL_API ulviw_status ulviw_sc_cceq_create_done(ulviw_sc_ceq *ceq);
ZEL_API ulviw_status ulviw_sc_cceq_destroy_done(ulviw_sc_ceq *ceq);
ZEL_API ulviw_status ulviw_sc_cceq_create(ulviw_sc_ceq *ceq, u64 scratch);
ZEL_API ulviw_status ulviw_sc_ceq_destroy(ulviw_sc_ceq *ceq, u64 scratch, bool post_sq);
/* The CQ the next CEQ entry names (acknowledged), or none. */
ZEL_API ulviw_sc_cq *ulviw_sc_process_ceq(ulviw_sc_dev *dev, ulviw_sc_ceq *ceq);

ZEL_API ulviw_status ulviw_sc_aeq_init(ulviw_sc_aeq *aeq, ulviw_aeq_init_info *info);
ZEL_API ulviw_status ulviw_sc_aeq_create(ulviw_sc_aeq *aeq, u64 scratch, bool post_sq);
ZEL_API ulviw_status ulviw_sc_aeq_destroy(ulviw_sc_aeq *aeq, u64 scratch, bool post_sq);
ZEL_API ulviw_status ulviw_sc_get_next_aeqe(ulviw_sc_aeq *aeq, ulviw_aeqe_info *info);
ZEL_API ulviw_status ulviw_sc_repost_aeq_entries(ulviw_sc_dev *dev, u32 count);
ZEL_API ulviw_status ulviw_sc_aeq_create_done(ulviw_sc_aeq *aeq);
ZEL_API ulviw_status ulviw_sc_aeq_destroy_done(ulviw_sc_aeq *aeq);

#endif
