// The types of the EEPROM, NVM-field and OTP slots beyond those the generic
// operations already name.
#ifndef ZEL_EEPROM_SLOTS_H
#define ZEL_EEPROM_SLOTS_H

#include "generic_slots.h"
#include "zel_eeprom_calls.h"

ZEL_SLOT_SIGNATURE(ReadAdapterMacAddress, STATUS_CODE, u8 *);
ZEL_SLOT_SIGNATURE(GetEepromSize, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(CalculateEepromSizeWord, STATUS_CODE, u16 *);
ZEL_SLOT_SIGNATURE(VerifyEepromSizeWord, STATUS_CODE);
ZEL_SLOT_SIGNATURE(IsEepromSizeWordReadOnly, u8);
ZEL_SLOT_SIGNATURE(ReadEepromBuffer16, STATUS_CODE, u32, u32, u16 *);
ZEL_SLOT_SIGNATURE(WriteEeprom16, STATUS_CODE, u32, u16);
ZEL_SLOT_SIGNATURE(WriteEepromBuffer16, STATUS_CODE, u32, u32, const u16 *);
ZEL_SLOT_SIGNATURE(UpdateEepromChecksum, STATUS_CODE);
ZEL_SLOT_SIGNATURE(ValidateEepromChecksum, STATUS_CODE);
ZEL_SLOT_SIGNATURE(CalculateEepromChecksum, STATUS_CODE, u16 *);
ZEL_SLOT_SIGNATURE(EvaluateManageabilityCrcs, STATUS_CODE, u16 *, u32, u8);
ZEL_SLOT_SIGNATURE(GetAsfEepromSupport, u32, void *, u32);
ZEL_SLOT_SIGNATURE(WriteEepromImage, STATUS_CODE, u16 *, u32, u8, void *);
ZEL_SLOT_SIGNATURE(WriteEepromImageKeepConfig, STATUS_CODE, u16 *, u32, u8, void *, u32, void *, u32);
ZEL_SLOT_SIGNATURE(WriteSharedEepromImage, STATUS_CODE, u16 *, u32, u8, u32, void *);
ZEL_SLOT_SIGNATURE(WriteEepromImageToBuffer, STATUS_CODE, u16 *, u32, u8, u16 *, u32);
ZEL_SLOT_SIGNATURE(ManuallyDetectEeprom, STATUS_CODE);
ZEL_SLOT_SIGNATURE(EraseEepromImage, STATUS_CODE);
ZEL_SLOT_SIGNATURE(ReadPartNumber, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(ReadPartNumberString, STATUS_CODE, char *, u32 *);
ZEL_SLOT_SIGNATURE(ReadETrackId, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(WriteETrackId, STATUS_CODE, u32);
ZEL_SLOT_SIGNATURE(UpdateChecksumInImage, STATUS_CODE, u8 *);
ZEL_SLOT_SIGNATURE(ReadMacAddressFromEeprom, STATUS_CODE, u32, u8 *);
ZEL_SLOT_SIGNATURE(WriteMacAddressToEeprom, STATUS_CODE, u32, const u8 *);
ZEL_SLOT_SIGNATURE(ReadMacAddressFromEepromByIndex, STATUS_CODE, u32, u8 *, u32);
ZEL_SLOT_SIGNATURE(WriteMacAddressToEepromByIndex, STATUS_CODE, u32, const u8 *, u32);
ZEL_SLOT_SIGNATURE(GetEepromVersion, STATUS_CODE, char *);
ZEL_SLOT_SIGNATURE(GetEepromVersionEx, STATUS_CODE, u16 *, u32, char *);
ZEL_SLOT_SIGNATURE(GetNetlistVersion, STATUS_CODE, u16 *, u32, char *);
ZEL_SLOT_SIGNATURE(GetOtpVersion, STATUS_CODE, char *);
ZEL_SLOT_SIGNATURE(IsEepromWordPointer, u8, u32);
ZEL_SLOT_SIGNATURE(IsAnvmSupported, u8);
ZEL_SLOT_SIGNATURE(ReadNvmImmediateFields, STATUS_CODE, u32, u8 *, u16, u16 *);
ZEL_SLOT_SIGNATURE(WriteNvmImmediateFields, STATUS_CODE, u8 *, u16, u16);
ZEL_SLOT_SIGNATURE(WriteNvmFeatureConfig, STATUS_CODE, u8 *, u16, u16);
ZEL_SLOT_SIGNATURE(ReadNvmFeatureConfig, STATUS_CODE, u32, u8 *, u16, u16 *);
ZEL_SLOT_SIGNATURE(InitializeOtp, STATUS_CODE);
ZEL_SLOT_SIGNATURE(GetOtpSize, STATUS_CODE, u32 *);
ZEL_SLOT_SIGNATURE(WriteOtp, STATUS_CODE, const u8 *, u32 *, const u8 *, u32 *);
ZEL_SLOT_SIGNATURE(WriteOtpToShadowRam, STATUS_CODE, const u8 *, u32);
ZEL_SLOT_SIGNATURE(GetOtpProtectionStatus, STATUS_CODE, void *);
ZEL_SLOT_SIGNATURE(GetAvailableOtpSize, STATUS_CODE, u32 *);

#endif
