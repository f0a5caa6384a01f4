// Small operations of the 100-gigabit module: NVM configuration fields,
// the alternate RAM and the alternate MAC address in it, wake-up status and
// filters, single I2C bytes and module-EEPROM bytes, and the identify LED.
#include <string.h>

#include "ozuk.h"
#include "ozuk_aq_more.h"
#include "ozuk_common.h"
#include "ozuk_i2c_tlv.h"
#include "ozuk_i_bracket.h"
#include "ozuk_i_ops.h"
#include "ozuk_link.h"
#include "zel_debug.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kNvmDebug = 0x80000, kOzukIOpsLinkDebug = 0x2000;
constexpr STATUS_CODE kOzukIOpsAqFailed = 0xC86A0A02u;
constexpr STATUS_CODE kAltReadFailed = 0xC86A2040u, kAltWriteFailed = 0xC86A2041u;
constexpr STATUS_CODE kAltMacInvalid = 0x886A205Cu;
constexpr STATUS_CODE kLedFailed = 0xC86A0A03u;
constexpr u32 kAltRamWords = 2048;
constexpr u32 kWakeStatus = 0x0009DB80, kWakeControl = 0x000B8080, kWakeFilter1 = 0x0009DC80,
              kWakeFilter2 = 0x0009DEE4, kWakeFilterControl = 0x0009DC00;
constexpr u16 kModuleEeprom = 0xA0;

// The tools queue when the admin queue is not running, and in tools-queue
// mode, where the admin queue is the tools ring that the last give-back
// stopped: a command sent there without a reference of its own never
// completes.
class ToolsUnlessAdmin {
public:
    explicit ToolsUnlessAdmin(ADAPTER_HANDLE handle) : handle_(handle)
    {
        OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
        if (block && (!block->QueueEnabled[1] || block->Hw.tools_q_mode)) {
            status_ = _ZelOzukAcquireToolsAq(handle);
            taken_ = status_ == ZEL_SUCCESS;
        }
    }
    ~ToolsUnlessAdmin()
    {
        if (taken_)
            _ZelOzukReleaseToolsAq(handle_);
    }
    ToolsUnlessAdmin(const ToolsUnlessAdmin &) = delete;
    ToolsUnlessAdmin &operator=(const ToolsUnlessAdmin &) = delete;
    STATUS_CODE status() const { return status_; }

private:
    ADAPTER_HANDLE handle_;
    STATUS_CODE status_ = ZEL_SUCCESS;
    bool taken_ = false;
};

// One byte of an I2C device: device addresses 0-4 are pages of the module
// EEPROM at 0xA0, others a bus address without page selection.
STATUS_CODE I2cByte(ADAPTER_HANDLE handle, u16 offset, u8 device, u8 *value, bool write)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block || !block->Hw.port_info)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!write && !value)
        return 1;
    ToolsUnlessAdmin tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    hw_100g *hw = &block->Hw;
    const bool paged = device < 5;
    const u16 bus = paged ? kModuleEeprom : device;
    u8 byte = write ? *value : 0;
    s32 status = OZUK_SUCCESS;
    if (block->LegacyLayout) {
        ozuk_link_topo_addr topo = {};
        topo.bytes[0] = hw->port_info->lport;
        topo.bytes[1] = 1;
        topo.bytes[2] = 0x26;
        status = write ? ozuk_aq_write_i2c(hw, topo, bus, offset, 1, &byte, nullptr)
                       : ozuk_aq_read_i2c(hw, topo, bus, offset, 0xA1, &byte, nullptr);
    } else {
        status = ozuk_aq_sff_eeprom(hw, 0, (u8)bus, offset, paged ? device : 0, paged ? 1 : 0, &byte, 1, write,
                                    nullptr);
    }
    if (!write) {
        *value = byte;
        ZelMaskedDebugPrint(kOzukIOpsLinkDebug, "%s lport:%X\n", __func__, hw->port_info->lport);
    }
    if (status != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIOpsLinkDebug, write ? "ERROR: can't write PHY register via AQ command.\n"
                                              : "ERROR: can't read PHY register via AQ command.\n");
        return kOzukIOpsAqFailed;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE AltRamAccess(ADAPTER_HANDLE handle, u32 address, u32 *value, bool write)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    const STATUS_CODE failed = write ? kAltWriteFailed : kAltReadFailed;
    u32 size = 0;
    if (!hw || _ZelOzukGetAltRamSize(handle, &size) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kNvmDebug, "Failed to get AltRam size\n");
        return failed;
    }
    if (address >= size) {
        ZelMaskedDebugPrint(kNvmDebug,
                            write ? "_ZelOzukWriteAltRam32: address: %x is beyond AltRAM size\n"
                                  : "_ZelOzukReadAltRam32: address: %x is beyond AltRAM size\n",
                            address);
        return failed;
    }
    // One word: the command's second register is the same one. The command
    // goes out under a tools-queue reference of its own, as every command
    // of an adapter in tools-queue mode does.
    const ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    const s32 status = write ? ozuk_aq_alternate_write(hw, address, *value, address, *value)
                             : ozuk_aq_alternate_read(hw, address, value, address, nullptr);
    if (status != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kNvmDebug,
                            write ? "_ZelOzukWriteAltRam32: write failed at address: %x\n"
                                  : "_ZelOzukReadAltRam32: read failed at address: %x\n",
                            address);
        return failed;
    }
    return ZEL_SUCCESS;
}

