/* Public calls on the firmware's queues and state: the admin queue and the
 * typed control queues (initialise, shut down, send a command descriptor
 * with an optional data buffer, receive events), host interface commands,
 * and the firmware's version, status, recovery mode and lockdown state. */
#ifndef ZEL_FIRMWARE_CALLS_H
#define ZEL_FIRMWARE_CALLS_H

#include "zel_adapter.h"

/* Admin queue */
ZEL_API STATUS_CODE ZelInitializeAdminQ(ADAPTER_HANDLE handle, u32 length);
ZEL_API STATUS_CODE ZelShutdownAdminQ(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelClearSendAdminQ(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE ZelSendAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size, u8 *buffer,
                                     u32 buffer_size, s32 flags);
ZEL_API STATUS_CODE ZelReceiveAdminQCmd(ADAPTER_HANDLE handle, void *descriptor, u32 descriptor_size, u8 *buffer,
                                        u32 buffer_size, s32 *pending_events);

/* Control queues, by queue type */
ZEL_API STATUS_CODE ZelInitializeControlQ(ADAPTER_HANDLE handle, u32 queue_type, u32 length);
ZEL_API STATUS_CODE ZelShutdownControlQ(ADAPTER_HANDLE handle, u32 queue_type);
ZEL_API STATUS_CODE ZelClearSendControlQ(ADAPTER_HANDLE handle, u32 queue_type);
ZEL_API STATUS_CODE ZelSendControlQCmd(ADAPTER_HANDLE handle, u32 queue_type, void *descriptor, u32 descriptor_size,
                                       u8 *buffer, u32 buffer_size, s32 flags);
ZEL_API STATUS_CODE ZelReceiveControlQCmd(ADAPTER_HANDLE handle, u32 queue_type, void *descriptor,
                                          u32 descriptor_size, u8 *buffer, u32 buffer_size, s32 *pending_events);

/* Host interface */
ZEL_API STATUS_CODE ZelSendHostInterfaceCmd(ADAPTER_HANDLE handle, void *buffer, u32 size);

/* Firmware state */
ZEL_API STATUS_CODE ZelGetFirmwareVersion(ADAPTER_HANDLE handle, char *version);
ZEL_API STATUS_CODE ZelGetFirmwareStatus(ADAPTER_HANDLE handle, u32 *status);
ZEL_API STATUS_CODE ZelGetFirmwareRecoveryMode(ADAPTER_HANDLE handle, u32 *recovery_mode);
ZEL_API STATUS_CODE ZelGetFwLockdownSupport(ADAPTER_HANDLE handle, u8 *supported);
ZEL_API STATUS_CODE ZelGetFwLockdownStatus(ADAPTER_HANDLE handle, u8 *status);

#ifdef __cplusplus
ZEL_SLOT_SIGNATURE(InitializeAdminQ, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(ShutdownAdminQ, STATUS_CODE);
ZEL_SLOT_SIGNATURE(SendAdminQCmd, STATUS_CODE, void *, u32, u8 *, u32, s32);
ZEL_SLOT_SIGNATURE(ClearSendAdminQ, STATUS_CODE);
ZEL_SLOT_SIGNATURE(ReceiveAdminQCmd, STATUS_CODE, void *, u32, u8 *, u32, s32 *);
ZEL_SLOT_SIGNATURE(InitializeControlQ, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(ShutdownControlQ, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(SendControlQCmd, STATUS_CODE, u32, void *, u32, u8 *, u32, s32);
ZEL_SLOT_SIGNATURE(ClearSendControlQ, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(ReceiveControlQCmd, STATUS_CODE, u32, void *, u32, u8 *, u32, s32 *);
ZEL_SLOT_SIGNATURE(SendHostInterfaceCmd, STATUS_CODE, void *, u32);
ZEL_SLOT_SIGNATURE(GetFirmwareVersion, STATUS_CODE, char *);
ZEL_SLOT_SIGNATURE(GetFirmwareStatus, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(GetFirmwareRecoveryMode, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(GetFwLockdownSupport, STATUS_CODE, u8 *);
ZEL_SLOT_SIGNATURE(GetFwLockdownStatus, STATUS_CODE, u8 *);
#endif

#endif
