// Public calls on the PHY and the NVM and I2C devices behind it. Register
// accesses are traced; PHY NVM transfers are checked against the detected
// NVM size before the module sees them; ownership flags keep a second acquire
// or a stray release away from the hardware.
#include "generic_slots.h"
#include "mapped_register.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"
#include "zel_phy_calls.h"

namespace {

using namespace zel::core;

constexpr u32 kAllOnes = 0xFFFFFFFFu;
constexpr u32 kNvmMessages = 0x80180u;
constexpr CallAnswers<u32> kAddressQuery{kAllOnes, kAllOnes, kAllOnes};
constexpr CallAnswers<u32> kSfpTypeQuery{2, 2, 2};


// The two kinds of NVM behind a PHY, for the size-checked transfers.
struct PhyFlash {
    static constexpr const char *kRangeMessage = "Specified offset is not in range of FLASH.\n";
    static STATUS_CODE Size(ADAPTER_HANDLE handle, u32 *size) { return ZelGetPhyFlashSize(handle, size); }
};
struct PhyEeprom {
    static constexpr const char *kRangeMessage = "Specified offset is not in range of EEPROM.\n";
    static STATUS_CODE Size(ADAPTER_HANDLE handle, u32 *size) { return ZelGetPhyEepromSize(handle, size); }
};

// The NVM's size, or the refusal of a request that does not fit it: the size
// query's failure, or 1 with the message when fits(size) is false.
template <typename Nvm, typename Fits> STATUS_CODE CheckSize(ADAPTER_HANDLE handle, const char *message, Fits fits)
{
    u32 size = 0;
    const STATUS_CODE status = Nvm::Size(handle, &size);
    if (status != ZEL_SUCCESS)
        return status;
    if (!fits(size)) {
        ZelMaskedDebugPrint(kNvmMessages, "%s", message);
        return ZEL_INVALID_PARAMETER;
    }
    return ZEL_SUCCESS;
}

template <u32 Slot, typename Nvm> STATUS_CODE ReadNvm8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    if (!_ZelIsHandleValid(handle) || !value)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = CheckSize<Nvm>(handle, Nvm::kRangeMessage, [&](u32 size) { return offset <= size; });
    if (status != ZEL_SUCCESS)
        return status;
    return Forward<Slot>(ZEL_CALL_SITE, kParameterCall, handle, offset, value);
}

template <u32 Slot, typename Nvm> STATUS_CODE WriteNvm8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = CheckSize<Nvm>(handle, Nvm::kRangeMessage, [&](u32 size) { return offset < size; });
    if (status != ZEL_SUCCESS)
        return status;
    return Forward<Slot>(ZEL_CALL_SITE, kParameterCall, handle, offset, value);
}

template <u32 Slot, typename Nvm>
STATUS_CODE ReadNvmImage(ADAPTER_HANDLE handle, u8 *buffer, u32 buffer_size, ZEL_PROGRESS_CALLBACK progress)
{
    if (!_ZelIsHandleValid(handle) || !buffer)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = CheckSize<Nvm>(handle, "Buffer is too small to fit image.\n",
                                              [&](u32 size) { return buffer_size >= size; });
    if (status != ZEL_SUCCESS)
        return status;
    return Forward<Slot>(ZEL_CALL_SITE, kParameterCall, handle, buffer, buffer_size, progress);
}

template <u32 Slot, typename Nvm>
STATUS_CODE WriteNvmImage(ADAPTER_HANDLE handle, const u8 *image, u32 image_size, u8 option,
                          ZEL_PROGRESS_CALLBACK progress)
{
    if (!_ZelIsHandleValid(handle) || !image)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = CheckSize<Nvm>(handle, "Flash size is too small to fit image.\n",
                                              [&](u32 size) { return size >= image_size; });
    if (status != ZEL_SUCCESS)
        return status;
    return Forward<Slot>(ZEL_CALL_SITE, kParameterCall, handle, image, image_size, option, progress);
}

