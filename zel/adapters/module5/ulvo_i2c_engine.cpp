// The I2C command engine of a 40-gigabit MDIO/I2C port (one 16-bit word per
// command, a ready bit and an error bit), the byte access built on it, the
// public byte and module EEPROM slots with their firmware path on firmware
// 6.0 and later, the ready wait, the side-band register window, and the I2C
// rows of the operation table.
#include "generic_slots.h"
#include "ulvo_ext_phy.h"
#include "ulvo_glue.h"
#include "ulvo_i2c.h"
#include "ulvo_phy.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kUlvoI2cEngineParameters = 0x881AC, kCommand = 0x881E0, kSideBandCommand = 0xBE708, kSideBandData = 0xBE70C;
constexpr u32 kUlvoI2cEngineEnable = 1u << 8, kRead = 1u << 27, kReady = 1u << 29, kError = 1u << 31;
constexpr u32 kSideBandBusy = 1u << 31, kSideBandErrors = 3u << 18;
constexpr u32 kFirstMacType = 0x50001, kSecondMacType = 0x50003;

// The ownership a command-engine access takes when the caller does not hold
// the PHY interface, with the port's lines handed to the engine; given back
// by Release on every path.
class EngineOwnership {
public:
    EngineOwnership(ADAPTER_HANDLE handle, u8 port, bool flash) : handle_(handle), flash_(flash)
    {
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
        if (adapter && adapter->PhyInterfaceOwned)
            return;
        status_ = flash ? ZelAcquirePhyFlashOwnership(handle) : ZelAcquirePhyInterfaceOwnership(handle);
        if (status_ != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(0x80, "ERROR: Failed to acquire PHY NVM ownership\n");
            return;
        }
        taken_ = true;
        // Lines the engine was not handed cannot carry its command: a failed
        // read or write of the parameters is the access's failure.
        u32 value = 0;
        status_ = ZelReadMacRegister32(handle, kUlvoI2cEngineParameters + 4u * port, &value);
        if (status_ == ZEL_SUCCESS)
            status_ = ZelWriteMacRegister32(handle, kUlvoI2cEngineParameters + 4u * port, value & ~kUlvoI2cEngineEnable);
    }
    ~EngineOwnership()
    {
        if (!taken_)
            return;
        if (flash_)
            ZelReleasePhyFlashOwnership(handle_);
        else
            ZelReleasePhyInterfaceOwnership(handle_);
    }
    EngineOwnership(const EngineOwnership &) = delete;
    EngineOwnership &operator=(const EngineOwnership &) = delete;
    STATUS_CODE status() const { return status_; }

private:
    ADAPTER_HANDLE handle_;
    bool flash_;
    bool taken_ = false;
    STATUS_CODE status_ = ZEL_SUCCESS;
};

u32 DeviceField(u8 device) { return (u32)((device >> 1) & 7) << 24; }

// The command engine's port of the public byte slots.
u8 EnginePort(ADAPTER_HANDLE handle)
{
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    const u8 port = (u8)hw->func_caps.mdio_port_num;
    return (u8)(port + (_ZelUlvoDeviceHasRole(hw->device_id, ULVO_DEV_QSM) ? 1 : 0));
}

bool FirmwarePath(ADAPTER_HANDLE handle)
{
    const hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    return ZelGetMacType(handle) == kFirstMacType && ((u32)hw->fw_maj_ver << 16 | hw->fw_min_ver) >= 0x60000;
}

// The firmware's PHY-register command on the module's I2C device.
STATUS_CODE FirmwareByte(ADAPTER_HANDLE handle, u8 offset, u8 device, bool write, u8 *value)
{
    const STATUS_CODE taken = _ZelUlvoAquireToolsAq(handle, 1);
    if (taken != ZEL_SUCCESS)
        return taken;
    hw_40g *hw = _ZelUlvoHwFromHandle(handle);
    u32 word = *value;
    const s32 status =
        write ? ulvo_aq_set_phy_register_ext(hw, 2, device & 7, false, false, 0, offset, word, nullptr)
              : ulvo_aq_get_phy_register_ext(hw, 2, device & 7, false, false, 0, offset, &word, nullptr);
    _ZelUlvoReleaseToolsAq(handle);
    if (status != ULVO_SUCCESS) {
        ZelMaskedDebugPrint(0x80, write ? "ERROR: can't write PHY register via AQ command.\n"
                                        : "ERROR: can't read PHY register via AQ command.\n");
        return ULVO_I2C_ADMIN_FAILED;
    }
    *value = (u8)word;
    return ZEL_SUCCESS;
}

