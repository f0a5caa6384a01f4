/* The 40-gigabit port's register steps of the IEEE test modes: the TESK
 * SerDes space reached through the admin queue's register calls, handing the
 * PHY between the library and the firmware, and forcing a link mode. */
#ifndef DORV_IEEE_ULVO_H
#define DORV_IEEE_ULVO_H

#include "zel_adapter.h"

/* Forces the port (by its PCI function) into one link mode; 0 for "Unknown"
 * without touching anything, 0xC86A0003 for a mode it cannot force. */
STATUS_CODE _IeeeUlvoForceLinkMode(ADAPTER_HANDLE handle, u32 mode, u32 function);

/* Bits high..low of a TESK register, shifted down. */
STATUS_CODE _IeeeUlvoReadTesk(ADAPTER_HANDLE handle, u32 address, u32 high, u32 low, u32 *value);
/* Replaces bits high..low (a 32-bit field is written without reading). */
STATUS_CODE _IeeeUlvoWriteTesk(ADAPTER_HANDLE handle, u32 address, u32 high, u32 low, u32 value);

/* The 40-gigabit module's PHY debug mode (enable, all link functions) on a
 * port of that module; other ports (the 10 GbE platform ports that share the
 * pattern routines) answer 0xC86A0003 without a call into it. */
STATUS_CODE _IeeeUlvoPhyDebugMode(ADAPTER_HANDLE handle, u8 enable, u8 all);

/* The PCI function number of the adapter's location. */
u32 _IeeeUlvoFunctionOf(ADAPTER_HANDLE handle);

#endif