// The module's detection runs until it has succeeded once; the record is
// copied out also after a failed detection.
template <u32 Slot, typename Info>
STATUS_CODE DetectedInfo(ADAPTER_HANDLE handle, Info ADAPTER_STRUCTURE::*member, Info *info)
{
    if (!_ZelIsHandleValid(handle) || !info)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_STRUCTURE &adapter = *Adapter(handle);
    STATUS_CODE status = ZEL_SUCCESS;
    if ((adapter.*member).Detected != 1) {
        const auto detect = SlotOf<Slot>(handle);
        status = detect ? detect(handle) : ZEL_NOT_IMPLEMENTED;
    }
    *info = adapter.*member;
    return status;
}

// A PHY-ID NVM transfer: only where the PHY-ID NVM is supported now.
template <u32 Slot, typename... Args> STATUS_CODE PhyIdNvmCall(ADAPTER_HANDLE handle, const Args &...args)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (ZelIsPhyIdNvmSupported(handle) != 1)
        return ZEL_NOT_SUPPORTED_IN_MODE;
    return Forward<Slot>(ZEL_CALL_SITE, kStatusCall, handle, args...);
}

// The trace of a register access: the success line names the value, the
// failure line only where the access went (its format takes the leading
// arguments and leaves the value unused).
STATUS_CODE PhyCallsTraced(STATUS_CODE status, u32 mask, const char *done, const char *failed, u32 first, u32 second,
                   u32 third = 0)
{
    ZelMaskedDebugPrint(mask, status == ZEL_SUCCESS ? done : failed, first, second, third);
    return status;
}

} // namespace

// ---- Registers ----

STATUS_CODE ZelReadPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 *value)
{
    const RegisterReadWatch watch;
    return PhyCallsTraced(watch.Checked(ZEL_FORWARD(ReadPhyRegister16, kStatusCall, handle, reg, Required(value))),
                  ZEL_DEBUG_PHY_READS,
                  "Read PHY Register offset 0x%08x = 0x%04x\n", "FAILED to read PHY Register offset 0x%08x\n", reg,
                  value ? *value : 0);
}

STATUS_CODE ZelReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 *value)
{
    const RegisterReadWatch watch;
    return PhyCallsTraced(watch.Checked(ZEL_FORWARD(ReadPhyRegister16Ex, kStatusCall, handle, page, reg, Required(value))),
                  ZEL_DEBUG_PHY_READS, "Read PHY Register page 0x%04x, offset 0x%08x = 0x%04x\n",
                  "FAILED to read PHY Register page 0x%04x, offset 0x%08x\n", page, reg, value ? *value : 0);
}

STATUS_CODE ZelWritePhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 value)
{
    return PhyCallsTraced(ZEL_FORWARD(WritePhyRegister16, kStatusCall, handle, reg, value), ZEL_DEBUG_PHY_WRITES,
                  "Write PHY Register offset 0x%08x = 0x%04x\n", "FAILED to Write PHY Register offset 0x%08x\n", reg,
                  value);
}

STATUS_CODE ZelWritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u16 value)
{
    return PhyCallsTraced(ZEL_FORWARD(WritePhyRegister16Ex, kStatusCall, handle, page, reg, value), ZEL_DEBUG_PHY_WRITES,
                  "Write PHY Register page 0x%04x, offset 0x%08x = 0x%04x\n",
                  "FAILED to Write PHY Register page 0x%04x, offset 0x%08x\n", page, reg, value);
}

// ---- Address, device, identity, firmware ----

u32 ZelGetPhyAddress(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetPhyAddress, kAddressQuery, handle);
}

STATUS_CODE ZelSetPhyAddress(ADAPTER_HANDLE handle, u32 address)
{
    return ZEL_FORWARD(SetPhyAddress, kStatusCall, handle, address);
}

STATUS_CODE ZelSetPhyDevice(ADAPTER_HANDLE handle, u32 device)
{
    return ZEL_FORWARD(SetPhyDevice, kStatusCall, handle, device);
}

STATUS_CODE ZelGetPhyId(ADAPTER_HANDLE handle, u32 *id)
{
    return ZEL_FORWARD(GetPhyId, kParameterCall, handle, Required(id));
}

