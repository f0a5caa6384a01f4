// Flash ownership (the firmware's NVM resource, taken through the tools
// queue), the ownership bracket of the module's NVM operations, single flash
// reads through the firmware, and the waits for the firmware's completion
// events on the admin receive ring.
#include "ozuk_common.h"
#include "ozuk_i_bracket.h"
#include "zel_debug.h"
#include "zel_flash_calls.h"

namespace zel::ozuk {

OwnershipHold::OwnershipHold(ADAPTER_HANDLE handle, bool write) : handle_(handle)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block || block->FlashOwnershipHeld == 1)
        return;
    status_ = ZelAcquireFlashOwnership(handle, write ? 1 : 0);
    if (status_ != ZEL_SUCCESS)
        ZelMaskedDebugPrint(0x880000, "ERROR: Failed to acquire flash ownership\n");
    else
        taken_ = true;
}

void OwnershipHold::Release()
{
    if (!taken_)
        return;
    taken_ = false;
    ZelReleaseFlashOwnership(handle_);
    ZelMaskedDebugPrint(0x80000, "Releasing FLASH ownership\n");
}

} // namespace zel::ozuk

namespace {

using namespace zel::ozuk;

constexpr u32 kOzukIFlashOwnerFlash = 0x80000;
constexpr u32 kCounterLimit = 79999999;
constexpr STATUS_CODE kAqFailed = 0xC86A0A02u;

// The record whose flash ownership an acquire (taking) or a release is to
// change; null, with the call's status, when there is nothing to do: a bad
// handle, ownership already as wanted, or a blank flash that has none.
OZUK_PRIVATE *OwnershipToChange(ADAPTER_HANDLE handle, bool taking, STATUS_CODE *status)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block) {
        ZelMaskedDebugPrint(0x880000, "Adapter handle is not correct: %p\n", handle);
        *status = ZEL_INVALID_ADAPTER_HANDLE;
        return nullptr;
    }
    *status = ZEL_SUCCESS;
    if ((block->FlashOwnershipHeld == 1) == taking) {
        ZelMaskedDebugPrint(kOzukIFlashOwnerFlash, taking ? "Flash ownership already taken - skipping\n"
                                           : "Flash ownership not taken - skipping\n");
        return nullptr;
    }
    if (_ZelOzukGetFlashProgrammingMode(adapter) >= 4) { // blank flash, also the global form
        ZelMaskedDebugPrint(kOzukIFlashOwnerFlash, "Blank flash mode detected - flash ownership is not required\n");
        return nullptr;
    }
    return block;
}

STATUS_CODE ReadFlash(ADAPTER_HANDLE handle, u32 offset, void *value, u16 size)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw || !value)
        return ZEL_INVALID_PARAMETER;
    NvmBracket bracket(handle, false);
    if (bracket.status() != ZEL_SUCCESS)
        return bracket.status();
    if (ozuk_aq_read_nvm(hw, 0, offset, size, value, true, false, nullptr) != OZUK_SUCCESS)
        return 0xC86A2052u;
    return ZEL_SUCCESS;
}

// A wait that did not confirm its command says so with the status.
STATUS_CODE NotConfirmed(STATUS_CODE status)
{
    ZelMaskedDebugPrint(0x880000, "ERROR: Failed to confirm CQ NVM cmd 0x%X - %s\n", status,
                        ZelGetStatusCodeDescription(status));
    return status;
}

// Drains the admin receive ring until an event the predicate accepts: the
// event's status, or a failure after the pass counter's limit while the ring
// is empty, or after the elapsed-time bound in any case.
template <typename Match> STATUS_CODE WaitForEvent(ADAPTER_HANDLE handle, Match &&match)
{
    hw_100g *hw = HwOf(OpenAdapter(handle));
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    ozuk_cq_record *cq = &hw->cq[OZUK_CQ_ADMIN];
    u32 counter = 0;
    const u64 start = ozuk_time_stamp();
    for (;;) {
        counter += 100;
        ozuk_usec_delay(50);
        ozuk_received_event event = {};
        u16 pending = 0;
        const s32 status = ozuk_clean_rq_elem(hw, cq, &event, &pending);
        if (status == OZUK_ERR_AQ_NO_WORK) {
            ozuk_usec_delay(100);
            counter += 100;
        } else if (status != OZUK_SUCCESS) {
            ZelMaskedDebugPrint(0xC0000, "ERROR: SC error %d on CQ (CQ retval: 0x%X) \n", status, cq->rq_last_retval);
        } else {
            STATUS_CODE result = ZEL_SUCCESS;
            if (match(event.desc, &result))
                return result == ZEL_SUCCESS ? result : NotConfirmed(result);
        }
        // Events that keep arriving do not keep the wait going for ever.
        if ((counter > kCounterLimit && pending == 0) || ozuk_elapsed_ms(start) >= OZUK_EVENT_WAIT_LIMIT_MS)
            return NotConfirmed(kAqFailed);
    }
}

} // namespace

