/* The tool's view of the adapters: the adapter list, the device table, the
 * choice of the adapter to test or to leave out, and per adapter its link
 * state and its EEPROM and oNVM image versions. */
#ifndef TOVA_DEVICES_H
#define TOVA_DEVICES_H

#include "dorv.h"
#include "tova_selection.h"

/* Bus, device and function of a node, from the first word of its location. */
typedef struct _TOVA_PCI_ADDRESS {
    u32 Bus;
    u32 Device;
    u32 Function;
} TOVA_PCI_ADDRESS;

TOVA_PCI_ADDRESS TovaNodeAddress(_ADAPTER_NODE *node);

u32 TovaScanForDevices(void);
/* The warning that the list misses a function the scan could not read
 * (nothing for status 0). */
void TovaReportListHole(STATUS_CODE status);
/* 1 (after "Invalid adapter selected!") when the list misses a function, so
 * an adapter number may name another card than the user's; else 0. */
u8 TovaRefuseAdapterNumbers(void);
u32 TovaDeviceSelect(u32 *selected);
u32 TovaExcludeDevice(u32 *excluded);
void TovaDisplayDevices(void);
void TovaPrintLinkState(_ADAPTER_NODE *node);
void TovaDisplayEeepromVersion(ADAPTER_HANDLE handle, const TOVA_TEST_SELECTION *selection);
void TovaDisplayOtpVersion(ADAPTER_HANDLE handle, const TOVA_TEST_SELECTION *selection);

#endif
