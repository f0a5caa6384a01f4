// The serial EEPROM the fibre PHY loads its microcode from, reached through
// four of the PHY's registers: finding the PHY on the MDIO bus or behind the
// I2C interface, routing PHY register accesses to it, EEPROM bytes and
// images (an image is written with byte 0 last, so an interrupted write
// leaves an image the PHY will not load), erase and reload; and the firmware
// version records of the fibre PHY and of the external 10GBASE-T PHY.
#include <stdio.h>

#include "phy_flash.h"
#include "phy_flash_internal.h"
#include "zel_debug.h"
#include "zel_phy_calls.h"

namespace {

using zel::core::Adapter;
using zel::phy_nvm::Ownership;

constexpr u32 kPhyEepromTrace = ZEL_DEBUG_SDK_TRACE;
constexpr u32 kInit = ZEL_DEBUG_INIT;
constexpr u32 kErrors = ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES;

constexpr u32 kIdentity = 0x0000;
constexpr u32 kCommand = 0x5005;
constexpr u32 kStatus = 0x5006;
constexpr u32 kAddress = 0x5007;
constexpr u32 kReadData = 0x5008;
constexpr u32 kWriteData = 0x5009;
constexpr u32 kHostWriting = 0x0011;
constexpr u32 kImageWritten = 0x0014;
constexpr u32 kReload = 0x000D;
constexpr u32 kVersion = 0x0024;
constexpr u16 kCommandRead = 1;
constexpr u16 kCommandWrite = 2;
constexpr u16 kDone = 0x0001;
constexpr u16 kImageWrittenValue = 0xD232;
constexpr u16 kReloadValue = 0xDEAD;
constexpr u32 kPhyEepromDonePolls = 501; // 1 ms apart
constexpr u32 kProgressStep = 256;
constexpr u32 kPhyEepromOwnershipStep = 512;
constexpr u32 kPhyEepromOwnershipPauseMs = 5;
constexpr u32 kMdioAddresses = 32;

constexpr u32 kExternalDevice = 30;
constexpr u32 kExternalVersion = 0x0020;
constexpr u32 kExternalBuild = 0xC885;
constexpr u32 kExternalPatch = 0xC88F;

void Entering(const char *name)
{
    ZelMaskedDebugPrint(kPhyEepromTrace, "Entering: %s\n", name);
}

void Found(ADAPTER_HANDLE adapter, u32 address)
{
    ADAPTER_STRUCTURE &record = *Adapter(adapter);
    record.PhyEepromAddress = address;
    record.PhyEeprom.Size = ZEL_PHY_EEPROM_SIZE;
    record.PhyEeprom.Detected = 1;
    ZelMaskedDebugPrint(kInit, "Detected Orrimo PHY at address 0x%04X\n", address);
}

// Nothing answered: the address found before, if any, still stands.
STATUS_CODE NotFound(ADAPTER_HANDLE adapter)
{
    const ADAPTER_STRUCTURE &record = *Adapter(adapter);
    if (record.PhyEeprom.Detected == 1) {
        ZelMaskedDebugPrint(kInit, "Detected Orrimo PHY at address 0x%04X\n", record.PhyEepromAddress);
        return ZEL_SUCCESS;
    }
    ZelMaskedDebugPrint(kInit, "Unable to detect Orrimo PHY!\n");
    return ZEL_HARDWARE_FAILURE;
}

// Reads the command status until the done bit shows, waiting 1 ms after
// each read without it.
STATUS_CODE WaitDone(ADAPTER_HANDLE adapter, STATUS_CODE timeout)
{
    for (u32 poll = 0; poll < kPhyEepromDonePolls; poll++) {
        u16 status_value = 0;
        const STATUS_CODE status = ZelReadPhyRegister16(adapter, kStatus, &status_value);
        if (status != ZEL_SUCCESS)
            return status;
        if (status_value & kDone)
            return ZEL_SUCCESS;
        ZelDelayMilliseconds(1);
    }
    return timeout;
}

// Gives ownership back for a moment so the PHY's firmware reaches the EEPROM.
STATUS_CODE Pause(ADAPTER_HANDLE adapter)
{
    ZelReleasePhyFlashOwnership(adapter);
    ZelDelayMilliseconds(kPhyEepromOwnershipPauseMs);
    return ZelAcquirePhyFlashOwnership(adapter);
}

void Report(ZEL_PROGRESS_CALLBACK progress, u32 done, u32 total)
{
    if (progress)
        progress((u32)((u64)done * 100 / total));
}

u32 Valid(u32 value)
{
    return value | ZEL_PHY_VERSION_VALID;
}

u32 Value(u32 field)
{
    return field & ~ZEL_PHY_VERSION_VALID;
}

using VersionRecordReader = STATUS_CODE (*)(ADAPTER_HANDLE, u32, void *);

// The first `fields` values of a version record in hexadecimal, separated by
// dots, into the caller's text; a record that cannot be read (an index other
// than 0 among the reasons) leaves the text as it was and still answers 0.
STATUS_CODE VersionText(VersionRecordReader reader, u32 fields, ADAPTER_HANDLE adapter, u32 index, char *text,
                        u32 size)
{
    if (!text)
        return ZEL_INVALID_PARAMETER;
    PHY_FIRMWARE_VERSION_RECORD record = {};
    if (reader(adapter, index, &record) != ZEL_SUCCESS || size == 0)
        return ZEL_SUCCESS;
    char line[64] = "";
    size_t used = 0;
    for (u32 field = 0; field < fields; field++)
        used += (size_t)snprintf(line + used, sizeof line - used, field ? ".%X" : "%X", Value(record.Field[field]));
    snprintf(text, size, "%s", line);
    return ZEL_SUCCESS;
}

} // namespace

