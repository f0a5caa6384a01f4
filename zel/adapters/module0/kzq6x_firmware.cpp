// Gigabit firmware, thermal, identity and virtual-function answers: host
// interface commands to the manageability firmware, the JQ40 firmware status,
// the firmware version texts, the firmware the host loads,
// thermal data and overheating of the JQ80 family, the unit-level
// traceability data, the part-number text, the bus information, the
// virtual-function count and the physical function's mailbox, and small
// identity answers.
#include <string.h>

#include "kzq6x_adapter.h"
#include "kzq6x_flash.h"
#include "public_call.h"
#include "shared/tavo_api.h"
#include "shared/tavo_osdep.h"
#include "shared/tavo_regs.h"
#include "zel_debug.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_pciexp.h"

namespace {

using namespace zel::module0;

constexpr u32 kHostCommandBytes = 256;
constexpr u32 kThermalStatus = 0x8110;
constexpr u32 kThermalThresholds[3] = {0x8104, 0x8108, 0x810C};
constexpr u32 kUltLow = 0x5B7C;
constexpr u32 kUltHigh = 0x5B80;
constexpr u32 kVfMailboxInterrupt = 0xC80;
constexpr u32 kVfCountDword = 92;
constexpr u32 kVfTotalDword = 91;
constexpr u32 kVersionText = 30;
constexpr u16 kJq80VersionPointerWord = 0x51;
constexpr u16 kJq40FirmwarePointerWord = 0x10;
constexpr u32 kJq40VersionOffset = 0x290;
constexpr u32 kFlashOffset = 0x20000;

// The low `bits` bits of value in reverse order.
u32 Reverse(u64 value, u32 bits)
{
    u32 result = 0;
    for (u32 i = 0; i < bits; i++)
        result |= (u32)((value >> i) & 1) << (bits - 1 - i);
    return result;
}

u64 Bits(u64 value, u32 low, u32 high)
{
    return (value >> low) & ((1ull << (high - low + 1)) - 1);
}

// The physical function's mail record: VF number, length in words, the words.
struct MailRecord {
    u16 vf;
    u16 length;
    u32 words[1];
};

} // namespace

u8 _ZelKzq6xUpdateHostInterfaceChecksum(const u8 *bytes, u32 length)
{
    u8 sum = 0;
    for (u32 i = 0; bytes && i < length; i++)
        sum = (u8)(sum + bytes[i]);
    return (u8)(0 - sum);
}

STATUS_CODE _ZelKzq6xHostInterfaceCommand(ADAPTER_HANDLE handle, u8 command)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    tavo_hw *hw = HwOf(adapter);
    if (!hw->mac.mng_firmware_present)
        return KZQ6X_FIRMWARE_COMMAND_FAILED;
    u32 buffer[kHostCommandBytes / 4] = {};
    u8 *bytes = reinterpret_cast<u8 *>(buffer);
    bytes[0] = command;
    bytes[3] = _ZelKzq6xUpdateHostInterfaceChecksum(bytes, 4);
    return tavo_host_interface_command(hw, buffer, kHostCommandBytes) == TAVO_OK ? ZEL_SUCCESS
                                                                                 : KZQ6X_FIRMWARE_COMMAND_FAILED;
}

STATUS_CODE _ZelKzq6xHostInterfaceClockOff(ADAPTER_HANDLE handle)
{
    const STATUS_CODE status = _ZelKzq6xHostInterfaceCommand(handle, 0);
    if (status == ZEL_SUCCESS)
        _ZelKzq6xHostInterfaceCommand(handle, 0x2F);
    return status;
}

