/* Module 6's family record, owned by every open adapter of the switch host
 * interface family, and the register access that serves the access layer's
 * MAC register slots. Register numbers with bit 31 clear name words of the
 * 4 MiB register window; with bit 31 set they name the switch's global
 * register space in the 64 MiB BAR4 window. */
#ifndef PN40R_FAMILY_H
#define PN40R_FAMILY_H

#include "pn40r_hw.h"
#include "zel_adapter.h"

#define PN40R_REGISTER_WINDOW_BYTES 0x400000u
#define PN40R_BAR4_WINDOW_BYTES 0x4000000u
#define PN40R_BAR4_REGISTER 0x80000000u
#define PN40R_NO_PEP 0xFFu
#define PN40R_INVALID_MAC_REGISTER 0xC86A2006u /* "Invalid MAC register" */

struct pn40r_family_record {
    hw_switch_host hw;
    u64 saved_ownership;
    u32 tx_queue_count;
    u32 rx_queue_count;
    u32 current_tx_queue;
    u32 current_rx_queue;
    void *tx_queues;
    void *rx_queues;
    switch_host_stats stats;
    u8 bar4_available;
    u8 pep_number;
    u32 tx_mode; /* the adapter's transmit mode: 0 pull, 1 push */
};

static_assert(sizeof(switch_host_stats) == 10368, "the statistics block is 10,368 bytes");

STATUS_CODE _ZelPn40rReadMacRegister32(ADAPTER_HANDLE handle, u32 reg, u32 *value);
STATUS_CODE _ZelPn40rWriteMacRegister32(ADAPTER_HANDLE handle, u32 reg, u32 value);
void *_ZelPn40rGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical);
bool _ZelPn40rIsBar4Enabled(ADAPTER_STRUCTURE *adapter);

#endif
