// The access operations behind the register screens: a table that defaults to
// the access layer's public calls and that programs and tests may replace, and
// the read and write of one register by its kind.
#include <string.h>

#include "orvu_register.h"
#include "zel_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "phy_flash.h"
#include "zel_phy_calls.h"
#include "zel_pci.h"
#include "zel_pciexp.h"

namespace {

// The access layer's PHY calls in the shapes the screens use.
STATUS_CODE SetPhyAddress(ORVU_ADAPTER_HANDLE handle, u16 address)
{
    return ZelSetPhyAddress(handle, address);
}
STATUS_CODE PhyFirmwareVersion(ORVU_ADAPTER_HANDLE handle, u16 *version)
{
    // Room for whatever record the module fills; the version is its first word.
    u8 record[64] = {};
    const STATUS_CODE status = ZelGetPhyFirmwareVersion(handle, record);
    if (version)
        memcpy(version, record, sizeof(*version));
    return status;
}
u8 ExtractPhyPage(ORVU_ADAPTER_HANDLE handle, u16 reg, u16 *value)
{
    return _ZelExtractPhyPage(handle, reg, value) == 1 ? 1 : 0;
}
STATUS_CODE WriteEepromWord(ORVU_ADAPTER_HANDLE handle, u32 word, u16 value)
{
    return ZelWriteEeprom16(handle, word, value);
}
// The PHY EEPROM's I2C address the adapter structure holds once the
// EEPROM's information was read (0 when none was found).
STATUS_CODE PhyEepromI2cAddress(ORVU_ADAPTER_HANDLE handle, u8 *address)
{
    if (!address)
        return ZEL_INVALID_PARAMETER;
    if (!_ZelIsHandleValid(handle))
        return ZEL_INVALID_ADAPTER_HANDLE;
    *address = (u8)_ZelOrrimoGetI2CPhyAddress(handle);
    return ZEL_SUCCESS;
}
u32 ModuleNumber(ORVU_ADAPTER_HANDLE handle)
{
    DEVICE_LOCATION location;
    if (ZelGetAdapterLocation(handle, &location) != ZEL_SUCCESS)
        return 0xFFFFFFFFu;
    return ZelGetDeviceFamily(&location);
}
// The PHY address each port of a 40-gigabit adapter answers at, which its
// module records once it has read the external PHY's information; 0 while
// the adapter structure holds no such list.
u8 PortPhyAddresses(ORVU_ADAPTER_HANDLE handle, u32 *ports)
{
    if (!ports || !_ZelIsHandleValid(handle))
        return 0;
    const ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (!adapter || !adapter->ExternalPhyInfoValid)
        return 0;
    memcpy(ports, adapter->PhyAddressByPort, sizeof(adapter->PhyAddressByPort));
    return 1;
}

const ORVU_REGISTER_ACCESS kDefaultAccess = {
    ZelReadMacRegister32,
    ZelWriteMacRegister32,
    ZelReadIndexedMacRegister32,
    ZelWriteIndexedMacRegister32,
    ZelReadMphyRegister32,
    ZelWriteMphyRegister32,
    ZelReadAnalogReg8,
    ZelWriteAnalogReg8,
    ZelReadSideBandOxbrRegister32,
    ZelWriteSideBandOxbrRegister32,
    ZelReadPciConfig32,
    ZelWritePciConfig32,
    ZelReadPciExConfig32,
    ZelWritePciExConfig32,
    ZelGetPciDeviceInformation,
    ZelIsPciExAdapter,
    ZelReadPciExConfigspace,
    ZelReadPhyRegister16,
    ZelWritePhyRegister16,
    ZelReadPhyRegister16Ex,
    ZelWritePhyRegister16Ex,
    ZelSetPhyDevice,
    SetPhyAddress,
    ZelGetPhyAddress,
    ZelGetPhyId,
    PhyFirmwareVersion,
    ExtractPhyPage,
    ZelReadEeprom16,
    WriteEepromWord,
    ZelUpdateManageabilityCrcs,
    ZelUpdateEepromChecksum,
    ZelReadI2CCombined,
    ZelWriteI2CCombined,
    PhyEepromI2cAddress,
    ZelSetMphyGbeMode,
    ZelSetMphySapisMode,
    ZelSetMphyLoopbackInSapisMode,
    ZelGetAdapterFamily,
    ZelGetAdapterLocation,
    ModuleNumber,
    PortPhyAddresses,
};

const ORVU_REGISTER_ACCESS *g_access = &kDefaultAccess;

const ORVU_REGISTER_ACCESS &Access()
{
    return *g_access;
}

bool RegisterAccessLocationOf(ORVU_ADAPTER_HANDLE handle, DEVICE_LOCATION *location)
{
    return Access().GetAdapterLocation(handle, location) == ZEL_SUCCESS;
}

} // namespace

void OrvuSetRegisterAccess(const ORVU_REGISTER_ACCESS *access)
{
    g_access = access ? access : &kDefaultAccess;
}

const ORVU_REGISTER_ACCESS *OrvuGetRegisterAccess(void)
{
    return g_access;
}

const ORVU_REGISTER_ACCESS *OrvuGetDefaultRegisterAccess(void)
{
    return &kDefaultAccess;
}

