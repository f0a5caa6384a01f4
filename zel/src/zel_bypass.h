/* The bypass controller operations of the access layer: the action of each
 * power or watchdog event, the watchdog's time-out and switch, and the event
 * log. They reach six consecutive slots of the function table, which only
 * families with bypass devices fill. */
#ifndef ZEL_BYPASS_H
#define ZEL_BYPASS_H

#include "zel_adapter.h"

/* Bypass events: the forced (current) action, then the power events and the
 * watchdog's expiry. */
#define ZEL_BYPASS_EVENT_FORCE 0u
#define ZEL_BYPASS_EVENT_AUX_ON 1u
#define ZEL_BYPASS_EVENT_MAIN_ON 2u
#define ZEL_BYPASS_EVENT_MAIN_OFF 3u
#define ZEL_BYPASS_EVENT_AUX_OFF 4u
#define ZEL_BYPASS_EVENT_WD_TIMEOUT 5u
#define ZEL_BYPASS_EVENT_COUNT 6u

/* Actions. */
#define ZEL_BYPASS_MODE_AUTO 0u
#define ZEL_BYPASS_MODE_NORMAL 1u
#define ZEL_BYPASS_MODE_BYPASS 2u
#define ZEL_BYPASS_MODE_ISOLATE 3u
#define ZEL_BYPASS_MODE_KEEP 4u

/* Each checks the handle (0xC86A2001), answers 0xC86A0003 when the family has
 * not filled the slot, and otherwise the family operation's own answer. */
ZEL_API STATUS_CODE ZelSetBypassMode(ADAPTER_HANDLE handle, u32 event, u32 mode);
ZEL_API STATUS_CODE ZelSetBypassWatchdogTimer(ADAPTER_HANDLE handle, u32 timeout_index);
ZEL_API STATUS_CODE ZelEnableBypassWatchdogTimer(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE ZelGetBypassMode(ADAPTER_HANDLE handle, u32 event, u32 *mode);
ZEL_API STATUS_CODE ZelGetBypassWatchdogSettings(ADAPTER_HANDLE handle, u8 *enabled, u32 *timeout_index);
ZEL_API STATUS_CODE ZelClearBypassLog(ADAPTER_HANDLE handle);

#ifdef __cplusplus
ZEL_SLOT_SIGNATURE(SetBypassMode, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(SetBypassWatchdogTimer, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(EnableBypassWatchdogTimer, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(GetBypassMode, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(GetBypassWatchdogSettings, STATUS_CODE, u8 *, u32 *);
ZEL_SLOT_SIGNATURE(ClearBypassLog, STATUS_CODE);
static_assert(ZEL_SLOT_SetBypassWatchdogTimer == ZEL_SLOT_SetBypassMode + 1 &&
                  ZEL_SLOT_EnableBypassWatchdogTimer == ZEL_SLOT_SetBypassMode + 2 &&
                  ZEL_SLOT_GetBypassMode == ZEL_SLOT_SetBypassMode + 3 &&
                  ZEL_SLOT_GetBypassWatchdogSettings == ZEL_SLOT_SetBypassMode + 4 &&
                  ZEL_SLOT_ClearBypassLog == ZEL_SLOT_SetBypassMode + 5,
              "the bypass operations sit in six consecutive slots");
#endif

#endif
