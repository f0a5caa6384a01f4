/* The gigabit module's OTP operations of the flash-less parts (geometry,
 * dword and lock-bit reads and programming, protection, the shadow RAM
 * filled from an OTP image, the oNVM version text), the flash programming
 * mode that tells a flash-less part, and the names the filler finds them by. */
#ifndef ZEL_MODULE0_KZQ6X_OTP_H
#define ZEL_MODULE0_KZQ6X_OTP_H

#include "kzq6x_adapter.h"

ZEL_API STATUS_CODE _ZelJQ40InitializeOtp(ADAPTER_HANDLE handle);
ZEL_API STATUS_CODE _ZelJQ40IsOtpAvailable(ADAPTER_HANDLE handle, u8 *available);
ZEL_API STATUS_CODE _ZelJQ40ReadOtp32(ADAPTER_HANDLE handle, u32 offset, u32 *value);
ZEL_API STATUS_CODE _ZelJQ40WriteOtp32(ADAPTER_HANDLE handle, u32 offset, u32 value);
ZEL_API STATUS_CODE _ZelJQ40GetOtpLockBit(ADAPTER_HANDLE handle, u32 offset, u8 *lock_bit);
ZEL_API STATUS_CODE _ZelJQ40SetOtpLockBit(ADAPTER_HANDLE handle, u32 offset, u8 lock_bit);
ZEL_API STATUS_CODE _ZelJQ40GetOtpProtectionStatus(ADAPTER_HANDLE handle, void *protection);
ZEL_API STATUS_CODE _ZelJQ40PoolOnOtpWriteState(ADAPTER_HANDLE handle, u32 mask, u32 value, u32 timeout_us,
                                                u32 step_us);
ZEL_API STATUS_CODE _ZelJQ40WriteShadowRam16(ADAPTER_HANDLE handle, u32 word, u16 value);
ZEL_API STATUS_CODE _ZelJQ40WriteOtpToShadowRam(ADAPTER_HANDLE handle, const u8 *image, u32 length);
ZEL_API STATUS_CODE _ZelKzq6xGetOtpVersion(ADAPTER_HANDLE handle, char *text);
ZEL_API u32 _ZelJQ40GetFlashProgrammingMode(ADAPTER_HANDLE handle);

#ifdef __cplusplus
namespace zel::module0 {
/* The OTP operations by name; null for another name. */
const Operation *FindOtpOperation(const char *name);
const char *OtpOperationName(ZEL_SLOT_FUNCTION function);
} // namespace zel::module0
#endif

#endif
