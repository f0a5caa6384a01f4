/* Where hand-made MDIO frames of an open 40-gigabit function go: the MDIO
 * interface of its function capabilities and the address of its current
 * external PHY (the address table is filled on first use). */
#ifndef ULVO_MDIO_TARGET_H
#define ULVO_MDIO_TARGET_H

#include "function_table.h"

/* ZEL_INVALID_ADAPTER_HANDLE for a handle that is not a 40-gigabit function,
 * ZEL_INVALID_PARAMETER for a null output. */
ZEL_API STATUS_CODE _ZelUlvoGetMdioTarget(ADAPTER_HANDLE handle, u8 *mdio_port, u32 *phy_address);

#endif