STATUS_CODE ZelGetPhyVendor(ADAPTER_HANDLE handle, u16 *vendor)
{
    if (!_ZelIsHandleValid(handle) || !vendor)
        return ZEL_INVALID_PARAMETER;
    u32 id = 0;
    ZelGetPhyId(handle, &id); // a failed read leaves the identifier 0
    *vendor = (u16)(id >> 16);
    return ZEL_SUCCESS;
}

STATUS_CODE ZelGetPhyFirmwareVersion(ADAPTER_HANDLE handle, void *version)
{
    return ZEL_FORWARD(GetPhyFirmwareVersion, kParameterCall, handle, Required(version));
}

STATUS_CODE ZelGetPhyFirmwareVersionEx(ADAPTER_HANDLE handle, u32 selector, void *version)
{
    return ZEL_FORWARD(GetPhyFirmwareVersionEx, kParameterCall, handle, selector, Required(version));
}

STATUS_CODE ZelGetPhyFirmwareVersionExString(ADAPTER_HANDLE handle, u32 selector, char *text, u32 size)
{
    return ZEL_FORWARD(GetPhyFirmwareVersionExString, kParameterCall, handle, selector, Required(text), size);
}

STATUS_CODE ZelReloadPhyImage(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(ReloadPhyImage, kStatusCall, handle);
}

u8 ZelCheckIfPhyResetIsBlocked(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(CheckIfPhyResetIsBlocked, kBooleanQuery, handle);
}

u32 ZelGetSfpType(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetSfpType, kSfpTypeQuery, handle);
}

// ---- I2C ----

STATUS_CODE ZelReadI2CEeprom8(ADAPTER_HANDLE handle, u8 address, u8 *value)
{
    return ZEL_FORWARD(ReadI2CEeprom8, kStatusCall, handle, (u32)address, Required(value));
}

STATUS_CODE ZelWriteI2CEeprom8(ADAPTER_HANDLE handle, u8 address, u8 value)
{
    return ZEL_FORWARD(WriteI2CEeprom8, kStatusCall, handle, (u32)address, value);
}

STATUS_CODE ZelReadI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 *value)
{
    const RegisterReadWatch watch;
    return watch.Checked(ZEL_FORWARD(ReadI2CByte, kStatusCall, handle, offset, device, Required(value)));
}

STATUS_CODE ZelReadI2CCombined(ADAPTER_HANDLE handle, u16 address, u16 *value, u8 device)
{
    const RegisterReadWatch watch;
    return watch.Checked(ZEL_FORWARD(ReadI2CCombined, kStatusCall, handle, address, Required(value), device));
}

STATUS_CODE ZelReadI2CByteByMdioPort(ADAPTER_HANDLE handle, u8 port, u8 device, u8 reg, u8 *value)
{
    return ZEL_FORWARD(ReadI2CByteByMdioPort, kStatusCall, handle, port, device, reg, Required(value));
}

STATUS_CODE ZelWriteI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 value)
{
    return ZEL_FORWARD(WriteI2CByte, kStatusCall, handle, offset, device, value);
}

STATUS_CODE ZelWriteI2CCombined(ADAPTER_HANDLE handle, u16 address, u16 value, u8 device)
{
    return ZEL_FORWARD(WriteI2CCombined, kStatusCall, handle, address, value, device);
}

// ---- NVM behind the PHY ----

u32 ZelGetPhyNvmType(ADAPTER_HANDLE handle)
{
    return _ZelIsHandleValid(handle) ? Adapter(handle)->PhyNvmType : 0;
}

STATUS_CODE ZelGetPhyFlashInfo(ADAPTER_HANDLE handle, PHY_FLASH_INFORMATION *info)
{
    return DetectedInfo<ZEL_SLOT_GetPhyFlashInfo>(handle, &ADAPTER_STRUCTURE::PhyFlash, info);
}

STATUS_CODE ZelGetPhyEepromInfo(ADAPTER_HANDLE handle, PHY_EEPROM_INFORMATION *info)
{
    return DetectedInfo<ZEL_SLOT_GetPhyEepromInfo>(handle, &ADAPTER_STRUCTURE::PhyEeprom, info);
}