u8 NvmConfigFlags(bool immediate, u32 field)
{
    return (u8)((immediate ? 2 : 0) | (field == 0 ? 1 : 0));
}

} // namespace

STATUS_CODE _ZelOzukReadNvmConfig(ADAPTER_HANDLE handle, bool immediate, u32 field, u8 *buffer, u16 size, u16 *count)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer || !count)
        return 1;
    // The tools queue is held around the command too: the ownership's own
    // reference is given back once it is taken.
    const NvmBracket bracket(handle, false);
    if (bracket.status() != ZEL_SUCCESS)
        return bracket.status();
    // Held or taken here, the answer is the read's own.
    const s32 status =
        ozuk_aq_read_nvm_cfg(hw, NvmConfigFlags(immediate, field), (u16)field, buffer, size, count, nullptr);
    return status == OZUK_SUCCESS ? ZEL_SUCCESS : kOzukIOpsAqFailed;
}

STATUS_CODE _ZelOzukWriteNvmConfig(ADAPTER_HANDLE handle, bool immediate, u8 *buffer, u16 size, u16 count)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer || block->FlashOwnershipHeld == 1)
        return 1;
    const NvmBracket bracket(handle, true);
    if (bracket.status() != ZEL_SUCCESS)
        return bracket.status();
    const s32 status = ozuk_aq_write_nvm_cfg(&block->Hw, immediate ? 2 : 0, buffer, size, count, nullptr);
    return status == OZUK_SUCCESS ? ZEL_SUCCESS : kOzukIOpsAqFailed;
}

STATUS_CODE _ZelOzukReadNvmFeatureConfig(ADAPTER_HANDLE handle, u32 field, u8 *buffer, u16 size, u16 *count)
{
    return _ZelOzukReadNvmConfig(handle, false, field, buffer, size, count);
}

STATUS_CODE _ZelOzukReadNvmImmediateFields(ADAPTER_HANDLE handle, u32 field, u8 *buffer, u16 size, u16 *count)
{
    return _ZelOzukReadNvmConfig(handle, true, field, buffer, size, count);
}

STATUS_CODE _ZelOzukWriteNvmFeatureConfig(ADAPTER_HANDLE handle, u8 *buffer, u16 size, u16 count)
{
    return _ZelOzukWriteNvmConfig(handle, false, buffer, size, count);
}

STATUS_CODE _ZelOzukWriteNvmImmediateFields(ADAPTER_HANDLE handle, u8 *buffer, u16 size, u16 count)
{
    return _ZelOzukWriteNvmConfig(handle, true, buffer, size, count);
}

