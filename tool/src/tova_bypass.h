/* Bypass adapter control: show, change and restore the bypass controller's
 * actions and watchdog on the selected adapters, list which adapters have a
 * bypass controller, and parse the bypass option values. Results: 0, 18 for
 * a bad option value, 36 for an adapter or access-layer failure. */
#ifndef TOVA_BYPASS_H
#define TOVA_BYPASS_H

#include "dorv.h"
#include "zel_bypass.h"

#define TOVA_BYPASS_INIT_FLAGS 0xFF000000u
#define TOVA_BYPASS_FAILED 36u

/* The option keywords of events 0 to 5, in event order. */
extern const char *const TovaBypassEventKeywords[ZEL_BYPASS_EVENT_COUNT];

u8 TovaIsBypassSupported(ADAPTER_HANDLE handle);

u32 TovaDisplayBypassStatus(u32 selected, u32 excluded);
u32 TovaSetBypassDefaultState(u32 selected, u32 excluded);
u32 TovaBypassChangeSettings(const char *keyword, u32 selected, u32 excluded);
u32 TovaBypassEnableWatchdog(u8 enable, u32 selected, u32 excluded);
u32 TovaSetBypassWatchdogTimeoutValue(u32 selected, u32 excluded);
u32 TovaPrintBypassAdapters(_ADAPTER_NODE_LIST *list);

u32 TovaBypassGetEventFromStr(char *text, u32 *event);
u32 TovaParseBypassPowerAction(char *text, u32 *mode);
u32 TovaParseBypassTimeoutValue(char *text, u32 *index);
void TovaBypassModeToStr(u32 mode, char *buffer, u32 size);

#endif