STATUS_CODE _ZelJQ40GetFirmwareStatus(ADAPTER_HANDLE handle, u32 *status_out)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    STATUS_CODE status = !adapter ? ZEL_INVALID_ADAPTER_HANDLE : !status_out ? ZEL_INVALID_PARAMETER : ZEL_SUCCESS;
    // A firmware status that cannot be read says nothing of the firmware:
    // its failure is answered, not a corrupted firmware.
    u32 fwsm = 0;
    if (status == ZEL_SUCCESS)
        status = ZelReadMacRegister32(adapter, TAVO_FWSM, &fwsm);
    if (status == ZEL_SUCCESS) {
        if (fwsm & TAVO_FWSM_FW_VALID) {
            ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Firmware is valid.\n");
            *status_out = 0;
        } else {
            ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Firmware is corrupted!.\n");
            *status_out = 1;
        }
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_FLASH, "Error: _ZelJQ40GetFirmwareStatus returned %x\n", status);
    return status;
}

STATUS_CODE _ZelJQ80ReadThermalData(ADAPTER_HANDLE handle, void *data)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_DIAG, "Entering _ZelJQ80ReadThermalData");
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    tavo_hw *hw = HwOf(adapter);
    if (!data || !hw->mac.ops.get_thermal_sensor_data || tavo_get_thermal_sensor_data(hw) != TAVO_OK)
        return ZEL_NOT_IMPLEMENTED;
    memcpy(data, hw->mac.thermal_data, sizeof(hw->mac.thermal_data));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelJQ80GetOverheatingMitigation(ADAPTER_HANDLE handle, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    tavo_hw *hw = HwOf(adapter);
    if (hw->phy.media_type != tavo_media_type_copper) {
        *value = 4;
        return ZEL_SUCCESS;
    }
    if (tavo_get_hw_semaphore_generic(hw) != TAVO_OK)
        return ZEL_RESOURCE_UNAVAILABLE;
    const u32 status = ReadRegister(adapter, kThermalStatus);
    if (status & 0x1) {
        *value = 2;
    } else if (status & 0x2) {
        *value = 1;
    } else {
        const u32 t0 = ReadRegister(adapter, kThermalThresholds[0]);
        const u32 t1 = ReadRegister(adapter, kThermalThresholds[1]);
        const u32 t2 = ReadRegister(adapter, kThermalThresholds[2]);
        const bool tripped = ((t2 & (1u << 24)) && (status & (1u << 13))) ||
                             ((t1 & (1u << 24)) && (status & (1u << 21))) ||
                             ((t0 & (1u << 24)) && (status & (1u << 29)));
        *value = tripped ? 3 : 0;
    }
    tavo_put_hw_semaphore_generic(hw);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelJQ80CheckOverheating(ADAPTER_HANDLE handle, u8 *overheated)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!overheated)
        return ZEL_INVALID_PARAMETER;
    tavo_hw *hw = HwOf(adapter);
    if (tavo_get_hw_semaphore_generic(hw) != TAVO_OK)
        return ZEL_RESOURCE_UNAVAILABLE;
    *overheated = (ReadRegister(adapter, kThermalStatus) & 0x20202000u) ? 1 : 0;
    tavo_put_hw_semaphore_generic(hw);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetUltData(ADAPTER_HANDLE handle, ZEL_ULT_DATA *data)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!data)
        return ZEL_INVALID_PARAMETER;
    if (CodeOf(adapter) <= 60)
        return ZEL_NOT_IMPLEMENTED;
    // A half that cannot be read answers its failure, not a value half 0.
    const u32 offsets[2] = {kUltLow, kUltHigh};
    u32 half[2] = {};
    if (const STATUS_CODE read = ReadRegisters(adapter, offsets, half, 2); read != ZEL_SUCCESS)
        return read;
    const u64 raw = (u64)half[0] | (u64)half[1] << 32;
    if (raw == 0)
        return ZEL_NOT_IMPLEMENTED;
    memset(data, 0, sizeof(*data));
    data->RawValue = raw;
    data->Field1 = (u8)Reverse(Bits(raw, 0, 1), 2);
    data->Field2 = (u8)Reverse(Bits(raw, 2, 5), 4);
    data->Field3 = (u8)Reverse(Bits(raw, 6, 11), 6);
    data->Field4 = (u16)Reverse(Bits(raw, 12, 21), 10);
    const u32 wide = Reverse(Bits(raw, 22, 35), 14);
    data->Field5 = wide >> 4;
    data->Field5Low = (u8)(wide & 0xF);
    const u32 a = Reverse(Bits(raw, 36, 42), 7);
    data->FieldA = (u8)(a & 0x3F);
    data->FieldABit6 = (a >> 6) & 1;
    const u32 b = Reverse(Bits(raw, 43, 49), 7);
    data->FieldB = (u8)(b & 0x3F);
    data->FieldBBit6 = (b >> 6) & 1;
    data->Bit50 = (u8)((raw >> 50) & 1);
    if (data->Field2 < 6 || data->Field2 > 12)
        return ZEL_NOT_IMPLEMENTED;
    data->Valid = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xReadPartNumberString(ADAPTER_HANDLE handle, char *text, u32 *length)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!length || !text)
        return ZEL_INVALID_PARAMETER;
    const u32 code = CodeOf(adapter);
    if (code == 69 || (code == 68 && ZelGetFlashProgrammingMode(handle) == 2)) {
        // The text is terminated whatever the buffer held before.
        ZelStringCopySafe(text, *length, "N/A", 3);
        if (*length > 3)
            text[3] = '\0';
        return ZEL_SUCCESS;
    }
    switch (tavo_read_pba_string(HwOf(adapter), reinterpret_cast<u8 *>(text), *length)) {
    case TAVO_OK:
        return ZEL_SUCCESS;
    case TAVO_E_NOT_IMPLEMENTED:
        return ZEL_NOT_IMPLEMENTED;
    case TAVO_E_NO_SPACE:
        *length = 11;
        return ZEL_NOT_ENOUGH_SPACE;
    default:
        return KZQ6X_PART_NUMBER_FAILED;
    }
}

