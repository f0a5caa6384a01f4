/* Forcing a link mode on a 40-gigabit port. A stand-in until the IEEE test
 * routines of that family exist: it answers the not-implemented status. */
#ifndef DORV_IEEE_ULVO_H
#define DORV_IEEE_ULVO_H

#include "zel_adapter.h"

STATUS_CODE _IeeeUlvoForceLinkMode(ADAPTER_HANDLE handle, u32 mode, u32 port);

#endif