u8 _OrvuRegisterKindWidth(u32 kind)
{
    switch (kind) {
    case ORVU_REGISTER_MAC:
    case ORVU_REGISTER_MPHY:
    case ORVU_REGISTER_PCI:
    case ORVU_REGISTER_INDEXED_MAC:
    case ORVU_REGISTER_PCIEX:
    case ORVU_REGISTER_SWITCH:
    case ORVU_REGISTER_OXBR:
    case ORVU_REGISTER_MULTIPLE:
        return 8;
    case ORVU_REGISTER_PHY:
    case ORVU_REGISTER_EEPROM:
    case ORVU_REGISTER_I2C_COMBINED:
        return 4;
    case ORVU_REGISTER_ANALOG:
        return 2;
    default:
        return 0;
    }
}

STATUS_CODE _OrvuReadRegisterOfKind(ORVU_ADAPTER_HANDLE handle, u32 kind, u32 offset, u32 page, u32 *value)
{
    if (!value)
        return ORVU_INVALID_PARAMETER;
    const ORVU_REGISTER_ACCESS &access = Access();
    DEVICE_LOCATION location;
    u16 word = 0;
    u8 byte = 0;
    STATUS_CODE status;
    switch (kind) {
    case ORVU_REGISTER_MAC:
    case ORVU_REGISTER_SWITCH:
        return access.ReadMacRegister32(handle, offset, value);
    case ORVU_REGISTER_INDEXED_MAC:
        return access.ReadIndexedMacRegister32(handle, offset, value);
    case ORVU_REGISTER_MPHY:
        return access.ReadMphyRegister32(handle, offset, value);
    case ORVU_REGISTER_OXBR:
        return access.ReadSideBandOxbrRegister32(handle, offset, page, value);
    case ORVU_REGISTER_PCI:
        if (!RegisterAccessLocationOf(handle, &location))
            return ZEL_INVALID_ADAPTER_HANDLE;
        return access.ReadPciConfig32(location, offset, value);
    case ORVU_REGISTER_PCIEX:
        if (!RegisterAccessLocationOf(handle, &location))
            return ZEL_INVALID_ADAPTER_HANDLE;
        return access.ReadPciExConfig32(location, offset, value);
    case ORVU_REGISTER_PHY:
        if (access.GetAdapterFamily(handle) == 2) {
            status = access.SetPhyDevice(handle, page);
            if (status == ZEL_SUCCESS)
                status = access.ReadPhyRegister16(handle, offset, &word);
        } else {
            status = access.ReadPhyRegister16Ex(handle, page, offset, &word);
        }
        *value = word;
        return status;
    case ORVU_REGISTER_ANALOG:
        status = access.ReadAnalogReg8(handle, page, offset, &byte);
        *value = byte;
        return status;
    case ORVU_REGISTER_EEPROM:
        status = access.ReadEeprom16(handle, offset, &word);
        *value = word;
        return status;
    case ORVU_REGISTER_I2C_COMBINED:
        status = access.ReadI2CCombined(handle, (u16)offset, &word, (u8)page);
        *value = word;
        return status;
    default:
        return ORVU_INVALID_PARAMETER;
    }
}

STATUS_CODE _OrvuWriteRegisterOfKind(ORVU_ADAPTER_HANDLE handle, u32 kind, u32 offset, u32 page, u32 value)
{
    const ORVU_REGISTER_ACCESS &access = Access();
    DEVICE_LOCATION location;
    STATUS_CODE status;
    switch (kind) {
    case ORVU_REGISTER_MAC:
    case ORVU_REGISTER_SWITCH:
        return access.WriteMacRegister32(handle, offset, value);
    case ORVU_REGISTER_INDEXED_MAC:
        return access.WriteIndexedMacRegister32(handle, offset, value);
    case ORVU_REGISTER_MPHY:
        return access.WriteMphyRegister32(handle, offset, value, 0);
    case ORVU_REGISTER_OXBR:
        return access.WriteSideBandOxbrRegister32(handle, offset, page, value);
    case ORVU_REGISTER_PCI:
        if (!RegisterAccessLocationOf(handle, &location))
            return ZEL_INVALID_ADAPTER_HANDLE;
        return access.WritePciConfig32(location, offset, value);
    case ORVU_REGISTER_PCIEX:
        if (!RegisterAccessLocationOf(handle, &location))
            return ZEL_INVALID_ADAPTER_HANDLE;
        return access.WritePciExConfig32(location, offset, value);
    case ORVU_REGISTER_PHY:
        if (access.GetAdapterFamily(handle) == 2) {
            status = access.SetPhyDevice(handle, page);
            return status == ZEL_SUCCESS ? access.WritePhyRegister16(handle, offset, (u16)value) : status;
        }
        return access.WritePhyRegister16Ex(handle, page, offset, (u16)value);
    case ORVU_REGISTER_ANALOG:
        return access.WriteAnalogReg8(handle, page, offset, (u8)value);
    case ORVU_REGISTER_EEPROM:
        status = access.WriteEeprom16(handle, offset, (u16)value);
        if (status != ZEL_SUCCESS)
            return status;
        // The manageability CRCs cover some words; the checksum covers them all.
        access.UpdateManageabilityCrcs(handle, nullptr, 0);
        return access.UpdateEepromChecksum(handle);
    case ORVU_REGISTER_I2C_COMBINED:
        return access.WriteI2CCombined(handle, (u16)offset, (u16)value, (u8)page);
    default:
        return ORVU_INVALID_PARAMETER;
    }
}