// The side-band command word; false for a destination or address out of range.
bool SideBandCommand(ADAPTER_HANDLE handle, u32 reg, u32 destination, u32 *command)
{
    if (destination > 7 || reg > 0xFFFF)
        return false;
    *command = reg | (ZelGetLanPort(handle) & 1) << 16 | destination << 28;
    return true;
}

// Slot forms of the operations (register offset first, device address second,
// as the public calls take them).
STATUS_CODE ReadI2CByteSlot(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 *value)
{
    return _ZelUlvoReadI2CByte(handle, offset, device, value);
}
STATUS_CODE WriteI2CByteSlot(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 value)
{
    return _ZelUlvoWriteI2CByte(handle, offset, device, value);
}
STATUS_CODE ReadI2CByteByMdioPortSlot(ADAPTER_HANDLE handle, u8 port, u8 device, u8 offset, u8 *value)
{
    return _ZelUlvoReadI2CByteByMdioPort(handle, offset, device, port, value);
}
STATUS_CODE ReadI2CEeprom8Slot(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    return _ZelUlvoReadI2CEeprom8(handle, (u8)offset, value);
}
STATUS_CODE WriteI2CEeprom8Slot(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    return _ZelUlvoWriteI2CEeprom8(handle, (u8)offset, value);
}

} // namespace

STATUS_CODE _ZelUlvoWaitForI2cCompletionByMdioPort(ADAPTER_HANDLE handle, u8 port)
{
    for (int i = 0; i < 100; i++) {
        u32 value = 0;
        const STATUS_CODE status = ZelReadMacRegister32(handle, kCommand + 4u * port, &value);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(0x180, "Can't read data from I2C register.\n");
            return status;
        }
        if (value & kReady)
            return ZEL_SUCCESS;
        ZelDelayMicroseconds(100);
    }
    return ULVO_I2C_TIMEOUT;
}

// One engine command on a port and its completion; the command register
// afterwards in *after.
static STATUS_CODE EngineTransfer(ADAPTER_HANDLE handle, u8 port, u32 command, const char *error, u32 *after)
{
    STATUS_CODE status = ZelWriteMacRegister32(handle, kCommand + 4u * port, command);
    if (status != ZEL_SUCCESS)
        return status;
    status = _ZelUlvoWaitForI2cCompletionByMdioPort(handle, port);
    if (status != ZEL_SUCCESS)
        return status;
    // The word read and the error bit are in the command register: a read
    // of it that failed answers neither.
    status = ZelReadMacRegister32(handle, kCommand + 4u * port, after);
    if (status != ZEL_SUCCESS)
        return status;
    if (*after & kError) {
        ZelMaskedDebugPrint(0x80, "%s", error);
        return ULVO_I2C_BUS_ERROR;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoWriteI2CWordByMdioPort(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 port, u16 word)
{
    ZelMaskedDebugPrint(0x10000, "_ZelUlvoWriteI2CWordByMdioPort\n");
    if (port > 3) {
        ZelMaskedDebugPrint(0x80, "Invalid port number\n");
        return ZEL_INVALID_PARAMETER;
    }
    const EngineOwnership owned(handle, port, false);
    if (owned.status() != ZEL_SUCCESS)
        return owned.status();
    u32 after = 0;
    return EngineTransfer(handle, port, word | (u32)offset << 16 | DeviceField(device),
                          "Can't write command to I2C (error on CMD CSR).\n", &after);
}

STATUS_CODE _ZelUlvoReadI2CWordByMdioPort(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 port, u16 *word)
{
    ZelMaskedDebugPrint(0x10000, "_ZelUlvoReadI2CWordByMdioPort\n");
    if (port > 3) {
        ZelMaskedDebugPrint(0x80, "Invalid port number\n");
        return ZEL_INVALID_PARAMETER;
    }
    if (!word)
        return ZEL_INVALID_PARAMETER;
    const EngineOwnership owned(handle, port, true);
    if (owned.status() != ZEL_SUCCESS)
        return owned.status();
    u32 after = 0;
    const STATUS_CODE status = EngineTransfer(handle, port, (u32)offset << 16 | DeviceField(device) | kRead,
                                              "Can't read command to I2C (error on CMD CSR).\n", &after);
    if (status == ZEL_SUCCESS)
        *word = (u16)after;
    return status;
}

STATUS_CODE _ZelUlvoReadI2CByteByMdioPort(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 port, u8 *value)
{
    u16 word = 0;
    const STATUS_CODE status = _ZelUlvoReadI2CWordByMdioPort(handle, offset, device, port, &word);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x40000, "ERROR: Unable to read data.\n");
        return status;
    }
    *value = (u8)word;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoWriteI2CByteByMdioPort(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 port, u8 value)
{
    const u8 even = offset & 0xFE;
    u16 word = 0;
    STATUS_CODE status = _ZelUlvoReadI2CWordByMdioPort(handle, even, device, port, &word);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x40000, "ERROR: Unable to read data.\n");
        return status;
    }
    word = (offset & 1) ? (u16)((word & 0x00FF) | value << 8) : (u16)((word & 0xFF00) | value);
    status = _ZelUlvoWriteI2CWordByMdioPort(handle, even, device, port, word);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(0x40000, "ERROR: Unable to write data.\n");
    return status;
}