// ---- Finding the PHY and reaching its registers ----

STATUS_CODE _ZelOrrimoDetectMdioPhyEeprom(ADAPTER_HANDLE adapter)
{
    Entering("_ZelOrrimoDetectMdioPhyEeprom");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 phy_id = 0;
    ZelGetPhyId(adapter, &phy_id);
    u16 identity = 0;
    const STATUS_CODE first = ZelReadPhyRegister16Ex(adapter, 0, kIdentity, &identity);
    if (first == ZEL_SUCCESS && identity == ZEL_PHY_EEPROM_PHY_ID) {
        Found(adapter, ZelGetPhyAddress(adapter));
        return ZEL_SUCCESS;
    }
    for (u32 address = 0; address < kMdioAddresses; address++) {
        if (ZelSetPhyAddress(adapter, address) != ZEL_SUCCESS)
            continue;
        if (ZelReadPhyRegister16Ex(adapter, 0, kIdentity, &identity) == ZEL_SUCCESS &&
            identity == ZEL_PHY_EEPROM_PHY_ID) {
            Found(adapter, address);
            return ZEL_SUCCESS;
        }
    }
    const STATUS_CODE status = NotFound(adapter);
    return first != ZEL_SUCCESS ? first : status;
}

STATUS_CODE _ZelOrrimoDetectI2CPhyEeprom(ADAPTER_HANDLE adapter)
{
    Entering("_ZelOrrimoDetectI2CPhyEeprom");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 phy_id = 0;
    ZelGetPhyId(adapter, &phy_id);
    u16 identity = 0;
    if (ZelReadI2CCombined(adapter, kIdentity, &identity, ZEL_PHY_EEPROM_I2C_FIRST) == ZEL_SUCCESS &&
        identity == ZEL_PHY_EEPROM_PHY_ID) {
        Found(adapter, ZEL_PHY_EEPROM_I2C_FIRST);
        return ZEL_SUCCESS;
    }
    for (u32 device = 0; device <= 0xFE; device += 2) {
        if (ZelReadI2CCombined(adapter, kIdentity, &identity, (u8)device) == ZEL_SUCCESS &&
            identity == ZEL_PHY_EEPROM_PHY_ID) {
            Found(adapter, device);
            return ZEL_SUCCESS;
        }
    }
    NotFound(adapter);
    return ZEL_HARDWARE_FAILURE;
}

