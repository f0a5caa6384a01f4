// The 100-gigabit register access through the 8 MiB register window (offsets
// outside it never reach the bus), and the open-time probes: the flash
// status, the firmware recovery mode and the flash programming mode.
#include "mapped_register.h"
#include "ozuk_adapter.h"
#include "ozuk_ext_phy.h"
#include "public_call.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kTrackMask = 0xA00202u;

const char *YesNo(u32 bit)
{
    return bit ? "YES" : "NO";
}

// The recovery mode of bits 16-23 of the recovery register; 0 when the
// detail register decides.
u32 RecoveryModeOfByte(u32 byte)
{
    switch (byte) {
    case 0x0B:
    case 0x30:
        return 1;
    case 0x0C:
    case 0x31:
        return 2;
    case 0x33:
        return 4;
    default:
        return 0;
    }
}

} // namespace

namespace zel::ozuk {

ADAPTER_STRUCTURE *ValidAdapter(ADAPTER_HANDLE handle)
{
    return handle && _ZelIsHandleValid(handle) ? _ZelHandleToStructurePtr(handle) : nullptr;
}

ADAPTER_STRUCTURE *OpenAdapter(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    return adapter && adapter->FamilyPrivate ? adapter : nullptr;
}

} // namespace zel::ozuk

namespace zel::ozuk {

STATUS_CODE ReadWindowRegister(ADAPTER_HANDLE handle, u32 offset, u32 *value, const char *function)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_STRUCTURE *adapter = static_cast<ADAPTER_STRUCTURE *>(handle);
    if (!adapter || !adapter->RegisterBase)
        return ZEL_INVALID_PARAMETER;
    if (offset >= OZUK_REGISTER_WINDOW) {
        _ZelMaskedDebugPrintWithTrackFunction(kTrackMask, function, __LINE__,
                                              "Cannot access register 0x%08X - Offset is out of the range\n", offset);
        return OZUK_INVALID_REGISTER;
    }
    const STATUS_CODE read = zel::core::ReadMappedRegister(static_cast<u8 *>(adapter->RegisterBase) + offset, value);
    if (read != ZEL_SUCCESS)
        return read;
    if (*value == 0xDEADBEEF) {
        _ZelMaskedDebugPrintWithTrackFunction(
            kTrackMask, function, __LINE__, "Cannot access register 0x%08X - (Register returned 0xDEADBEEF value)\n",
            offset);
        return OZUK_INVALID_REGISTER;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE WriteWindowRegister(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    ADAPTER_STRUCTURE *adapter = static_cast<ADAPTER_STRUCTURE *>(handle);
    if (!adapter || !adapter->RegisterBase)
        return ZEL_INVALID_PARAMETER;
    if (offset > OZUK_REGISTER_WINDOW - 1)
        return OZUK_INVALID_REGISTER;
    return zel::core::WriteMappedRegister(static_cast<u8 *>(adapter->RegisterBase) + offset, value);
}

} // namespace zel::ozuk

STATUS_CODE _ZelOzukReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    return ReadWindowRegister(handle, offset, value, __func__);
}

STATUS_CODE _ZelOzukWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    return WriteWindowRegister(handle, offset, value);
}

void *_ZelOzukGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return nullptr;
    if (physical)
        *physical = adapter->RegisterBasePhysical;
    return adapter->RegisterBase;
}

STATUS_CODE _ZelOzukGetPhysicalFunctionIndex(ADAPTER_HANDLE handle, u8 *index)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !index)
        return ZEL_INVALID_PARAMETER;
    *index = hw->pf_index;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukReadDebugFlashInfo(ADAPTER_STRUCTURE *adapter)
{
    if (!adapter || !_ZelIsHandleValid(adapter)) {
        ZelMaskedDebugPrint(0x200, "Adapter handle is not valid!\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block) {
        ZelMaskedDebugPrint(0x200, "OZUK INTERFACE is NULL!\n");
        return ZEL_INVALID_ADAPTER_HANDLE;
    }
    u32 value = 0;
    STATUS_CODE status = ZelReadMacRegister32(adapter, OZUK_REG_FLASH_STATUS, &value);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x200, "Cannot read flash status register: %X\n", status);
        return status;
    }
    block->NvmPresent = value & 1;
    block->ShadowRamSize = 1024u << ((value >> 5) & 7);
    block->Bank1Valid = (value >> 8) & 1;
    block->AltStructureEnabled = (value >> 23) & 1;
    block->ShadowRamReady = (value >> 25) & 1;
    ZelMaskedDebugPrint(0x200, "NVM Present           : %s\n", YesNo(block->NvmPresent));
    ZelMaskedDebugPrint(0x200, "Shadow RAM Size       : %d Bytes\n", block->ShadowRamSize);
    ZelMaskedDebugPrint(0x200, "Bank 1 Valid          : %s\n", YesNo(block->Bank1Valid));
    ZelMaskedDebugPrint(0x200, "ALT Structure Enabled : %s\n", YesNo(block->AltStructureEnabled));
    ZelMaskedDebugPrint(0x200, "Shadow RAM Ready      : %s\n", YesNo(block->ShadowRamReady));
    status = ZelReadMacRegister32(adapter, OZUK_REG_FLASH_ACCESS, &value);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(0x200, "Cannot read flash access register: %X\n", status);
        return status;
    }
    block->BlankFlash = (value & 0x40) ? 0 : 1;
    ZelMaskedDebugPrint(0x200, "Blank Flash Detected  : %s\n", YesNo(block->BlankFlash));
    return status;
}

STATUS_CODE _ZelOzukGetFirmwareRecoveryMode(ADAPTER_HANDLE handle, u32 *mode)
{
    u32 found = 0;
    u32 value = 0;
    if (ZelReadMacRegister32(handle, OZUK_REG_RECOVERY, &value) == ZEL_SUCCESS)
        found = RecoveryModeOfByte((value >> 16) & 0xFF);
    if (found == 0) {
        u32 detail = 0;
        if (ZelReadMacRegister32(handle, OZUK_REG_RECOVERY_DETAIL, &detail) == ZEL_SUCCESS)
            found = (detail & 0x4) ? 5 : (detail & 0x2) ? 6 : 0;
    }
    if (mode)
        *mode = found;
    if (OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle)))
        block->RecoveryMode = found;
    return ZEL_SUCCESS;
}

u8 _ZelOzukIsRecoveryMode(ADAPTER_HANDLE handle)
{
    u32 mode = 0;
    _ZelOzukGetFirmwareRecoveryMode(handle, &mode);
    return mode != 0 && mode != 5 ? 1 : 0;
}

u32 _ZelOzukGetFlashProgrammingMode(ADAPTER_HANDLE handle)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return 0;
    // A blank flash is programmed by the host through the SPI controller
    // (mode 4), unless the firmware also runs without an NVM (recovery mode
    // 5: bit 2 of the recovery detail register) and so serves no NVM request
    // and leaves the controller idle: then the host drives the flash chip's
    // lines itself through the bit-bang register (global blank flash mode).
    if (block->BlankFlash)
        return block->RecoveryMode == 5 ? OZUK_GLOBAL_BLANK_FLASH_MODE : 4;
    return block->ProgrammingMode1 ? 1 : 0;
}