STATUS_CODE _ZelUlvoReadI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 *value)
{
    ZelMaskedDebugPrint(0x10000, "_ZelUlvoReadI2CByte\n");
    if (!value)
        return ZEL_INVALID_PARAMETER;
    if (FirmwarePath(handle))
        return FirmwareByte(handle, offset, device, false, value);
    return _ZelUlvoReadI2CByteByMdioPort(handle, offset, device, EnginePort(handle), value);
}

STATUS_CODE _ZelUlvoWriteI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 value)
{
    ZelMaskedDebugPrint(0x10000, "_ZelUlvoWriteI2CByte\n");
    if (FirmwarePath(handle))
        return FirmwareByte(handle, offset, device, true, &value);
    const u8 port = EnginePort(handle);
    if (port > 3)
        return ZEL_INVALID_PARAMETER;
    const EngineOwnership owned(handle, port, false);
    if (owned.status() != ZEL_SUCCESS)
        return owned.status();
    // The engine writes a word: the byte after the offset goes along unchanged.
    u8 next = 0;
    STATUS_CODE status = ZelReadI2CByte(handle, (u8)(offset + 1), device, &next);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x180, "Can't read next byte from eeprom.\n");
        return status;
    }
    u32 command = 0;
    status = ZelReadMacRegister32(handle, kCommand + 4u * port, &command);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x180, "Can't read from I2C register.\n");
        return status;
    }
    command = (command & 0xF0000000u) | (u32)((device & 7) >> 1) << 24 | (u32)offset << 16 | (u32)next << 8 | value;
    status = ZelWriteMacRegister32(handle, kCommand + 4u * port, command);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x180, "Can't write data to I2C eeprom at address %d.\n", offset);
        return status;
    }
    status = _ZelUlvoWaitForI2cCompletionByMdioPort(handle, port);
    if (status != ZEL_SUCCESS)
        return status;
    // A command the device did not take is a failure, and so is one whose
    // error bit cannot be read.
    u32 after = 0;
    status = ZelReadMacRegister32(handle, kCommand + 4u * port, &after);
    if (status != ZEL_SUCCESS)
        return status;
    return (after & kError) ? ULVO_I2C_BUS_ERROR : ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoReadI2CEeprom8(ADAPTER_HANDLE handle, u8 offset, u8 *value)
{
    return _ZelUlvoReadI2CByte(handle, offset, 0xA0, value);
}

STATUS_CODE _ZelUlvoWriteI2CEeprom8(ADAPTER_HANDLE handle, u8 offset, u8 value)
{
    return _ZelUlvoWriteI2CByte(handle, offset, 0xA0, value);
}

STATUS_CODE _ZelUlvoWaitForI2CReady(ADAPTER_HANDLE handle)
{
    const u32 reg = kCommand + 4u * (ZelGetLanPort(handle) & 3);
    u32 value = 0;
    for (int i = 0; i < 1000; i++) {
        ZelReadMacRegister32(handle, reg, &value);
        if (value & kReady)
            return (value & kError) ? ULVO_I2C_BUS_ERROR : ZEL_SUCCESS;
        ZelDelayMicroseconds(10);
    }
    return ULVO_I2C_BUS_ERROR;
}

