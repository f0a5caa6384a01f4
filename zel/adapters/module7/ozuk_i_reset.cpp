// The module's side-band (OXBR) register access, the reset kinds with the
// firmware-activation reset and its wait, the global reset, interrupt
// enabling, the PHY-register stubs and a few identity answers.
#include "ozuk.h"
#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "ozuk_i_reset.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"
#include "zel_generic.h"
#include "zel_pci.h"
#include "zel_pciexp.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zel::ozuk;

constexpr STATUS_CODE kOxbrFailed = 0xC86A4012u;
constexpr STATUS_CODE kNotInThisMode = 0xC86A0007u;
constexpr STATUS_CODE kResetFailed = 0xC86A2005u;
constexpr STATUS_CODE kOzukIResetAqFailed = 0xC86A0A02u;
constexpr u32 kSidebandEnable = 0x002300F0;
constexpr u32 kResetTrigger = 0x000B8190, kModulesDone = 0x000B6008, kResetStatus = 0x000B8188;
constexpr u32 kOzukIResetWindowEnable = 0x00082044, kInterruptControl = 0x0009DF00;
constexpr u32 kResetDebug = 0x800, kOzukIResetNvmDebug = 0x80000;
constexpr u32 kAdminQueue = 1, kSidebandQueue = 4;

// Shared-code reset types of the access layer's kinds 4 to 7.
u32 ResetTypeOf(u32 kind)
{
    static const u32 kTypes[] = {3, 2, 1, 4};
    return kind >= 4 && kind <= 7 ? kTypes[kind - 4] : 0;
}

STATUS_CODE ResetStatusOf(s32 status)
{
    return status == OZUK_SUCCESS ? ZEL_SUCCESS : status == OZUK_ERR_RESET_FAILED ? kResetFailed : 1;
}

STATUS_CODE SidebandAccess(ADAPTER_HANDLE handle, u32 address, u32 destination, u32 *value, bool write)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value || destination > 15)
        return 1;
    if ((ozuk_rd32(hw, kSidebandEnable) & 0xFF) != 0xFF) {
        ozuk_wr32(hw, kSidebandEnable, 0xFF);
        if ((ozuk_rd32(hw, kSidebandEnable) & 0xFF) != 0xFF) {
            ZelMaskedDebugPrint(kResetDebug, "Could not enable RW to SB_OXBR targets!");
            return kOxbrFailed;
        }
    }
    ozuk_sb_request request = {};
    request.target_dev = (u8)destination;
    request.opcode = write ? 1 : 0;
    request.target_addr_low = (u16)address;
    request.target_addr_high = address >> 16;
    request.data = write ? *value : 0;
    if (ozuk_sbq_rw_reg(hw, &request) != OZUK_SUCCESS) {
        ZelMaskedDebugPrint(kResetDebug, "Error reading from SB OXBR");
        return kOxbrFailed;
    }
    if (!write)
        *value = request.data;
    return ZEL_SUCCESS;
}

STATUS_CODE PhyStub(const char *name)
{
    _ZelMaskedDebugPrintWithTrackFunction(0xFFFFFFFFu, name, __LINE__,
                                          "Cannot access PHY, function is not implemented\n");
    return ZEL_NOT_IMPLEMENTED;
}

} // namespace

STATUS_CODE _ZelOzukReadSBOxbrRegister32(ADAPTER_HANDLE handle, u32 address, u32 destination, u32 *value)
{
    return SidebandAccess(handle, address, destination, value, false);
}

STATUS_CODE _ZelOzukWriteSBOxbrRegister32(ADAPTER_HANDLE handle, u32 address, u32 destination, u32 value)
{
    return SidebandAccess(handle, address, destination, &value, true);
}

