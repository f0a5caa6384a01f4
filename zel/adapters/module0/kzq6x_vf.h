/* The gigabit module's virtual functions: the SR-IOV capability the module
 * reads on a ZV16 physical function, the VF register window, and the
 * operations of the VF adapter and of SR-IOV enabling and VF discovery. */
#ifndef ZEL_MODULE0_KZQ6X_VF_H
#define ZEL_MODULE0_KZQ6X_VF_H

#include "kzq6x_adapter.h"

/* The SR-IOV extended capability, at a fixed place; configuration dwords. */
#define KZQ6X_SRIOV_CAPABILITY_ID 0x0010u
#define KZQ6X_SRIOV_HEADER_DWORD 0x58u
#define KZQ6X_SRIOV_CONTROL_DWORD 0x5Au
#define KZQ6X_SRIOV_NUM_VFS_DWORD 0x5Cu
#define KZQ6X_SRIOV_OFFSETS_DWORD 0x5Du
#define KZQ6X_SRIOV_PAGE_SIZE_DWORD 0x60u
#define KZQ6X_SRIOV_VF_BAR0_DWORD 0x61u
#define KZQ6X_SRIOV_VF_BAR3_DWORD 0x64u
#define KZQ6X_SRIOV_VF_ENABLE 0x1u
#define ZEL_PCIE_CONFIG_SIZE 4096u

#define KZQ6X_CODE_ZV16_PF 62u
#define KZQ6X_ZV16_VF_DEVICE_ID 0x1350u
#define KZQ6X_VF_WINDOW_SIZE 0x4000u
#define KZQ6X_VF_QUEUES 2u

/* ---- SR-IOV enabling and discovery (physical-function slots) ---- */
ZEL_API STATUS_CODE _ZelKzq6xEnableVirtualDevices(ADAPTER_HANDLE handle, u32 count, u8 enable);
ZEL_API STATUS_CODE _ZelKzq6xScanForEnabledVirtualDevices(ADAPTER_HANDLE handle, void *devices, u32 *count);
/* The VF number a VF location carries (negative for none). */
ZEL_API s32 _ZelKzq6xVfNumberOfLocation(const DEVICE_LOCATION *location);

/* ---- The VF adapter ---- */
ZEL_API void _ZelKzq6xVirtInitAdapterFunctions(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);
ZEL_API STATUS_CODE _ZelKzq6xVirtReleaseAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xVirtStartAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xVirtStopAdapter(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xVirtResetAdapter(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelKzq6xVirtInitHardware(ADAPTER_STRUCTURE *adapter);
ZEL_API STATUS_CODE _ZelKzq6xVirtReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelKzq6xVirtWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API u32 _ZelKzq6xVirtGetMsixMemorySize(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xVirtSetTransmitUnit(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelKzq6xVirtSetReceiveUnit(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelKzq6xVirtSetInterrupts(ADAPTER_HANDLE handle, u8 enable);
ZEL_API STATUS_CODE _ZelKzq6xVirtSetRxDescriptorType(ADAPTER_HANDLE handle, u32 type);
ZEL_API STATUS_CODE _ZelKzq6xVirtSetTxDescriptorType(ADAPTER_HANDLE handle, u32 type);
ZEL_API STATUS_CODE _ZelKzq6xVirtResetLink(ADAPTER_HANDLE handle, LINK_SETTINGS *settings, LINK_STATE *state);
ZEL_API STATUS_CODE _ZelKzq6xVirtGetLinkState(ADAPTER_HANDLE handle, LINK_STATE *state);
ZEL_API STATUS_CODE _ZelKzq6xVirtGetLinkCapabilities(ADAPTER_HANDLE handle, u32 *capabilities);
ZEL_API u8 _ZelKzq6xVirtHasLinkChanged(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xVirtReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *address);
ZEL_API STATUS_CODE _ZelKzq6xVirtGetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 size);
ZEL_API STATUS_CODE _ZelKzq6xVirtUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 tx, u8 rx);
ZEL_API u32 _ZelKzq6xVirtGetMediaType(ADAPTER_HANDLE handle);
ZEL_API u8 _ZelKzq6xVirtIsQueueEnabled(ADAPTER_HANDLE handle, u32 queue, u8 transmit);
ZEL_API u32 _ZelKzq6xVirtCalculateMaxPacketSize(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xVirtInitializeOffloadCapabilities(ADAPTER_HANDLE handle);
ZEL_API u32 _ZelKzq6xVirtGetAdapterMsiXInterruptMask(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelKzq6xSendVirtualFunctionMail(ADAPTER_HANDLE handle, void *mail);
ZEL_API STATUS_CODE _ZelKzq6xRcvVirtualFunctionMail(ADAPTER_HANDLE handle, void *mail);
ZEL_API u32 _ZelKzq6xVirtGetAdapterFamily(ADAPTER_HANDLE handle);
ZEL_API void _ZelKzq6xVirtSetupRxDefaultsOnQueue(ADAPTER_STRUCTURE *adapter, u32 queue);

/* Statistics block indexes the VF fills. */
#define KZQ6X_STAT_GOOD_PACKETS_RECEIVED 26u
#define KZQ6X_STAT_MULTICAST_RECEIVED 28u
#define KZQ6X_STAT_GOOD_PACKETS_TRANSMITTED 29u
#define KZQ6X_STAT_GOOD_OCTETS_RECEIVED 30u
#define KZQ6X_STAT_GOOD_OCTETS_TRANSMITTED 31u

#endif