STATUS_CODE _ZelUlvoWaitForSBOxbrReady(ADAPTER_HANDLE handle, u32 *last)
{
    u32 value = 0;
    for (int i = 0; i < 1000; i++) {
        // Unread, the window is neither known idle nor free of errors.
        const STATUS_CODE status = ZelReadMacRegister32(handle, kSideBandCommand, &value);
        if (status != ZEL_SUCCESS)
            return status;
        if (last)
            *last = value;
        if (!(value & kSideBandBusy))
            return ZEL_SUCCESS;
        ZelDelayMicroseconds(10);
    }
    ZelMaskedDebugPrint(0x80, "ERROR: timeout on SB OXBR\n");
    return ULVO_SIDE_BAND_FAILED;
}

// One side-band command: the value written after it for a write (none for a
// read), then the wait with the command register's error bits checked.
static STATUS_CODE SideBandTransfer(ADAPTER_HANDLE handle, u32 command, const u32 *write, const char *failure)
{
    STATUS_CODE status = _ZelUlvoWaitForSBOxbrReady(handle, nullptr);
    if (status != ZEL_SUCCESS)
        return status;
    // A command or value that did not reach the window was not carried out.
    if ((status = ZelWriteMacRegister32(handle, kSideBandCommand, command)) != ZEL_SUCCESS ||
        (write && (status = ZelWriteMacRegister32(handle, kSideBandData, *write)) != ZEL_SUCCESS))
        return status;
    u32 last = 0;
    status = _ZelUlvoWaitForSBOxbrReady(handle, &last);
    if (status == ZEL_SUCCESS && (last & kSideBandErrors)) {
        ZelMaskedDebugPrint(0x80, "%s", failure);
        return ULVO_SIDE_BAND_FAILED;
    }
    return status;
}

STATUS_CODE _ZelUlvoWriteSBOxbrRegister32(ADAPTER_HANDLE handle, u32 reg, u32 destination, u32 value)
{
    u32 command = 0;
    if (!SideBandCommand(handle, reg, destination, &command))
        return ZEL_INVALID_PARAMETER;
    return SideBandTransfer(handle, command, &value, "ERROR: register write through SB OXBR failed");
}

STATUS_CODE _ZelUlvoReadSBOxbrRegister32(ADAPTER_HANDLE handle, u32 reg, u32 destination, u32 *value)
{
    u32 command = 0;
    if (!value || !SideBandCommand(handle, reg, destination, &command))
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status =
        SideBandTransfer(handle, command, nullptr, "ERROR: register read through SB OXBR failed");
    // The value is only had from the data register.
    return status == ZEL_SUCCESS ? ZelReadMacRegister32(handle, kSideBandData, value) : status;
}

void _ZelUlvoFillI2cSlots(ADAPTER_STRUCTURE *adapter)
{
    ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
    ZEL_SET_SLOT(table, ReadI2CEeprom8, ReadI2CEeprom8Slot);
    ZEL_SET_SLOT(table, WriteI2CEeprom8, WriteI2CEeprom8Slot);
    ZEL_SET_SLOT(table, ReadI2CByte, ReadI2CByteSlot);
    ZEL_SET_SLOT(table, WriteI2CByte, WriteI2CByteSlot);
    ZEL_SET_SLOT(table, ReadI2CByteByMdioPort, ReadI2CByteByMdioPortSlot);
    ZEL_SET_SLOT(table, ReadI2CCombined, _ZelUlvoReadI2CCombined);
    ZEL_SET_SLOT(table, WriteI2CCombined, _ZelUlvoWriteI2CCombined);
    ZEL_SET_SLOT(table, IsPhyIdNvmSupported, _ZelUlvoIsPhyIdNvmSupported);
    ZEL_SET_SLOT(table, ReadPhyIdNvm8, _ZelUlvoReadPhyIdNvm8);
    ZEL_SET_SLOT(table, WritePhyIdNvm8, _ZelUlvoWritePhyIdNvm8);
    ZEL_SET_SLOT(table, ReadPhyIdNvmImage, _ZelUlvoReadPhyIdNvmImage);
    ZEL_SET_SLOT(table, WritePhyIdNvmImage, _ZelUlvoWritePhyIdNvmImage);
    if (adapter->MacType == kSecondMacType) {
        ZEL_SET_SLOT(table, ReadSideBandOxbrRegister32, _ZelUlvoReadSBOxbrRegister32);
        ZEL_SET_SLOT(table, WriteSideBandOxbrRegister32, _ZelUlvoWriteSBOxbrRegister32);
    }
}