u32 _ZelOrrimoGetI2CPhyAddress(ADAPTER_HANDLE adapter)
{
    PHY_EEPROM_INFORMATION info = {};
    ZelGetPhyEepromInfo(adapter, &info);
    return _ZelIsHandleValid(adapter) ? Adapter(adapter)->PhyEepromAddress : 0;
}

STATUS_CODE _ZelOrrimoReadMdioPhyRegister16(ADAPTER_HANDLE adapter, u32 reg, u16 *value)
{
    const STATUS_CODE status = ZelSetPhyAddress(adapter, Adapter(adapter)->PhyEepromAddress);
    if (status != ZEL_SUCCESS)
        return status;
    return ZelReadPhyRegister16Ex(adapter, 0, reg, value);
}

STATUS_CODE _ZelOrrimoWriteMdioPhyRegister16(ADAPTER_HANDLE adapter, u32 reg, u16 value)
{
    const STATUS_CODE status = ZelSetPhyAddress(adapter, Adapter(adapter)->PhyEepromAddress);
    if (status != ZEL_SUCCESS)
        return status;
    return ZelWritePhyRegister16Ex(adapter, 0, reg, value);
}

STATUS_CODE _ZelOrrimoReadI2CPhyRegister16(ADAPTER_HANDLE adapter, u32 reg, u16 *value)
{
    return ZelReadI2CCombined(adapter, (u16)reg, value, (u8)Adapter(adapter)->PhyEepromAddress);
}

STATUS_CODE _ZelOrrimoReadI2CPhyRegister16Ex(ADAPTER_HANDLE adapter, u32, u32 reg, u16 *value)
{
    return _ZelOrrimoReadI2CPhyRegister16(adapter, reg, value);
}

STATUS_CODE _ZelOrrimoWriteI2CPhyRegister16(ADAPTER_HANDLE adapter, u32 reg, u16 value)
{
    return ZelWriteI2CCombined(adapter, (u16)reg, value, (u8)Adapter(adapter)->PhyEepromAddress);
}

STATUS_CODE _ZelOrrimoWriteI2CPhyRegister16Ex(ADAPTER_HANDLE adapter, u32, u32 reg, u16 value)
{
    return _ZelOrrimoWriteI2CPhyRegister16(adapter, reg, value);
}

// ---- EEPROM bytes ----

