// The access-layer operations the diagnostics library and the agent's adapter
// model use, through the access layer's public calls.
#include "access_slot_calls.h"

#include "public_call.h"
#include "zel_eeprom_calls.h"
#include "zel_offload_calls.h"
#include "zel_phy_calls.h"

namespace dorv::slot_calls {

STATUS_CODE ReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *address)
{
    return ZelReadAdapterMacAddress(handle, address);
}
STATUS_CODE ReadETrackId(ADAPTER_HANDLE handle, u32 *id)
{
    return ZelReadETrackId(handle, id);
}
STATUS_CODE ReadEeprom16(ADAPTER_HANDLE handle, u32 word, u16 *value)
{
    return ZelReadEeprom16(handle, word, value);
}
STATUS_CODE WriteEeprom16(ADAPTER_HANDLE handle, u32 word, u16 value)
{
    return ZelWriteEeprom16(handle, word, value);
}
STATUS_CODE ReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value)
{
    return ZelReadPhyRegister16Ex(handle, page, reg, value);
}
STATUS_CODE WritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value)
{
    return ZelWritePhyRegister16Ex(handle, page, reg, value);
}
STATUS_CODE GetPhyId(ADAPTER_HANDLE handle, u32 *id)
{
    return ZelGetPhyId(handle, id);
}
u32 GetPhyAddress(ADAPTER_HANDLE handle)
{
    return ZelGetPhyAddress(handle);
}
STATUS_CODE SetPhyAddress(ADAPTER_HANDLE handle, u32 address)
{
    return ZelSetPhyAddress(handle, address);
}
STATUS_CODE SetPhyDevice(ADAPTER_HANDLE handle, u32 device)
{
    return ZelSetPhyDevice(handle, device);
}
STATUS_CODE ReadI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 *value)
{
    return ZelReadI2CByte(handle, offset, device, value);
}
STATUS_CODE WriteI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 value)
{
    return ZelWriteI2CByte(handle, offset, device, value);
}
STATUS_CODE ReadI2CCombined(ADAPTER_HANDLE handle, u16 reg, u16 *value, u8 device)
{
    return ZelReadI2CCombined(handle, reg, value, device);
}
STATUS_CODE WriteI2CCombined(ADAPTER_HANDLE handle, u16 reg, u16 value, u8 device)
{
    return ZelWriteI2CCombined(handle, reg, value, device);
}
STATUS_CODE CountEnabledVirtualDevices(ADAPTER_HANDLE handle, u32 *count)
{
    using zel::core::kParameterCall;
    using zel::core::Required;
    return ZEL_FORWARD(ScanForEnabledVirtualDevices, kParameterCall, handle, static_cast<void *>(nullptr),
                       Required(count));
}

} // namespace dorv::slot_calls
