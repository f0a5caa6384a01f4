/* The 10-gigabit module's virtual functions: enabling them on a ZV59 or WQ70
 * physical function and finding them, the device record of a VF location,
 * and the VF adapter, which reaches its registers only through its parent:
 * its open, function table, register translation, life cycle, units,
 * queues, link, statistics and mail. */
#ifndef ZEL_MODULE3_DULME_VF_H
#define ZEL_MODULE3_DULME_VF_H

#include "dulme_adapter.h"
#include "dulme_queue.h"

#define DULME_VF_MAC_TYPE 0x30064u
#define DULME_VF_OFFLOADS 0x2055u
#define DULME_VF_MAX_PACKET 0x4000u
#define DULME_VF_MAX 64u

/* ---- The physical function's side ---- */
ZEL_API STATUS_CODE _ZelDulmeEnableVirtualDevices(ADAPTER_HANDLE handle, u32 count, u8 enable);
ZEL_API STATUS_CODE _ZelDulmeScanForEnabledVirtualDevices(ADAPTER_HANDLE handle, void *locations, u32 *count);
ZEL_API STATUS_CODE _ZelDulmeGetVirtualDeviceInformation(DEVICE_LOCATION location, ZEL_DEVICE *device);
/* The VF number a VF location carries: 16 for the first VF. */
ZEL_API s32 _ZelDulmeVfNumberOfLocation(const DEVICE_LOCATION *location);
/* A VF's address from its PF's: locally administered, the maker's OUI kept,
 * the low three bytes counted up by the VF's index + 1. */
ZEL_API void _ZelDulmeComputeVfMacAddress(const u8 *base, u32 index, u8 *address);

/* ---- The VF adapter ---- */
/* A VF register offset in its parent's register space (pool: VF number - 16). */
ZEL_API u32 dulme_virt_get_mac_register_offset(u32 offset, u32 pool);
ZEL_API u8 _ZelDulmeIsVirtAdapter(const ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelDulmeVirtInitializeAdapter(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle,
                                                   INIT_FLAGS flags);
ZEL_API void _ZelDulmeVirtInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);
ZEL_API STATUS_CODE _ZelDulmeVirtReleaseAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeVirtStartAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeVirtStopAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeVirtResetAdapter(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelDulmeVirtInitHardware(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelDulmeVirtReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelDulmeVirtWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE _ZelDulmeVirtSetTransmitUnit(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelDulmeVirtSetReceiveUnit(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelDulmeVirtSetInterrupts(ADAPTER_HANDLE handle, u8 enable);
ZEL_API u8 _ZelDulmeVirtIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit);
ZEL_API STATUS_CODE _ZelDulmeVirtSetCurrentTxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelDulmeVirtSetCurrentRxQueue(ADAPTER_HANDLE handle, u32 queue);
ZEL_API STATUS_CODE _ZelDulmeVirtSetTxDescriptorType(ADAPTER_HANDLE handle, u32 type);
ZEL_API STATUS_CODE _ZelDulmeVirtSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type);
ZEL_API STATUS_CODE _ZelDulmeVirtSetupReceiveStructuresPerQueue(ADAPTER_STRUCTURE *adapter, u32 queue);
ZEL_API void _ZelDulmeVirtSetupRxDefaultsOnQueue(ADAPTER_STRUCTURE *adapter, u32 queue);
ZEL_API void _ZelDulmeVirtGiveRxDescToHardware(ADAPTER_HANDLE handle, u32 queue, u32 index);
ZEL_API void _ZelDulmeVirtWriteTransmitRegisterDefaults(ADAPTER_STRUCTURE *adapter, TX_QUEUE_CONTROL *control,
                                                        u32 queue);
ZEL_API STATUS_CODE _ZelDulmeVirtGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state);
ZEL_API STATUS_CODE _ZelDulmeVirtResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state);
ZEL_API STATUS_CODE _ZelDulmeVirtGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *capabilities);
ZEL_API u32 _ZelDulmeVirtGetMediaType(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelDulmeVirtHasLinkChanged(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeVirtReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *address);
ZEL_API STATUS_CODE _ZelDulmeVirtUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 transmit, u8 receive);
ZEL_API STATUS_CODE _ZelDulmeVirtGetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 size);
ZEL_API STATUS_CODE _ZelDulmeVirtInitializeOffloadCapabilities(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelDulmeVirtGetAdapterFamily(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelDulmeSendVirtualFunctionMail(ADAPTER_HANDLE handle, void *mail);
ZEL_API STATUS_CODE _ZelDulmeRcvVirtualFunctionMail(ADAPTER_HANDLE handle, void *mail);
/* What the PF's data path adds for a VF: one packet of `length` bytes sent
 * or received, into the counters of good packets and octets. */
ZEL_API void _ZelDulmeVirtCountFrame(ADAPTER_STRUCTURE *adapter, u8 transmit, u32 length);

#endif
