// Function-table calls for the operations without public wrappers yet.
#include "access_slot_calls.h"

#include "function_table.h"
#include "zel_status.h"

namespace dorv::slot_calls {

namespace {

// Calls slot `number` of an open adapter as Result(handle, args...); the
// invalid-handle and empty-slot answers otherwise.
template <typename Result, typename... Args>
Result CallSlot(u32 number, Result invalid_handle, Result empty_slot, ADAPTER_HANDLE handle, Args... args)
{
    if (!_ZelIsHandleValidFunc(handle, __FILE__, __LINE__))
        return invalid_handle;
    ZEL_SLOT_FUNCTION slot = _ZelHandleToStructurePtr(handle)->Functions.Slot[number];
    if (!slot)
        return empty_slot;
    return reinterpret_cast<Result (*)(ADAPTER_HANDLE, Args...)>(slot)(handle, args...);
}

template <typename... Args> STATUS_CODE CallStatus(u32 number, ADAPTER_HANDLE handle, Args... args)
{
    return CallSlot<STATUS_CODE>(number, ZEL_INVALID_ADAPTER_HANDLE, ZEL_NOT_IMPLEMENTED, handle, args...);
}

} // namespace

STATUS_CODE ReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *address)
{
    return address ? CallStatus(ZEL_SLOT_ReadAdapterMacAddress, handle, address) : ZEL_INVALID_PARAMETER;
}
STATUS_CODE ReadETrackId(ADAPTER_HANDLE handle, u32 *id)
{
    return id ? CallStatus(ZEL_SLOT_ReadETrackId, handle, id) : ZEL_INVALID_PARAMETER;
}
STATUS_CODE ReadEeprom16(ADAPTER_HANDLE handle, u32 word, u16 *value)
{
    return value ? CallStatus(ZEL_SLOT_ReadEeprom16, handle, word, value) : ZEL_INVALID_PARAMETER;
}
STATUS_CODE WriteEeprom16(ADAPTER_HANDLE handle, u32 word, u16 value)
{
    return CallStatus(ZEL_SLOT_WriteEeprom16, handle, word, value);
}
STATUS_CODE ReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value)
{
    return value ? CallStatus(ZEL_SLOT_ReadPhyRegister16Ex, handle, page, reg, value) : ZEL_INVALID_PARAMETER;
}
STATUS_CODE WritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value)
{
    return CallStatus(ZEL_SLOT_WritePhyRegister16Ex, handle, page, reg, value);
}
STATUS_CODE GetPhyId(ADAPTER_HANDLE handle, u32 *id)
{
    return id ? CallStatus(ZEL_SLOT_GetPhyId, handle, id) : ZEL_INVALID_PARAMETER;
}
u32 GetPhyAddress(ADAPTER_HANDLE handle)
{
    return CallSlot<u32>(ZEL_SLOT_GetPhyAddress, 0xFFFFFFFFu, 0xFFFFFFFFu, handle);
}
STATUS_CODE SetPhyAddress(ADAPTER_HANDLE handle, u32 address)
{
    return CallStatus(ZEL_SLOT_SetPhyAddress, handle, address);
}
STATUS_CODE SetPhyDevice(ADAPTER_HANDLE handle, u32 device)
{
    return CallStatus(ZEL_SLOT_SetPhyDevice, handle, device);
}
STATUS_CODE ReadI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 *value)
{
    return value ? CallStatus(ZEL_SLOT_ReadI2CByte, handle, offset, device, value) : ZEL_INVALID_PARAMETER;
}
STATUS_CODE WriteI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 value)
{
    return CallStatus(ZEL_SLOT_WriteI2CByte, handle, offset, device, value);
}
STATUS_CODE ReadI2CCombined(ADAPTER_HANDLE handle, u16 reg, u16 *value, u8 device)
{
    return value ? CallStatus(ZEL_SLOT_ReadI2CCombined, handle, reg, value, device) : ZEL_INVALID_PARAMETER;
}
STATUS_CODE WriteI2CCombined(ADAPTER_HANDLE handle, u16 reg, u16 value, u8 device)
{
    return CallStatus(ZEL_SLOT_WriteI2CCombined, handle, reg, value, device);
}

} // namespace dorv::slot_calls
