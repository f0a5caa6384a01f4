/* Updates of a running 40-gigabit NVM from a combo image: the update types,
 * the flags of the whole-image write, validation by check mask, the bank
 * switch, the flat update, minimal security revisions, opt-in and the OEM
 * post-update step. */
#ifndef ULVO_SECURE_UPDATE_H
#define ULVO_SECURE_UPDATE_H

#include "zel_adapter.h"

/* What an image needs. */
#define ULVO_UPDATE_FLAT 1u
#define ULVO_UPDATE_STRUCTURED 2u
#define ULVO_UPDATE_TO_FLAT 3u
#define ULVO_UPDATE_TO_STRUCTURED 4u

/* Flags of the whole-image write. */
#define ULVO_UPDATE_NO_MAC 0x02u
#define ULVO_UPDATE_NO_MODULE7 0x04u
#define ULVO_UPDATE_NO_FEATURES 0x08u
#define ULVO_UPDATE_NO_VALIDATION 0x20u
#define ULVO_UPDATE_NO_PF_ALLOCATION 0x80000000u

ZEL_API u8 _ZelUlvoIsOptInSupported(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoRunOemPostUpdate(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoGetMinimalRollbackRevision(ADAPTER_HANDLE handle, u32 module, u32 ignored, u32 *revision);
ZEL_API STATUS_CODE _ZelUlvoUpdateMinimalSecurityRevision(ADAPTER_HANDLE handle, u32 mask);
/* The same in its slot's form: the public call passes the module mask by
 * pointer (a u32). */
ZEL_API STATUS_CODE _ZelUlvoUpdateMinimalSecurityRevisionSlot(ADAPTER_HANDLE handle, void *modules);
ZEL_API STATUS_CODE _ZelUlvoGetRequiredUpdateType(ADAPTER_HANDLE handle, u32 *type, u8 *image, u32 length);
/* Mask bits: 0x01 security revision, 0x02 FPA sizes, 0x04 LAD module ID,
 * 0x08 module size, 0x10 device ID, 0x20 signing key. */
ZEL_API STATUS_CODE _ZelUlvoValidateImageForUpdate(ADAPTER_HANDLE handle, u32 mask, u8 *image, u32 length);
ZEL_API STATUS_CODE _ZelUlvoSwitchNvmBank(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelUlvoWriteFlatFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                                ZEL_PROGRESS_CALLBACK progress);

/* The whole update and its flows (ulvo_nvm_update.cpp). */
ZEL_API STATUS_CODE _ZelUlvoWriteSharedFlashImageEx(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                                    ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoWriteStructuredFlashImage(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                                      ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoTransitionToFlatNvm(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                                ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoTransitionToStructuredNvm(ADAPTER_HANDLE handle, u8 *image, u32 length, u32 flags,
                                                      ZEL_PROGRESS_CALLBACK progress);
ZEL_API STATUS_CODE _ZelUlvoPreUpdateEmpImage(ADAPTER_HANDLE handle, u8 *image, u32 length);
ZEL_API void _ZelUlvoFillNvmUpdateSlots(ADAPTER_STRUCTURE *adapter, INIT_FLAGS flags);

#endif
