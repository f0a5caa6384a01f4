/* Whole shadow-RAM images written to a 40-gigabit adapter (through the
 * firmware or the OS driver) or into a buffer, keeping what belongs to the
 * adapter: its MAC addresses, the pointer words of its flash modules, the
 * protected configuration blocks, the PF allocation and OEM technology
 * fields and the feature configuration; and the preserved-field area (PFA)
 * a flat image keeps, filled for a transition between flat and structured
 * NVMs. Images are arrays of 16-bit words with their word count. */
#ifndef ULVO_SR_IMAGE_H
#define ULVO_SR_IMAGE_H

#include "zel_adapter.h"

/* PFA submodule types. */
#define ULVO_PFA_FEATURE_CONFIG 0u
#define ULVO_PFA_IMMEDIATE_FIELDS 1u
#define ULVO_PFA_PF_MACS 15u
#define ULVO_PFA_MANAGEABILITY_MACS 16u
#define ULVO_PFA_SAN_MACS 17u
/* Where a flat image's PFA pointer lies, and where the PFA goes on the device. */
#define ULVO_SR_PFA_POINTER 64u
#define ULVO_SR_PFA_DEVICE_WORD 0x6800u

ZEL_API STATUS_CODE _ZelUlvoWriteSharedShadowRamImage(ADAPTER_HANDLE handle, u16 *image, u32 count, u8 skip_mac,
                                                      u32 skip_pointers, void *current);
ZEL_API STATUS_CODE _ZelUlvoBaseDriverWriteSharedEepromImage(ADAPTER_HANDLE handle, u16 *image, u32 count,
                                                             u8 skip_mac, u32 ignored, void *current);
ZEL_API STATUS_CODE _ZelUlvoWriteShadowRamImage(ADAPTER_HANDLE handle, u16 *image, u32 count, u8 skip_mac,
                                                void *current);
ZEL_API STATUS_CODE _ZelUlvoWriteShadowRamImageToBuffer(ADAPTER_HANDLE handle, u16 *image, u32 count, u8 skip_mac,
                                                        u16 *destination, u32 destination_count);
ZEL_API STATUS_CODE _ZelUlvoWriteShadowRamImageKeepConfig(ADAPTER_HANDLE handle, u16 *image, u32 count, u8 write,
                                                          void *current, u32 selection, void *blocks,
                                                          u32 block_count);
ZEL_API STATUS_CODE _ZelUlvoWritePointersToImage(ADAPTER_HANDLE handle, u16 *image, u32 count);
ZEL_API STATUS_CODE _ZelUlvoPreserveMfpConfig(ADAPTER_HANDLE handle, u16 *image, u32 count);
ZEL_API STATUS_CODE _ZelUlvoPreserveFeatureConfig(ADAPTER_HANDLE handle, void *image, u32 count);

/* The PFA (its first word the length L in words). */
ZEL_API STATUS_CODE _ZelUlvoFindPfaSubmoduleInBuffer(ADAPTER_HANDLE handle, u32 type, u16 *pfa, u32 length,
                                                     u16 **submodule, u32 *submodule_length);
ZEL_API STATUS_CODE _ZelUlvoWritePfaImmediateFieldValueInImage(ADAPTER_HANDLE handle, u16 *pfa, u32 length, u16 id,
                                                               u16 value);
ZEL_API STATUS_CODE _ZelUlvoCopyMacAddresFromDeviceToPfaBuffer(ADAPTER_HANDLE handle, u32 type, u32 index, u16 *pfa,
                                                               u32 length);
ZEL_API STATUS_CODE _ZelUlvoCopyMacAddresTableFromDeviceToPfaBuffer(ADAPTER_HANDLE handle, u32 type, u16 *pfa,
                                                                    u32 length);
ZEL_API STATUS_CODE _ZelUlvoCopyFeatureConfigFromDeviceToPfaBuffer(ADAPTER_HANDLE handle, u16 *pfa, u32 length);
ZEL_API STATUS_CODE _ZelUlvoCopyMfpConfigFromDeviceToPfaBuffer(ADAPTER_HANDLE handle, u16 *pfa, u32 length);

/* Transitions between flat and structured NVMs. */
ZEL_API STATUS_CODE _ZelUlvoPreserveFieldsInTransitionToFlat(ADAPTER_HANDLE handle, u32 flags, u16 *image, u32 count);
ZEL_API STATUS_CODE _ZelUlvoPreserveFieldsInTransitionToStructured(ADAPTER_HANDLE handle, u32 flags, u16 *image,
                                                                   u32 count);
ZEL_API STATUS_CODE _ZelUlvoKeepConfigInTransitionToFlat(ADAPTER_HANDLE handle, u16 *image, u32 count,
                                                         const u16 *current, u32 flags);

/* The operation-table rows of the image writes. */
ZEL_API void _ZelUlvoFillShadowRamImageSlots(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);

#endif
