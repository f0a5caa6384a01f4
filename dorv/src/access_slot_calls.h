// The EEPROM, PHY, I2C and identity operations of the access layer that the
// diagnostics library and the agent's adapter model use, in one place: each
// is the access layer's public call of that name.
#ifndef DORV_ACCESS_SLOT_CALLS_H
#define DORV_ACCESS_SLOT_CALLS_H

#include "zel_adapter.h"

namespace dorv::slot_calls {

STATUS_CODE ReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *address);
STATUS_CODE ReadETrackId(ADAPTER_HANDLE handle, u32 *id);
STATUS_CODE ReadEeprom16(ADAPTER_HANDLE handle, u32 word, u16 *value);
STATUS_CODE WriteEeprom16(ADAPTER_HANDLE handle, u32 word, u16 value);
STATUS_CODE ReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value);
STATUS_CODE WritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value);
STATUS_CODE GetPhyId(ADAPTER_HANDLE handle, u32 *id);
// The PHY address; 0xFFFFFFFF when the adapter has none (or no such slot).
u32 GetPhyAddress(ADAPTER_HANDLE handle);
STATUS_CODE SetPhyAddress(ADAPTER_HANDLE handle, u32 address);
STATUS_CODE SetPhyDevice(ADAPTER_HANDLE handle, u32 device);
STATUS_CODE ReadI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 *value);
STATUS_CODE WriteI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 value);
STATUS_CODE ReadI2CCombined(ADAPTER_HANDLE handle, u16 reg, u16 *value, u8 device);
STATUS_CODE WriteI2CCombined(ADAPTER_HANDLE handle, u16 reg, u16 value, u8 device);
// The number of enabled virtual functions of a physical function: the scan
// slot asked with no location array (the public scan call refuses a null
// array). Success or 0xC86A0002 both come with the count.
STATUS_CODE CountEnabledVirtualDevices(ADAPTER_HANDLE handle, u32 *count);

} // namespace dorv::slot_calls

#endif
