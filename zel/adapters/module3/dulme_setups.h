/* Device set-ups of the 10-gigabit module that the diagnostics tests toggle:
 * LinkSec, the CM tag, the CTS/SIA test headers, double VLAN, wake-up
 * filters, the VXLAN port, interrupts and their throttle timer, the pause
 * time, the physical function's mail, the VF count and the side-band
 * statuses. */
#ifndef ZEL_MODULE3_DULME_SETUPS_H
#define ZEL_MODULE3_DULME_SETUPS_H

#include "zel_adapter.h"

/* The PF's mail record: the VF, the length in mailbox words, the words. */
typedef struct _DULME_VIRTUAL_MAIL {
    u16 VfNumber;
    u16 Length;
    u32 Message[16];
} DULME_VIRTUAL_MAIL;

STATUS_CODE _ZelDulmeSetupMacSecDefaults(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeSetupMacSecOffload(ADAPTER_HANDLE handle, u8 defaults, u8 on);
STATUS_CODE _ZelDulmeSetupCmTagOffload(ADAPTER_HANDLE handle, u8 on);
STATUS_CODE _ZelDulmeEnableCtsSiaHeader(ADAPTER_HANDLE handle, u32 mode, u8 on);
STATUS_CODE _ZelDulmeGetCtsSiaHeaderInfo(ADAPTER_HANDLE handle, u32 selector, void *header, void *control,
                                         void *length, void *second, void *third);
STATUS_CODE _ZelDulmeUpdateSiaHeaderInfo(ADAPTER_HANDLE handle, u32 header, u32 control);
STATUS_CODE _ZelDulmeEnableDoubleVlanTag(ADAPTER_HANDLE handle, u8 on);
STATUS_CODE _ZelDulmeSetWakeUpFilters(ADAPTER_HANDLE handle, u32 mask);
STATUS_CODE _ZelDulmeClearWakeUpStatus(ADAPTER_HANDLE handle);
STATUS_CODE _ZelDulmeGetWakeUpStatus(ADAPTER_HANDLE handle, u32 *status);
STATUS_CODE _ZelWQ72ConfigureVxlanUdpPort(ADAPTER_HANDLE handle, u16 port);
STATUS_CODE _ZelDulmeSetInterrupts(ADAPTER_HANDLE handle, u8 on);
STATUS_CODE _ZelDulmeStartInterruptThrottleTimer(ADAPTER_HANDLE handle, u32 vector, u32 interval);
STATUS_CODE _ZelDulmeGetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 *value);
STATUS_CODE _ZelDulmeSetFlowControlPauseTime(ADAPTER_HANDLE handle, u32 value);
STATUS_CODE _ZelDulmeSendPhysicalFunctionMail(ADAPTER_HANDLE handle, void *mail);
STATUS_CODE _ZelDulmeRcvPhysicalFunctionMail(ADAPTER_HANDLE handle, void *mail);
u32 _ZelDulmeGetNumOfSupportedVfs(ADAPTER_HANDLE handle);

#ifdef __cplusplus
namespace zel::dulme {

/* The generator of the CTS/SIA headers' random fields (the C library's
 * rand() unless a test puts its own); null puts rand() back. */
void SetHeaderRandom(int (*generator)(void));

} // namespace zel::dulme
#endif

#endif
