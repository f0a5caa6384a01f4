// The types of the slots the generic operations reach whose public calls
// live elsewhere (EEPROM words, OTP words and lock bits, PHY registers), and
// the forwards the generic operations use to reach them: each checks the
// handle and calls the slot, as the public call does.
#ifndef ZEL_GENERIC_SLOTS_H
#define ZEL_GENERIC_SLOTS_H

#include "public_call.h"

ZEL_SLOT_SIGNATURE(ReadEeprom16, STATUS_CODE, u32, u16 *);
ZEL_SLOT_SIGNATURE(UpdateEepromSizeWord, STATUS_CODE, u16 *, u32, void *);
ZEL_SLOT_SIGNATURE(IsOtpAvailable, STATUS_CODE, u8 *);
ZEL_SLOT_SIGNATURE(ReadOtp32, STATUS_CODE, u32, u32 *);
ZEL_SLOT_SIGNATURE(WriteOtp32, STATUS_CODE, u32, u32);
ZEL_SLOT_SIGNATURE(GetOtpLockBit, STATUS_CODE, u32, u8 *);
ZEL_SLOT_SIGNATURE(SetOtpLockBit, STATUS_CODE, u32, u8);
ZEL_SLOT_SIGNATURE(ReadOtp, STATUS_CODE, u8 *, u32 *, u8 *, u32 *);
ZEL_SLOT_SIGNATURE(ReadPhyRegister16, STATUS_CODE, u32, u16 *);
ZEL_SLOT_SIGNATURE(WritePhyRegister16, STATUS_CODE, u32, u16);

namespace zel::generic {

#define ZEL_GENERIC_FORWARD(slot, handle, ...) ZEL_FORWARD(slot, zel::core::kStatusCall, handle __VA_OPT__(, ) __VA_ARGS__)

inline STATUS_CODE ReadEeprom16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    return ZEL_GENERIC_FORWARD(ReadEeprom16, handle, offset, zel::core::Required(value));
}
inline STATUS_CODE UpdateEepromSizeWord(ADAPTER_HANDLE handle, u16 *image, u32 words, void *argument)
{
    return ZEL_GENERIC_FORWARD(UpdateEepromSizeWord, handle, image, words, argument);
}
inline STATUS_CODE IsOtpAvailable(ADAPTER_HANDLE handle, u8 *available)
{
    return ZEL_GENERIC_FORWARD(IsOtpAvailable, handle, zel::core::Required(available));
}
inline STATUS_CODE ReadOtp32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    return ZEL_GENERIC_FORWARD(ReadOtp32, handle, offset, zel::core::Required(value));
}
inline STATUS_CODE WriteOtp32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    return ZEL_GENERIC_FORWARD(WriteOtp32, handle, offset, value);
}
inline STATUS_CODE GetOtpLockBit(ADAPTER_HANDLE handle, u32 offset, u8 *bit)
{
    return ZEL_GENERIC_FORWARD(GetOtpLockBit, handle, offset, zel::core::Required(bit));
}
inline STATUS_CODE SetOtpLockBit(ADAPTER_HANDLE handle, u32 offset, u8 bit)
{
    return ZEL_GENERIC_FORWARD(SetOtpLockBit, handle, offset, bit);
}
inline STATUS_CODE ReadOtp(ADAPTER_HANDLE handle, u8 *buffer, u32 *bytes, u8 *locks, u32 *lock_count)
{
    return ZEL_GENERIC_FORWARD(ReadOtp, handle, buffer, bytes, locks, lock_count);
}
inline STATUS_CODE ReadPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 *value)
{
    return ZEL_GENERIC_FORWARD(ReadPhyRegister16, handle, reg, zel::core::Required(value));
}
inline STATUS_CODE WritePhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 value)
{
    return ZEL_GENERIC_FORWARD(WritePhyRegister16, handle, reg, value);
}

#undef ZEL_GENERIC_FORWARD

} // namespace zel::generic

#endif
