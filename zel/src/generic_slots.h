// The types of the EEPROM-word, OTP and PHY-register slots the generic
// operations reach, and the forwards to the PHY-register slots they use: each
// checks the handle and calls the slot, as the public call does.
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