STATUS_CODE _ZelOrrimoReadPhyEeprom8Unlocked(ADAPTER_HANDLE adapter, u16 address, u8 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = ZelWritePhyRegister16(adapter, kAddress, address);
    if (status != ZEL_SUCCESS || (status = ZelWritePhyRegister16(adapter, kCommand, kCommandRead)) != ZEL_SUCCESS ||
        (status = WaitDone(adapter, ZEL_PHY_EEPROM_READ_FAILED)) != ZEL_SUCCESS)
        return status;
    u16 data = 0;
    if ((status = ZelReadPhyRegister16(adapter, kReadData, &data)) != ZEL_SUCCESS)
        return status;
    *value = (u8)data;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOrrimoWritePhyEeprom8Unlocked(ADAPTER_HANDLE adapter, u16 address, u8 value)
{
    STATUS_CODE status = ZelWritePhyRegister16(adapter, kAddress, address);
    if (status != ZEL_SUCCESS || (status = ZelWritePhyRegister16(adapter, kWriteData, value)) != ZEL_SUCCESS ||
        (status = ZelWritePhyRegister16(adapter, kCommand, kCommandWrite)) != ZEL_SUCCESS)
        return status;
    return WaitDone(adapter, ZEL_PHY_EEPROM_WRITE_FAILED);
}

STATUS_CODE _ZelOrrimoReadPhyEeprom8(ADAPTER_HANDLE adapter, u32 address, u8 *value)
{
    Entering("_ZelOrrimoReadPhyEeprom8");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    Ownership ownership(adapter);
    if (ownership.status() != ZEL_SUCCESS)
        return ownership.status();
    return _ZelOrrimoReadPhyEeprom8Unlocked(adapter, (u16)address, value);
}

STATUS_CODE _ZelOrrimoWritePhyEeprom8(ADAPTER_HANDLE adapter, u32 address, u8 value)
{
    Entering("_ZelOrrimoWritePhyEeprom8");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    Ownership ownership(adapter);
    if (ownership.status() != ZEL_SUCCESS)
        return ownership.status();
    return _ZelOrrimoWritePhyEeprom8Unlocked(adapter, (u16)address, value);
}

STATUS_CODE _ZelOrrimoErasePhyEeprom(ADAPTER_HANDLE adapter)
{
    Entering("_ZelOrrimoErasePhyEeprom");
    return _ZelOrrimoWritePhyEeprom8(adapter, 0, 0);
}

// ---- Images ----

STATUS_CODE _ZelOrrimoReadPhyEepromImage(ADAPTER_HANDLE adapter, u8 *buffer, u32 count,
                                         ZEL_PROGRESS_CALLBACK progress)
{
    Entering("_ZelOrrimoReadPhyEepromImage");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer && count > 0)
        return ZEL_INVALID_PARAMETER;
    Ownership ownership(adapter);
    if (ownership.status() != ZEL_SUCCESS)
        return ownership.status();
    STATUS_CODE status = ZEL_SUCCESS;
    for (u32 j = 0; j < count; j++) {
        if ((status = _ZelOrrimoReadPhyEeprom8Unlocked(adapter, (u16)j, &buffer[j])) != ZEL_SUCCESS)
            break;
        if (j % kProgressStep == 0)
            Report(progress, j, count);
        if (j % kPhyEepromOwnershipStep == 0 && (status = Pause(adapter)) != ZEL_SUCCESS)
            break;
    }
    return status;
}

// Byte 0 is written 0 first and its own value last: an image cut short is one
// the PHY does not load. The EEPROM needs no erase before a write, so the
// slot's erase flag is not looked at.
STATUS_CODE _ZelOrrimoWritePhyEepromImage(ADAPTER_HANDLE adapter, const u8 *image, u32 length, u8,
                                          ZEL_PROGRESS_CALLBACK progress)
{
    Entering("_ZelOrrimoWritePhyEepromImage");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!image || length == 0)
        return ZEL_INVALID_PARAMETER;
    Ownership ownership(adapter);
    if (ownership.status() != ZEL_SUCCESS)
        return ownership.status();
    STATUS_CODE status = ZelWritePhyRegister16(adapter, kHostWriting, 1);
    if (status != ZEL_SUCCESS)
        return status;
    STATUS_CODE failure = _ZelOrrimoWritePhyEeprom8Unlocked(adapter, 0, 0);
    for (u32 j = 1; j < length && failure == ZEL_SUCCESS; j++) {
        if (j % kProgressStep == 0)
            Report(progress, j, length);
        if (j % kPhyEepromOwnershipStep == 0 && (failure = Pause(adapter)) != ZEL_SUCCESS)
            break;
        failure = _ZelOrrimoWritePhyEeprom8Unlocked(adapter, (u16)j, image[j]);
    }
    if (failure == ZEL_SUCCESS && (status = _ZelOrrimoWritePhyEeprom8Unlocked(adapter, 0, image[0])) != ZEL_SUCCESS)
        return status;
    if (progress)
        progress(100);
    if ((status = ZelWritePhyRegister16(adapter, kHostWriting, 0)) != ZEL_SUCCESS)
        return status;
    status = ZelWritePhyRegister16(adapter, kImageWritten, kImageWrittenValue);
    ownership.Release();
    if (failure != ZEL_SUCCESS)
        return failure;
    if (status != ZEL_SUCCESS)
        return status;
    return _ZelOrrimoReloadPhyEeprom(adapter);
}