STATUS_CODE _ZelKzq6xGetBusInfo(ADAPTER_HANDLE handle, u8)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    tavo_hw *hw = HwOf(adapter);
    tavo_get_bus_info(hw);
    if (CodeOf(adapter) <= 60)
        hw->bus.func = ZEL_LOCATION_FUNCTION(adapter->Location);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xGetVfDeviceCount(ADAPTER_HANDLE handle, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value || CodeOf(adapter) != 62)
        return ZEL_INVALID_PARAMETER;
    return ZelReadPciExConfig32(adapter->Location, kVfCountDword, value);
}

u32 _ZelKzq6xGetNumOfSupportedVfs(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || CodeOf(adapter) != 62)
        return 0;
    u32 dword = 0;
    if (ZelReadPciExConfig32(adapter->Location, kVfTotalDword, &dword) != ZEL_SUCCESS)
        return 0;
    const u32 total = dword >> 16;
    const u32 room = _ZelKzq6xGetEepromFlashSize(handle) >> 16;
    if (room == 0) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, " _ZelKzq6xGetNumOfSupportedVfs: Flash did not have any memory for VFs.");
        return 0;
    }
    return total < room ? total : room;
}

// "DATE:d-m-y REV:x.y" from the block the NVM's word 0x51 leads to.
STATUS_CODE _ZelJQ80GetFirmwareVersion(ADAPTER_HANDLE handle, char *version)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!version)
        return ZEL_INVALID_PARAMETER;
    u16 pointer = 0, block = 0, date1 = 0, date2 = 0, revision = 0;
    STATUS_CODE status = ZelReadEeprom16(handle, kJq80VersionPointerWord, &pointer);
    if (status == ZEL_SUCCESS)
        status = ZelReadEeprom16(handle, (u32)pointer + 1, &block);
    if (status == ZEL_SUCCESS)
        status = ZelReadEeprom16(handle, (u32)block + 5, &date1);
    if (status == ZEL_SUCCESS)
        status = ZelReadEeprom16(handle, (u32)block + 6, &date2);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "Failed to read EEPROM.");
        return status;
    }
    status = ZelReadEeprom16(handle, (u32)block + 7, &revision);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "Failed to read EEPROM.");
    ZelPrintStringFormattedSafe(version, kVersionText, "DATE:%d-%d-%d REV:%d.%d", date1 >> 8, date1 & 0xFF,
                                date2 & 0xFF, revision >> 8, revision & 0xFF);
    return status;
}

