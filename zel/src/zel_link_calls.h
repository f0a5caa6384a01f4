/* Public calls on the link and the power features beside it: link state,
 * settings, capabilities and reset, flow-control pause time, forward error
 * correction, line loopback, link modes, Energy Efficient Ethernet, the K1
 * power state, jumbo frames, overheating and wake-up filters. */
#ifndef ZEL_LINK_CALLS_H
#define ZEL_LINK_CALLS_H

#include "zel_adapter.h"
#include "zel_link_mode.h"

/* Media types a family reports. */
#define ZEL_MEDIA_COPPER 0u
#define ZEL_MEDIA_FIBER 1u
#define ZEL_MEDIA_SERDES 3u
#define ZEL_MEDIA_UNKNOWN 0xFFFFu

/* The most link modes a family may report at once. */
#define ZEL_SUPPORTED_LINK_MODES_MAX 128

/* Link state, settings and reset */
ZEL_API STATUS_CODE ZelGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state);
ZEL_API STATUS_CODE ZelGetLinkSettings(ADAPTER_HANDLE handle, LINK_SETTINGS *settings);
ZEL_API STATUS_CODE ZelResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state);
ZEL_API STATUS_CODE ZelGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *capabilities);
ZEL_API u8 ZelHasLinkChanged(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelGetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 *pause_time);
ZEL_API STATUS_CODE ZelSetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 pause_time);
ZEL_API STATUS_CODE ZelSetLineLoopback(ADAPTER_HANDLE handle, u8 enable);
ZEL_API u32 ZelGetMediaType(ADAPTER_HANDLE handle);

/* Forward error correction */
ZEL_API STATUS_CODE ZelGetFecModeFromPhy(ADAPTER_HANDLE handle, u8 selector1, u8 selector2, u32 *fec_mode);
ZEL_API STATUS_CODE ZelSetFecModeToPhy(ADAPTER_HANDLE handle, u8 selector1, u8 selector2, u32 fec_mode);
ZEL_API STATUS_CODE ZelGetFecCapabilities(ADAPTER_HANDLE handle, u32 *capabilities);
ZEL_API STATUS_CODE ZelGetFecMode(ADAPTER_HANDLE handle, u32 *fec_mode);
ZEL_API STATUS_CODE ZelSetFecMode(ADAPTER_HANDLE handle, u32 fec_mode);

/* Link modes. The supported modes come in two calls: a count query with a
 * capacity of 0 (answered with ZEL_NOT_ENOUGH_SPACE and the count), then a
 * call with an array of that many modes. */
ZEL_API LINK_MODE ZelGetLinkMode(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelSetLinkMode(ADAPTER_HANDLE handle, LINK_MODE mode);
ZEL_API STATUS_CODE ZelGetSupportedLinkModes(ADAPTER_HANDLE handle, u32 *modes, u32 *count);

/* Power and thermal features */
ZEL_API STATUS_CODE ZelSetEeeParameter(ADAPTER_HANDLE handle, u32 parameter, u32 value);
ZEL_API STATUS_CODE ZelGetEeeParameter(ADAPTER_HANDLE handle, u32 parameter, u32 *value);
ZEL_API STATUS_CODE ZelGetEeeStatus(ADAPTER_HANDLE handle, u8 *status);
ZEL_API STATUS_CODE ZelSetEeeParametersDefaults(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelSetEeeSupport(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE ZelConfigureK1(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE ZelConfigureJumboFrames(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE ZelCheckOverheating(ADAPTER_HANDLE handle, u8 *overheated);
ZEL_API STATUS_CODE ZelGetOverheatingMitigation(ADAPTER_HANDLE handle, u32 *mitigation);

/* Wake-up */
ZEL_API STATUS_CODE ZelSetWakeUpFilters(ADAPTER_HANDLE handle, u32 filters);
ZEL_API STATUS_CODE ZelClearWakeUpStatus(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelGetWakeUpStatus(ADAPTER_HANDLE handle, u32 *status);

#ifdef __cplusplus
ZEL_SLOT_SIGNATURE(ResetLink, STATUS_CODE, LINK_SETTINGS *, LINK_STATE *);
ZEL_SLOT_SIGNATURE(GetLinkState, STATUS_CODE, LINK_STATE *);
ZEL_SLOT_SIGNATURE(GetLinkSettings, STATUS_CODE, LINK_SETTINGS *);
ZEL_SLOT_SIGNATURE(GetFlowControlPauseTime, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(SetFlowControlPauseTime, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(GetLinkCapabilities, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(HasLinkChanged, u8);
ZEL_SLOT_SIGNATURE(GetFecModeFromPhy, STATUS_CODE, u8, u8, u32 *);
ZEL_SLOT_SIGNATURE(SetFecModeToPhy, STATUS_CODE, u8, u8, u32);
ZEL_SLOT_SIGNATURE(GetMediaType, u32);
ZEL_SLOT_SIGNATURE(SetLineLoopback, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(GetLinkMode, LINK_MODE);
ZEL_SLOT_SIGNATURE(SetLinkMode, STATUS_CODE, LINK_MODE);
/* Gets an array of ZEL_SUPPORTED_LINK_MODES_MAX modes of the access layer. */
ZEL_SLOT_SIGNATURE(GetSupportedLinkModes, STATUS_CODE, LINK_MODE *, u32 *);
ZEL_SLOT_SIGNATURE(SetWakeUpFilters, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(ClearWakeUpStatus, STATUS_CODE);
ZEL_SLOT_SIGNATURE(GetWakeUpStatus, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(SetEeeParameter, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(GetEeeParameter, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(GetEeeStatus, STATUS_CODE, u8 *);
ZEL_SLOT_SIGNATURE(SetEeeParametersDefaults, STATUS_CODE);
ZEL_SLOT_SIGNATURE(SetEeeSupport, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(ConfigureK1, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(ConfigureJumboFrames, STATUS_CODE, u8);
ZEL_SLOT_SIGNATURE(CheckOverheating, STATUS_CODE, u8 *);
ZEL_SLOT_SIGNATURE(GetOverheatingMitigation, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(GetFecCapabilities, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(GetFecMode, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(SetFecMode, STATUS_CODE, u32);
#endif

#endif