STATUS_CODE _ZelOrrimoReloadPhyEeprom(ADAPTER_HANDLE adapter)
{
    Entering("_ZelOrrimoReloadPhyEeprom");
    ZelDelayMilliseconds(100);
    const STATUS_CODE status = ZelWritePhyRegister16(adapter, kReload, kReloadValue);
    if (status == ZEL_SUCCESS)
        ZelDelayMilliseconds(500);
    return status;
}

// ---- Firmware versions ----

// The slot hands the version over untyped: it is one 16-bit word here.
STATUS_CODE _ZelOrrimoGetPhyFirmwareVersion(ADAPTER_HANDLE adapter, void *versionWord)
{
    u16 *version = static_cast<u16 *>(versionWord);
    Entering("_ZelOrrimoGetPhyFirmwareVersion");
    if (!_ZelIsHandleValid(adapter))
        return ZEL_INVALID_ADAPTER_HANDLE;
    const auto detect = zel::core::SlotOf<ZEL_SLOT_GetPhyEepromInfo>(adapter);
    if (!detect)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = detect(adapter);
    if (status == ZEL_SUCCESS)
        status = version ? ZelReadPhyRegister16Ex(adapter, 0, kVersion, version) : ZEL_INVALID_PARAMETER;
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kErrors, "ERROR: Can't read PHY global control 2 register.\n");
    return status;
}

STATUS_CODE _ZelOrrimoGetPhyFirmwareVersionEx(ADAPTER_HANDLE adapter, u32 index, void *versionRecord)
{
    auto *record = static_cast<PHY_FIRMWARE_VERSION_RECORD *>(versionRecord);
    Entering("_ZelOrrimoGetPhyFirmwareVersionEx");
    if (index != 0 || !record)
        return ZEL_INVALID_PARAMETER;
    u16 version = 0;
    const STATUS_CODE status = _ZelOrrimoGetPhyFirmwareVersion(adapter, &version);
    if (status != ZEL_SUCCESS)
        return status;
    record->Field[0] = Valid(version >> 12 & 0xF);
    record->Field[1] = Valid(version >> 8 & 0xF);
    record->Field[2] = Valid(version & 0xFF);
    record->Field[3] = 0;
    record->Field[4] = 0;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOrrimoGetPhyFirmwareVersionExString(ADAPTER_HANDLE adapter, u32 index, char *text, u32 size)
{
    Entering("_ZelOrrimoGetPhyFirmwareVersionExString");
    return VersionText(_ZelOrrimoGetPhyFirmwareVersionEx, 3, adapter, index, text, size);
}

STATUS_CODE _ZelLodrevanGetPhyFirmwareVersionEx(ADAPTER_HANDLE adapter, u32 index, void *versionRecord)
{
    auto *record = static_cast<PHY_FIRMWARE_VERSION_RECORD *>(versionRecord);
    Entering("_ZelLodrevanGetPhyFirmwareVersionEx");
    if (index != 0 || !record)
        return ZEL_INVALID_PARAMETER;
    u16 version = 0;
    u16 build = 0;
    u16 patch = 0;
    STATUS_CODE status = ZelReadPhyRegister16Ex(adapter, kExternalDevice, kExternalVersion, &version);
    if (status != ZEL_SUCCESS ||
        (status = ZelReadPhyRegister16Ex(adapter, kExternalDevice, kExternalBuild, &build)) != ZEL_SUCCESS ||
        (status = ZelReadPhyRegister16Ex(adapter, kExternalDevice, kExternalPatch, &patch)) != ZEL_SUCCESS)
        return status;
    record->Field[0] = Valid(version >> 8);
    record->Field[1] = Valid(version & 0xFF);
    record->Field[2] = Valid(build >> 4 & 0xF);
    record->Field[3] = Valid(build & 0xF);
    record->Field[4] = Valid(patch & 0xFF);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelLodrevanGetPhyFirmwareVersionExString(ADAPTER_HANDLE adapter, u32 index, char *text, u32 size)
{
    Entering("_ZelLodrevanGetPhyFirmwareVersionExString");
    return VersionText(_ZelLodrevanGetPhyFirmwareVersionEx, 5, adapter, index, text, size);
}
