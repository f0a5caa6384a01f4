// The admin-queue send every command of the shared code goes through: the
// driverless hand-off to the base driver, and in tools-queue mode the
// recovery after a critical error (reset wait, queue re-take or re-arm,
// probe, flash ownership, resend). Also the stand-in of the glue's register
// write through the firmware.
#include <string.h>

#include <initializer_list>

#include "mapped_register.h"
#include "ulvo_adapter.h"
#include "ulvo_adminq.h"
#include "ulvo_common.h"
#include "ulvo_glue.h"
#include "ulvo_osdep.h"
#include "zel_adapter.h"
#include "zel_flash_calls.h"
#include "zel_generic.h"
#include "zel_status.h"

namespace {

constexpr int kRecoveryAttempts = 4;
constexpr u32 kRecoveryWaitMs = 500;
constexpr u32 kToolsLenOwnedBits = 0xF0000000u;

ADAPTER_STRUCTURE *UlvoSendAdapterOf(hw_40g *hw)
{
    return _ZelHandleToStructurePtr(hw->back);
}

s32 RecoveryAttempt(hw_40g *hw, ulvo_aq_desc *desc, const ulvo_aq_desc &original, void *buffer, u16 size,
                    ulvo_asq_cmd_details *details)
{
    ulvo_msec_delay(kRecoveryWaitMs);
    _ZelUlvoWaitForResetCompletion(hw->back);
    if (hw->tools_aq_initialized) {
        // The release disarms the queue whatever was held, the take re-arms it.
        const u32 references = hw->tools_aq_refcount;
        hw->tools_aq_refcount = 1;
        _ZelUlvoReleaseToolsAq(hw->back);
        const STATUS_CODE taken =
            _ZelUlvoAquireToolsAq(hw->back, original.opcode != ulvo_aqc_opc_set_pf_context);
        hw->tools_aq_refcount = references;
        if (taken != ZEL_SUCCESS)
            return ULVO_ERR_ADMIN_QUEUE_CRITICAL_ERROR;
    } else {
        const ulvo_adminq_regs *tools = ulvo_adminq_tools_regs();
        // A length that cannot be read does not show the queue unowned: it is
        // not re-armed over what another agent may have programmed.
        u32 length = 0;
        const s32 read = ulvo_rd32_status(hw, tools->asq_len, &length);
        if (read != ULVO_SUCCESS)
            return read;
        if (length & kToolsLenOwnedBits) {
            const u64 base = (u64)ulvo_rd32(hw, tools->asq_bah) << 32 | ulvo_rd32(hw, tools->asq_bal);
            if (base != hw->asq.desc_buf.pa)
                return ULVO_ERR_ADMIN_QUEUE_CRITICAL_ERROR; // another agent owns the queue
        }
        ulvo_resume_aq(hw);
    }
    ulvo_aq_desc probe;
    ulvo_fill_default_direct_cmd_desc(&probe, ulvo_aqc_opc_get_version);
    const s32 probed = ulvo_asq_send_command_sc(hw, &probe, nullptr, 0, nullptr);
    if (probed)
        return probed;
    ADAPTER_STRUCTURE *adapter = UlvoSendAdapterOf(hw);
    if (original.opcode == ulvo_aqc_opc_request_resource) {
        ZelReleaseFlashOwnership(hw->back);
    } else if (adapter && (adapter->Flash.ReadOwnershipHeld || adapter->Flash.WriteOwnershipHeld)) {
        const u8 writing = adapter->Flash.WriteOwnershipHeld;
        ZelReleaseFlashOwnership(hw->back);
        ZelAcquireFlashOwnership(hw->back, writing);
    }
    *desc = original;
    return ulvo_asq_send_command_sc(hw, desc, buffer, size, details);
}

} // namespace

s32 ulvo_asq_send_command(hw_40g *hw, ulvo_aq_desc *desc, void *buffer, u16 buffer_size,
                          ulvo_asq_cmd_details *details)
{
    if (ZelIsDriverlessMode()) {
        const u8 nvm_write = desc->opcode == ulvo_aqc_opc_nvm_erase || desc->opcode == ulvo_aqc_opc_nvm_update;
        u16 size = buffer_size;
        return _ZelUlvoBaseDriverExecuteAqCommand(hw->back, desc, buffer, &size, nvm_write) == ZEL_SUCCESS
                   ? ULVO_SUCCESS
                   : ULVO_ERR_ADMIN_QUEUE_ERROR;
    }
    const ulvo_aq_desc original = *desc;
    // A started tools queue stays disarmed between takes (its start leaves
    // it so, and so does the last release): each command goes out with the
    // queue taken, else it would wait out its time-out on a ring the
    // firmware does not look at. The set-PF-context command is sent by the
    // take itself.
    const bool take = hw->tools_queue && hw->tools_aq_initialized && original.opcode != ulvo_aqc_opc_set_pf_context;
    if (take && _ZelUlvoAquireToolsAq(hw->back, 1) != ZEL_SUCCESS)
        return ULVO_ERR_ADMIN_QUEUE_CRITICAL_ERROR; // another agent holds the tools queue
    // A tail never written or a head never read cannot stand for a command
    // sent and done: the send answers the OS layer's failure (a status
    // outside the shared code's own, as the checked register read answers).
    const zel::core::RegisterAccessWatch watch;
    s32 status = ulvo_asq_send_command_sc(hw, desc, buffer, buffer_size, details);
    if (status == ULVO_SUCCESS)
        status = (s32)watch.Checked(ZEL_SUCCESS);
    if (!hw->tools_queue)
        return status;
    for (int attempt = 0; attempt < kRecoveryAttempts && status == ULVO_ERR_ADMIN_QUEUE_CRITICAL_ERROR; attempt++)
        status = RecoveryAttempt(hw, desc, original, buffer, buffer_size, details);
    if (take) {
        const STATUS_CODE given = _ZelUlvoGiveBackToolsAq(hw->back);
        if (status == ULVO_SUCCESS && given != ZEL_SUCCESS)
            status = (s32)given;
    }
    return status;
}

void ulvo_write_reg_admin_path(hw_40g *hw, u32 reg, u32 value)
{
    // The family glue's firmware path: the debug write command, or a plain
    // write while the firmware is in debug mode or the flash is programmed.
    // The reset triggers are written with the admin queue shut: with no
    // firmware to carry it the write is a plain one, else the trigger would
    // be lost and the reset reported done without happening.
    ULVO_ADAPTER_INTERFACE *interface = _ZelUlvoInterfaceFromHandle(hw->back);
    if (!interface || !interface->aq_running)
        ulvo_wr32(hw, reg, value);
    else
        _ZelUlvoWriteMacRegister32Aq(hw->back, reg, value);
}