STATUS_CODE ZelGetPhyFlashSize(ADAPTER_HANDLE handle, u32 *size)
{
    if (!_ZelIsHandleValid(handle) || !size)
        return ZEL_INVALID_PARAMETER;
    PHY_FLASH_INFORMATION info = {};
    const STATUS_CODE status = ZelGetPhyFlashInfo(handle, &info);
    *size = info.Size;
    return status;
}

STATUS_CODE ZelGetPhyEepromSize(ADAPTER_HANDLE handle, u32 *size)
{
    if (!_ZelIsHandleValid(handle) || !size)
        return ZEL_INVALID_PARAMETER;
    PHY_EEPROM_INFORMATION info = {};
    const STATUS_CODE status = ZelGetPhyEepromInfo(handle, &info);
    *size = info.Size;
    return status;
}

STATUS_CODE ZelAcquirePhyFlashOwnership(ADAPTER_HANDLE handle)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    PHY_FLASH_INFORMATION &flash = Adapter(handle)->PhyFlash;
    if (flash.OwnershipHeld == 1) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Warning! Trying to reacquire PHY FLASH ownership!\n");
        return ZEL_SUCCESS;
    }
    const STATUS_CODE status = ZEL_FORWARD(AcquirePhyFlashOwnership, kStatusCall, handle);
    if (status == ZEL_SUCCESS)
        flash.OwnershipHeld = 1;
    return status;
}

STATUS_CODE ZelReleasePhyFlashOwnership(ADAPTER_HANDLE handle)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    PHY_FLASH_INFORMATION &flash = Adapter(handle)->PhyFlash;
    if (flash.OwnershipHeld != 1) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Warning! Trying to release FLASH ownership that was not acquired!\n");
        return ZEL_SUCCESS;
    }
    const STATUS_CODE status = ZEL_FORWARD(ReleasePhyFlashOwnership, kStatusCall, handle);
    if (status == ZEL_SUCCESS)
        flash.OwnershipHeld = 0;
    return status;
}

STATUS_CODE ZelErasePhyFlash(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(ErasePhyFlash, kParameterCall, handle);
}

STATUS_CODE ZelReadPhyFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    return ReadNvm8<ZEL_SLOT_ReadPhyFlash8, PhyFlash>(handle, offset, value);
}

STATUS_CODE ZelReadPhyFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    return ZEL_FORWARD(ReadPhyFlash16, kParameterCall, handle, offset, Required(value));
}

STATUS_CODE ZelReadPhyFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    return ZEL_FORWARD(ReadPhyFlash32, kParameterCall, handle, offset, Required(value));
}

STATUS_CODE ZelWritePhyFlash8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    return WriteNvm8<ZEL_SLOT_WritePhyFlash8, PhyFlash>(handle, offset, value);
}

STATUS_CODE ZelWritePhyFlash16(ADAPTER_HANDLE handle, u32 offset, u16 value)
{
    return ZEL_FORWARD(WritePhyFlash16, kParameterCall, handle, offset, value);
}

STATUS_CODE ZelWritePhyFlash32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    return ZEL_FORWARD(WritePhyFlash32, kParameterCall, handle, offset, value);
}

STATUS_CODE ZelReadPhyFlashImage(ADAPTER_HANDLE handle, u8 *buffer, u32 size, ZEL_PROGRESS_CALLBACK progress)
{
    return ReadNvmImage<ZEL_SLOT_ReadPhyFlashImage, PhyFlash>(handle, buffer, size, progress);
}

STATUS_CODE ZelWritePhyFlashImage(ADAPTER_HANDLE handle, const u8 *image, u32 size, u8 option,
                                  ZEL_PROGRESS_CALLBACK progress)
{
    return WriteNvmImage<ZEL_SLOT_WritePhyFlashImage, PhyFlash>(handle, image, size, option, progress);
}

STATUS_CODE ZelErasePhyEeprom(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(ErasePhyEeprom, kParameterCall, handle);
}

STATUS_CODE ZelReadPhyEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    return ReadNvm8<ZEL_SLOT_ReadPhyEeprom8, PhyEeprom>(handle, offset, value);
}

STATUS_CODE ZelWritePhyEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    return WriteNvm8<ZEL_SLOT_WritePhyEeprom8, PhyEeprom>(handle, offset, value);
}

