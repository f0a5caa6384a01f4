// Module 8's flash glue: the flash programming mode and the wait for the
// firmware's completion event of an NVM update on the simulator's admin
// receive queue (which ends by the clock also while other events keep
// arriving).
#include "../module7/ozuk_common.h"
#include "ozukx_i.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"

namespace {

using namespace zel::ozukx;

constexpr u32 kSimWaitError = 0x40000;
constexpr STATUS_CODE kSimConfirmFailed = 0xC86A0A02u;
constexpr u32 kSimElapsedLimit = 79999;
// The clock time 800 empty polls take: the wait ends by then also while
// other events keep the queue from ever being empty.
constexpr u64 kSimWaitLimitMs = 800u * 102u;

} // namespace

u32 _ZelOzukxGetFlashProgrammingMode(ADAPTER_HANDLE handle)
{
    OZUKX_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return 0;
    if (block->Hw.nvm.blank_nvm_mode == 1)
        return 4;
    return block->ProgrammingMode1 == 1 ? 1 : 0;
}

STATUS_CODE _ZelOzukxWaitForNvmUpdateCompletion(ADAPTER_HANDLE handle, u8 module, u32 offset, u16 length)
{
    hw_100g_sim *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_PARAMETER;
    u32 elapsed = 0;
    const u64 start = ozuk_time_stamp();
    while (true) {
        ZelDelayMilliseconds(2);
        ozuk_received_event event = {};
        u16 pending = 0;
        const s32 status = ozukx_clean_rq_element(hw, &hw->aq, &event, &pending);
        if (status == OZUK_SUCCESS) {
            const ozuk_aq_desc &desc = event.desc;
            const u8 *b = reinterpret_cast<const u8 *>(&desc);
            if (desc.opcode == OZUK_AQC_NVM_UPDATE && b[17] == module && ozuk_desc_get32(&desc, 20) == offset &&
                ozuk_desc_get16(&desc, 18) == length)
                return ZEL_SUCCESS;
        } else if (status == OZUK_ERR_AQ_NO_WORK) {
            ZelDelayMilliseconds(100);
            elapsed += 100;
        } else {
            ZelMaskedDebugPrint(kSimWaitError, "ERROR: SC error %d on CQ (CQ retval: 0x%X) \n", (int)status,
                                hw->aq.rq_last_retval);
        }
        if ((elapsed > kSimElapsedLimit && pending == 0) || ozuk_elapsed_ms(start) >= kSimWaitLimitMs) {
            ZelMaskedDebugPrint(kSimWaitError, "ERROR: Failed to confirm CQ NVM cmd 0x%X - %s\n", kSimConfirmFailed,
                                ZelGetStatusCodeDescription(kSimConfirmFailed));
            return kSimConfirmFailed;
        }
    }
}
