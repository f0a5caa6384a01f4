// The types of the EEPROM-word, OTP and PHY-register slots the generic
// operations reach through their public calls.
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

#endif