STATUS_CODE ZelReadPhyEepromImage(ADAPTER_HANDLE handle, u8 *buffer, u32 size, ZEL_PROGRESS_CALLBACK progress)
{
    return ReadNvmImage<ZEL_SLOT_ReadPhyEepromImage, PhyEeprom>(handle, buffer, size, progress);
}

STATUS_CODE ZelWritePhyEepromImage(ADAPTER_HANDLE handle, const u8 *image, u32 size, u8 option,
                                   ZEL_PROGRESS_CALLBACK progress)
{
    return WriteNvmImage<ZEL_SLOT_WritePhyEepromImage, PhyEeprom>(handle, image, size, option, progress);
}

STATUS_CODE ZelUploadPhyFirmwareModule(ADAPTER_HANDLE handle, u32 module, u8 *buffer, u32 size,
                                       ZEL_PROGRESS_CALLBACK progress)
{
    if (_ZelIsHandleValid(handle) && size == 0)
        return ZEL_INVALID_PARAMETER;
    return ZEL_FORWARD(UploadPhyFirmwareModule, kParameterCall, handle, module, Required(buffer), size, progress);
}

STATUS_CODE ZelDownloadPhyFirmwareModule(ADAPTER_HANDLE handle, u32 module, u8 *buffer, u32 *size)
{
    return ZEL_FORWARD(DownloadPhyFirmwareModule, kParameterCall, handle, module, Required(buffer), Required(size));
}

// ---- PHY-ID NVM ----

u8 ZelIsPhyIdNvmSupported(ADAPTER_HANDLE handle)
{
    if (!_ZelIsHandleValid(handle)) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Invalid adapter handle passed to ZelIsPhyIdNvmSupported function.\n");
        return 0;
    }
    u32 recovery = 0;
    if (ZelGetFirmwareRecoveryMode(handle, &recovery) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Can't get reocovery mode type.\n");
        return 0;
    }
    if (recovery)
        return 0;
    return ZEL_FORWARD(IsPhyIdNvmSupported, kBooleanQuery, handle);
}

STATUS_CODE ZelWritePhyIdNvm8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    return PhyIdNvmCall<ZEL_SLOT_WritePhyIdNvm8>(handle, offset, value);
}

STATUS_CODE ZelReadPhyIdNvm8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    return PhyIdNvmCall<ZEL_SLOT_ReadPhyIdNvm8>(handle, offset, value);
}

STATUS_CODE ZelWritePhyIdNvmImage(ADAPTER_HANDLE handle, const u8 *image, u32 size, ZEL_PROGRESS_CALLBACK progress)
{
    return PhyIdNvmCall<ZEL_SLOT_WritePhyIdNvmImage>(handle, image, size, progress);
}

STATUS_CODE ZelReadPhyIdNvmImage(ADAPTER_HANDLE handle, u8 *buffer, u32 size, ZEL_PROGRESS_CALLBACK progress)
{
    return PhyIdNvmCall<ZEL_SLOT_ReadPhyIdNvmImage>(handle, buffer, size, progress);
}

// ---- PHY interface ownership ----

STATUS_CODE ZelAcquirePhyInterfaceOwnership(ADAPTER_HANDLE handle)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    ADAPTER_STRUCTURE &adapter = *Adapter(handle);
    if (adapter.PhyInterfaceOwned == 1)
        return ZEL_SUCCESS;
    const STATUS_CODE status = ZEL_FORWARD(AcquirePhyInterfaceOwnership, kStatusCall, handle);
    if (status == ZEL_SUCCESS)
        adapter.PhyInterfaceOwned = 1;
    return status;
}

STATUS_CODE ZelReleasePhyInterfaceOwnership(ADAPTER_HANDLE handle)
{
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    ADAPTER_STRUCTURE &adapter = *Adapter(handle);
    if (adapter.PhyInterfaceOwned == 0)
        return ZEL_SUCCESS;
    const STATUS_CODE status = ZEL_FORWARD(ReleasePhyInterfaceOwnership, kStatusCall, handle);
    if (status == ZEL_SUCCESS)
        adapter.PhyInterfaceOwned = 0;
    return status;
}
