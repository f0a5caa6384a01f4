// The firmware's side-band register message (admin-queue command 0x0C00) of
// the 100-gigabit and system-on-chip families: one 32-bit register of a
// neighbouring device, read or written at a ready-made byte address.
#ifndef AGENT_PHY_SIDEBAND_MESSAGE_H
#define AGENT_PHY_SIDEBAND_MESSAGE_H

#include "zel_adapter.h"

// Sends the message on the handle's admin queue; a read's value is written
// only when the status is 0.
u32 SendSidebandMessage(ADAPTER_HANDLE handle, u32 destination, bool write, u32 address, u32 *value);

#endif