STATUS_CODE _ZelOzukWaitForResetCompletion(ADAPTER_HANDLE handle)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_100g *hw = &block->Hw;
    for (u32 poll = 0; poll < OZUK_RESET_WAIT_POLLS; poll++) {
        ozuk_msec_delay(500);
        // A state that cannot be read is no ended reset: the poll goes on.
        u32 state = 0, enable = 0;
        const bool idle = ozuk_rd32_checked(hw, kResetStatus, &state) == ZEL_SUCCESS && (state & 0x3) == 0;
        const bool window = !block->RegisterWindowToolsQueue ||
                            (ozuk_rd32_checked(hw, kOzukIResetWindowEnable, &enable) == ZEL_SUCCESS && (enable & 1));
        if (idle && window) {
            ZelMaskedDebugPrint(kOzukIResetNvmDebug, "Reset completed \n");
            ozuk_msec_delay(5000);
            return ZEL_SUCCESS;
        }
    }
    ozuk_msec_delay(5000);
    return kResetFailed;
}

STATUS_CODE _ZelOzukActivateNewFirmware(ADAPTER_HANDLE handle)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return 1;
    ToolsQueueHold tools(handle);
    if (tools.status() != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIResetNvmDebug, "ERROR: Could not acquire Tools Q \n");
        return tools.status();
    }
    STATUS_CODE status = ZEL_SUCCESS;
    {
        OwnershipHold owner(handle, true);
        if (owner.status() != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kOzukIResetNvmDebug, "Releasing Tools Q\n");
            return owner.status();
        }
        if (ozuk_aq_nvm_update_empr(hw) != OZUK_SUCCESS) {
            ZelMaskedDebugPrint(kOzukIResetNvmDebug, "ERROR: EMP reset failed\n");
            status = kOzukIResetAqFailed;
        } else {
            status = _ZelOzukWaitForResetCompletion(handle);
            if (status != ZEL_SUCCESS)
                ZelMaskedDebugPrint(kOzukIResetNvmDebug, "ERROR: EMP reset was not finished\n");
        }
    }
    ZelMaskedDebugPrint(kOzukIResetNvmDebug, "Releasing Tools Q\n");
    return status;
}

STATUS_CODE _ZelOzukResetAdapterEx(ADAPTER_HANDLE handle, u32 kind)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    hw_100g *hw = &block->Hw;
    if (kind == 7 && hw->multi_port_mode) {
        ZelMaskedDebugPrint(kResetDebug, "PFR reset requested for MFQ in Switch Mode. No reset performed.\n");
        return kNotInThisMode;
    }
    if (adapter->InitFlags == 0)
        return ResetStatusOf(ozuk_reset(hw, ResetTypeOf(kind)));
    // A kind that names no reset is refused before anything is stopped: the
    // shared code would refuse it only after the queues were shut down.
    if (kind != 9 && ResetTypeOf(kind) == 0)
        return 1;
    ZelStopAdapter(handle);
    if (kind == 9) {
        if (!block->QueueEnabled[kAdminQueue]) {
            ZelMaskedDebugPrint(kResetDebug, "Admin Q is not enabled \n");
            return ZEL_SUCCESS;
        }
        const STATUS_CODE status = _ZelOzukActivateNewFirmware(handle);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kResetDebug, "EMP Reset was not successfull - new FW was not activated.\n");
            return status;
        }
        if (block->RegisterWindowToolsQueue)
            return ZEL_SUCCESS;
    }
    const bool driverless = ZelIsDriverlessMode() != 0;
    const bool admin = !driverless && block->QueueEnabled[kAdminQueue];
    const bool sideband = !driverless && block->QueueEnabled[kSidebandQueue];
    const u32 admin_entries = hw->cq[OZUK_CQ_ADMIN].rq_slots;
    const u32 sideband_entries = hw->cq[OZUK_CQ_SIDEBAND].rq_slots;
    STATUS_CODE status = ZEL_SUCCESS;
    if (admin && (status = ZelShutdownControlQ(handle, kAdminQueue)) != ZEL_SUCCESS)
        return status;
    if (sideband && (status = ZelShutdownControlQ(handle, kSidebandQueue)) != ZEL_SUCCESS)
        return status;
    if (kind != 9) {
        status = ResetStatusOf(ozuk_reset(hw, ResetTypeOf(kind)));
        if (status != ZEL_SUCCESS)
            return status;
    }
    if (admin && (status = ZelInitializeAdminQ(handle, admin_entries)) != ZEL_SUCCESS)
        return status;
    if (sideband && (status = ZelInitializeControlQ(handle, kSidebandQueue, sideband_entries)) != ZEL_SUCCESS)
        return status;
    if (!(adapter->InitFlags & OZUK_FLAG_TXRX))
        return ZEL_SUCCESS;
    block->CurrentTxQueue = block->CurrentRxQueue = 0;
    _ZelResetAllTransmitBuffers(adapter);
    status = ZelStartAdapter(handle);
    ZelSetCurrentTxQueue(handle, 0);
    ZelSetCurrentRxQueue(handle, 0);
    return status;
}