// "REV:x.y" from the firmware module the NVM's word 0x10 points at.
STATUS_CODE _ZelJQ40GetFirmwareVersion(ADAPTER_HANDLE handle, char *version)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!version)
        return ZEL_INVALID_PARAMETER;
    if (ZelGetFlashProgrammingMode(handle) == 2) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "Flash not present");
        return KZQ6X_FLASH_NOT_PRESENT;
    }
    u16 pointer = 0;
    STATUS_CODE status = ZelReadEeprom16(handle, kJq40FirmwarePointerWord, &pointer);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "Error reading EEPROM");
        return status;
    }
    u16 word = 0;
    status = ZelReadFlash16(handle, (u32)(pointer & 0x7FFF) * 4096 + kJq40VersionOffset, &word);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "Error reading FLASH");
        return status;
    }
    ZelPrintStringFormattedSafe(version, kVersionText, "REV:%d.%d", word >> 8, word & 0xFF);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelJQ41LoadFirmware(ADAPTER_HANDLE handle, void *image, void *length)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 bytes = length ? *static_cast<const u32 *>(length) : 0;
    switch (tavo_load_firmware(HwOf(adapter), static_cast<u32 *>(image), bytes)) {
    case TAVO_OK:
        return ZEL_SUCCESS;
    case TAVO_E_CONFIG:
        return ZEL_FEATURE_NOT_ENABLED;
    case TAVO_E_INVALID_ARGUMENT:
        return ZEL_INVALID_PARAMETER;
    default:
        return KZQ6X_FIRMWARE_COMMAND_FAILED;
    }
}

STATUS_CODE _ZelKzq6xSendPhysicalFunctionMail(ADAPTER_HANDLE handle, void *record)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!record)
        return ZEL_INVALID_PARAMETER;
    auto *mail = static_cast<MailRecord *>(record);
    tavo_hw *hw = HwOf(adapter);
    if (!hw->mbx.ops.write || hw->mbx.ops.write(hw, mail->words, mail->length, mail->vf) != TAVO_OK)
        return ZEL_TIMEOUT_ERROR;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xRcvPhysicalFunctionMail(ADAPTER_HANDLE handle, void *record)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!record)
        return ZEL_INVALID_PARAMETER;
    auto *mail = static_cast<MailRecord *>(record);
    tavo_hw *hw = HwOf(adapter);
    for (u32 poll = 0; poll < 1000; poll++) {
        if (ReadRegister(adapter, kVfMailboxInterrupt) & (1u << (mail->vf & 31))) {
            if (!hw->mbx.ops.read || hw->mbx.ops.read(hw, mail->words, mail->length, mail->vf) != TAVO_OK)
                return ZEL_TIMEOUT_ERROR;
            return ZEL_SUCCESS;
        }
        ZelDelayMilliseconds(1);
    }
    return ZEL_TIMEOUT_ERROR;
}

s32 _ZelKzq6xGetVfNumber(u32 routing_value)
{
    return ((s32)((routing_value >> 8) & 0x7F) - 16) >> 1;
}

u32 _ZelKzq6xGetAdapterFamily(ADAPTER_HANDLE)
{
    return 0;
}

u8 _ZelKzq6xIsFpgaDevice(ADAPTER_HANDLE handle)
{
    const tavo_hw *hw = _ZelIsHandleValid(handle) ? HwOf(_ZelHandleToStructurePtr(handle)) : nullptr;
    return hw && hw->mac.emulation_device ? 1 : 0;
}

STATUS_CODE _ZelKzq6xGetFlashOffset(ADAPTER_HANDLE, u32 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    *value = kFlashOffset;
    return ZEL_SUCCESS;
}