STATUS_CODE _ZelOzukGetAltRamSize(ADAPTER_HANDLE handle, u32 *size)
{
    if (!size)
        return ZEL_INVALID_PARAMETER;
    (void)handle;
    *size = kAltRamWords;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukReadAltRam32(ADAPTER_HANDLE handle, u32 address, u32 *value)
{
    if (!value)
        return kAltReadFailed;
    return AltRamAccess(handle, address, value, false);
}

STATUS_CODE _ZelOzukWriteAltRam32(ADAPTER_HANDLE handle, u32 address, u32 value)
{
    return AltRamAccess(handle, address, &value, true);
}

STATUS_CODE _ZelOzukReadAltRamMacAddress(ADAPTER_HANDLE handle, u8 *mac)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!mac || !hw)
        return 1;
    u32 size = 0;
    if (_ZelOzukGetAltRamSize(handle, &size) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kNvmDebug, "Failed to get AltRam size\n");
        return kAltReadFailed;
    }
    const u32 address = 64u * hw->pf_index;
    if (address >= size) {
        ZelMaskedDebugPrint(kNvmDebug, "_ZelOzukReadAltRamMacAddress: address: %x is beyond AltRAM size\n", address);
        return kAltReadFailed;
    }
    u32 words[2] = {};
    if (ozuk_aq_alternate_read(hw, address, &words[0], address + 1, &words[1]) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kNvmDebug,
                            "_ZelOzukReadAltRamMacAddress: Failed to read alternate MAC address at address: %x\n",
                            address);
        return kAltReadFailed;
    }
    for (u32 i = 0; i < 4; i++)
        mac[i] = (u8)(words[0] >> (8 * i));
    mac[4] = (u8)words[1];
    mac[5] = (u8)(words[1] >> 8);
    return (words[1] & 0x80000000u) ? ZEL_SUCCESS : kAltMacInvalid;
}

STATUS_CODE _ZelOzukGetWakeUpStatus(ADAPTER_HANDLE handle, u32 *cause)
{
    if (!cause)
        return 1;
    u32 value = 0;
    const STATUS_CODE status = _ZelOzukReadMacRegister32(handle, kWakeStatus, &value);
    if (status != ZEL_SUCCESS)
        return status;
    if (value & 0x4)
        *cause |= (value & 1 ? 1u : 0u) | (value & 2 ? 2u : 0u);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukClearWakeUpStatus(ADAPTER_HANDLE handle)
{
    return _ZelOzukWriteMacRegister32(handle, kWakeStatus, 0xFFFFFFFFu);
}

STATUS_CODE _ZelOzukSetWakeUpFilters(ADAPTER_HANDLE handle, u32 filters)
{
    // A register that could not be read is not written (its other bits
    // would be written over with zeros), and the first access that fails is
    // the answer: filters left unset would wake nothing.
    const u32 kSet[][2] = {{kWakeControl, 0x1}, {kWakeFilter1, 0x20}, {kWakeFilter2, 0x00FF0000}};
    for (const auto &row : kSet) {
        u32 value = 0;
        STATUS_CODE status = _ZelOzukReadMacRegister32(handle, row[0], &value);
        if (status == ZEL_SUCCESS)
            status = _ZelOzukWriteMacRegister32(handle, row[0], value | row[1]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return _ZelOzukWriteMacRegister32(handle, kWakeFilterControl, filters == 2 ? 2u : filters == 0xF00FF ? 11u : 1u);
}

STATUS_CODE _ZelOzukReadI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 *value)
{
    return I2cByte(handle, offset, device, value, false);
}

STATUS_CODE _ZelOzukWriteI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 value)
{
    return I2cByte(handle, offset, device, &value, true);
}

STATUS_CODE _ZelOzukReadI2CEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    ZelMaskedDebugPrint(0x10000, "Entering: %s\n", __func__);
    return I2cByte(handle, (u16)(offset > 0xFFFF ? 0xFFFF : offset), kModuleEeprom, value, false);
}

STATUS_CODE _ZelOzukWriteI2CEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    ZelMaskedDebugPrint(0x10000, "Entering: %s\n", __func__);
    return I2cByte(handle, (u16)(offset > 0xFFFF ? 0xFFFF : offset), kModuleEeprom, &value, true);
}

// The firmware blinks at its own rate: the interval is not used.
STATUS_CODE _ZelOzukBlinkAdapterLed(ADAPTER_HANDLE handle, u32 seconds, u32)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!hw->port_info) {
        ZelMaskedDebugPrint(kOzukIOpsLinkDebug, "Cannot access shared structures.\n");
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS)
        return tools.status();
    if (ozuk_aq_set_port_id_led(hw->port_info, false, nullptr) != OZUK_SUCCESS)
        return kLedFailed;
    // The milliseconds of a long blink pass the 32 bits of one delay: waited
    // in pieces.
    for (u64 left = (u64)seconds * 1000; left;) {
        const u32 piece = left > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)left;
        ozuk_msec_delay(piece);
        left -= piece;
    }
    if (ozuk_aq_set_port_id_led(hw->port_info, true, nullptr) != OZUK_SUCCESS)
        return kLedFailed;
    return ZEL_SUCCESS;
}