STATUS_CODE _ZelOzukAcquireFlashOwnership(ADAPTER_HANDLE handle, u8 write)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    STATUS_CODE status = ZEL_SUCCESS;
    OZUK_PRIVATE *block = OwnershipToChange(handle, true, &status);
    if (!block)
        return status;
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    ToolsQueueHold tools(adapter);
    if (tools.status() != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIFlashOwnerFlash, "Acquiring Tools Q failed.");
        return tools.status();
    }
    hw_100g *hw = &block->Hw;
    const s32 shared = ozuk_acquire_nvm(hw, write == 1 ? OZUK_RES_WRITE : OZUK_RES_READ);
    if (shared != OZUK_SUCCESS) {
        const u32 last = hw->cq[OZUK_CQ_ADMIN].sq_last_retval;
        ZelMaskedDebugPrint(0x880000, "ozuk_acquire_nvm failed - OZUK STATUS: '%s', last SQ status: '%s'\n",
                            _ZelOzukGetStatusString(shared), _ZelOzukGetAdminQueueErrorString(last));
        return last == 1 ? 0xC86A0009u : kAqFailed;
    }
    ZelMaskedDebugPrint(kOzukIFlashOwnerFlash, "FLASH ownership succesfully acquired (%s) \n", write == 1 ? "Write" : "Read");
    block->FlashOwnershipHeld = 1;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukReleaseFlashOwnership(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(0x10000, "Entering %s\n", __func__);
    STATUS_CODE status = ZEL_SUCCESS;
    OZUK_PRIVATE *block = OwnershipToChange(handle, false, &status);
    if (!block)
        return status;
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    ToolsQueueHold tools(adapter);
    if (tools.status() != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIFlashOwnerFlash, "Acquiring Tools Q failed.");
        return tools.status();
    }
    ozuk_release_nvm(&block->Hw);
    block->FlashOwnershipHeld = 0;
    ZelMaskedDebugPrint(kOzukIFlashOwnerFlash, "FLASH ownership released\n");
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelOzukReadFlash8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    return ReadFlash(handle, offset, value, 1);
}

STATUS_CODE _ZelOzukReadFlash16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    return ReadFlash(handle, offset, value, 2);
}

STATUS_CODE _ZelOzukReadFlash32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    return ReadFlash(handle, offset, value, 4);
}

STATUS_CODE _ZelOzukWaitForNvmUpdateCompletion(ADAPTER_HANDLE handle, u8 module, u32 offset, u16 length,
                                               u32 *reset_type)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (block->RegisterWindowToolsQueue)
        return ZEL_SUCCESS;
    return WaitForEvent(handle, [&](const ozuk_aq_desc &event, STATUS_CODE *result) {
        const u32 event_offset = ozuk_desc_get16(&event, 16) | (u32)ozuk_desc_bytes(const_cast<ozuk_aq_desc *>(&event))[18] << 16;
        if (event.opcode != OZUK_AQC_NVM_UPDATE || ozuk_desc_get16(&event, 20) != module ||
            ozuk_desc_get16(&event, 22) != length || event_offset != (offset & 0xFFFFFF))
            return false;
        if (event.retval) {
            *result = kAqFailed;
            return true;
        }
        u32 pointer = 0;
        if (reset_type) {
            *result = ZelGetFlashModulePointerOffset(handle, 14, &pointer);
            if (*result == ZEL_SUCCESS && pointer == module)
                *reset_type = reinterpret_cast<const u8 *>(&event)[19] & 1;
        }
        return true;
    });
}

STATUS_CODE _ZelOzukWaitForEventCompletion(ADAPTER_HANDLE handle, u16 opcode)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (block->RegisterWindowToolsQueue) {
        ZelMaskedDebugPrint(kOzukIFlashOwnerFlash, "Tools Q is in CSR, there's no need to wait for completion.\n");
        return ZEL_SUCCESS;
    }
    return WaitForEvent(handle, [&](const ozuk_aq_desc &event, STATUS_CODE *) {
        if (event.opcode != opcode)
            return false;
        ZelMaskedDebugPrint(kOzukIFlashOwnerFlash, "Write activate completed.\n");
        return true;
    });
}