STATUS_CODE _ZelOzukResetAdapter(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 kind = _ZelOzukGetFlashProgrammingMode(handle) == 4 ? 5 : hw->multi_port_mode ? 6 : 7;
    return _ZelOzukResetAdapterEx(handle, kind);
}

STATUS_CODE _ZelOzukGlobalReset(ADAPTER_HANDLE handle)
{
    STATUS_CODE status = _ZelOzukWriteMacRegister32(handle, kResetTrigger, 2);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kResetDebug, "Cannot perform global reset: %s\n", ZelGetStatusCodeDescription(status));
        return status;
    }
    // The modules report done within a bounded time, else the reset failed.
    for (u32 poll = 0;; poll++) {
        u32 value = 0;
        status = _ZelOzukReadMacRegister32(handle, kModulesDone, &value);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kResetDebug, "Cannot perform global reset: %s\n", ZelGetStatusCodeDescription(status));
            return status;
        }
        if ((value & 0x7FF) == 0x7FF)
            return ZEL_SUCCESS;
        if (poll >= OZUK_GLOBAL_RESET_POLLS)
            return kResetFailed;
        ZelMaskedDebugPrint(kResetDebug,
                            "Reset adapter failed because at least one of modules did not get up: 0x%X\n", value);
        ozuk_msec_delay(100);
    }
}

STATUS_CODE _ZelOzukSetInterrupts(ADAPTER_HANDLE handle, u8 enable)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    hw_100g *hw = HwOf(adapter);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u16 command = 0;
    STATUS_CODE status = _ZelReadPciConfig16(adapter->Location, 4, &command);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kResetDebug, "ERROR: Couldn't read command register from pci config space \n");
        return status;
    }
    // An interrupt control that cannot be read is not written: its failed
    // value would go back with bit 2 changed over every other bit.
    u32 control = 0;
    status = ZelReadMacRegister32(handle, kInterruptControl, &control);
    if (status != ZEL_SUCCESS)
        return status;
    if (enable) {
        command &= (u16)~0x400u;
        control |= 0x4;
    } else {
        command |= 0x400;
        control &= ~0x4u;
    }
    status = _ZelWritePciConfig16(adapter->Location, 4, command);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kResetDebug, "ERROR: Failed to enable legacy interrupts in pci config space \n");
    const STATUS_CODE written = _ZelOzukWriteMacRegister32(handle, kInterruptControl, control);
    if (written != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kResetDebug, "ERROR: Failed to enable MSI interrupts for PF %x\n", hw->pf_index);
    return status != ZEL_SUCCESS ? status : written;
}

STATUS_CODE _ZelOzukReadPhyRegister16(ADAPTER_HANDLE, u32, u16 *)
{
    return PhyStub(__func__);
}

STATUS_CODE _ZelOzukWritePhyRegister16(ADAPTER_HANDLE, u32, u16)
{
    return PhyStub(__func__);
}

u32 _ZelOzukGetAdapterFamily(ADAPTER_HANDLE)
{
    return 7;
}

u8 _ZelOzukIsFpgaDevice(ADAPTER_HANDLE handle)
{
    const hw_100g *hw = HwOf(OpenAdapter(handle));
    return hw && hw->is_fpga ? 1 : 0;
}

STATUS_CODE _ZelOzukReadSerialNumber(ADAPTER_HANDLE handle, u64 *serial)
{
    return _ZelReadSerialNumberAt(handle, 0x150, serial);
}
