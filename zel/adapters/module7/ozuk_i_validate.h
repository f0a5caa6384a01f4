/* Validation of a new image's signed modules against the flash and the
 * firmware's opt-in to the minimum security revision. */
#ifndef ZEL_MODULE7_OZUK_I_VALIDATE_H
#define ZEL_MODULE7_OZUK_I_VALIDATE_H

#include "ozuk_adapter.h"

/* The image layout's signing-key field inside a module header: where it
 * lies and how long it is (compared whole between flash and image). */
#define OZUK_CSS_SIGNING_KEY_OFFSET 128u
#define OZUK_CSS_SIGNING_KEY_LENGTH 384u
/* The most words of the kept minimum security revisions read. */
#define OZUK_MIN_SEC_REV_WORDS 64u

u8 _ZelOzukIsOptInSupported(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukValidateImageForUpdate(ADAPTER_HANDLE handle, u32 flags, u8 *image, u32 size);
/* Modules: 0x4000 the NVM module, 0x80 the option ROM. */
STATUS_CODE _ZelOzukUpdateMinimalSecurityRevision(ADAPTER_HANDLE handle, u32 modules);
/* The access layer's form: a pointer to the 32-bit module mask. */
STATUS_CODE _ZelOzukUpdateMinimalSecurityRevisionSlot(ADAPTER_HANDLE handle, void *modules);

#endif
