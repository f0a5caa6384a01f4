// Ownership of the tools queue: the register window's claim word, or the
// tools ring on the alternate admin register set, shared by nesting through
// a reference count.
#include <initializer_list>

#include "ozuk_adapter.h"
#include "ozuk_common.h"
#include "zel_debug.h"
#include "zel_firmware_calls.h"

namespace {

using namespace zel::ozuk;

constexpr u32 kClaim = 0x82000;
constexpr u32 kOzukIToolsQueueControl = 0x82040;
constexpr u32 kEnable = 0x82044;
constexpr u32 kToolsBaseLow = 0x80040;
constexpr u32 kToolsBaseHigh = 0x80140;
constexpr u32 kToolsLength = 0x80240;
constexpr u32 kClaimed = 0xBABABABAu;
constexpr u32 kGivenBack = 0xFFFFFFFFu;
constexpr u32 kOzukIToolsQueueTrace = 0x800000;

bool ClaimFree(u32 word)
{
    const u32 upper = word >> 16;
    return upper == 0x0000 || upper == 0xFFFF;
}

bool Announce(ADAPTER_STRUCTURE *adapter, OZUK_PRIVATE *block, const char *name)
{
    ZelMaskedDebugPrint(kOzukIToolsQueueTrace, "Entering %s %s\n", name, block->QueueEnabled[1] ? "(AQ)" : "(NO AQ)");
    if (_ZelOzukGetFlashProgrammingMode(adapter) >= 4) { // blank flash, also the global form
        ZelMaskedDebugPrint(kOzukIToolsQueueTrace, "Blank flash mode detected - ToolsAq ownership is not required\n");
        return false;
    }
    return block->Hw.tools_q_mode != 0;
}

// The tools ring's base as the registers hold it, against ours; a base
// that cannot be read is not shown to be ours.
bool ForeignRing(hw_100g *hw)
{
    u32 high = 0, low = 0;
    if (ozuk_rd32_checked(hw, kToolsBaseHigh, &high) != ZEL_SUCCESS ||
        ozuk_rd32_checked(hw, kToolsBaseLow, &low) != ZEL_SUCCESS)
        return true;
    return ((u64)high << 32 | low) != hw->cq[OZUK_CQ_ADMIN].sq.ring_mem.pa;
}

// One register write of the ownership's own steps, with its status: a
// give-back that never reached the device leaves the queue owned.
STATUS_CODE Write(hw_100g *hw, u32 reg, u32 value)
{
    return ZelWriteMacRegister32(static_cast<ADAPTER_HANDLE>(hw->adapter), reg, value);
}

// Stops the tools ring: receive and then send ring length, tail and head
// cleared, as the last release leaves it; the first failed write ends it.
STATUS_CODE StopRing(hw_100g *hw, const ozuk_cq_record *cq)
{
    for (const ozuk_cq_ring *ring : {&cq->rq, &cq->sq}) {
        for (const u32 reg : {ring->len, ring->tail, ring->head}) {
            const STATUS_CODE written = Write(hw, reg, 0);
            if (written != ZEL_SUCCESS)
                return written;
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE AcquireWindow(ADAPTER_STRUCTURE *adapter, OZUK_PRIVATE *block, bool recovery)
{
    hw_100g *hw = &block->Hw;
    if (block->ToolsQueueReferences > 0) {
        block->ToolsQueueReferences++;
        return ZEL_SUCCESS;
    }
    if (!(ozuk_rd32(hw, kEnable) & 1)) {
        ZelMaskedDebugPrint(kOzukIToolsQueueTrace, "CSR mechanism is not enabled \n");
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    // A busy bit or claim word that cannot be read cannot show the window
    // free: it is refused as a busy one is, never taken over.
    const ADAPTER_HANDLE handle = static_cast<ADAPTER_HANDLE>(hw->adapter);
    u32 control = 0, claim = 0;
    if (ZelReadMacRegister32(handle, kOzukIToolsQueueControl, &control) != ZEL_SUCCESS || (control & 2))
        return ZEL_RESOURCE_UNAVAILABLE;
    if (ZelReadMacRegister32(handle, kClaim, &claim) != ZEL_SUCCESS || !ClaimFree(claim)) {
        ZelMaskedDebugPrint(kOzukIToolsQueueTrace, "CSR mechanism is busy\n");
        return ZEL_RESOURCE_UNAVAILABLE;
    }
    // A claim that never reached the device is not held.
    const STATUS_CODE claimed = Write(hw, kClaim, kClaimed);
    if (claimed != ZEL_SUCCESS)
        return claimed;
    const s32 before = block->ToolsQueueReferences;
    block->ToolsQueueReferences++;
    if (recovery && hw->pf_index != 0) {
        ozuk_wr32(hw, kClaim, kGivenBack);
        block->ToolsQueueReferences = before;
        return OZUK_RECOVERY_NOT_PF0;
    }
    if (ozuk_aq_set_pf_context(hw, recovery ? 0 : hw->pf_index, nullptr) != OZUK_SUCCESS) {
        _ZelOzukReleaseToolsAq(adapter);
        ZelMaskedDebugPrint(kOzukIToolsQueueTrace, "ERROR: Failed to set PF context for TOOLS AQ for ozuk device\n");
        return 0xC86A0A02u;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE AcquireRing(ADAPTER_STRUCTURE *adapter, OZUK_PRIVATE *block)
{
    hw_100g *hw = &block->Hw;
    ozuk_cq_record *cq = &hw->cq[OZUK_CQ_ADMIN];
    if (!block->QueueEnabled[1]) {
        const STATUS_CODE status = ZelInitializeAdminQ(adapter, cq->sq_slots);
        if (status == 0xC86A0AD0u)
            return ZEL_RESOURCE_UNAVAILABLE;
        if (status != ZEL_SUCCESS)
            return status;
    }
    // A length that cannot be read does not show the ring stopped: it may be
    // another agent's live ring, so nothing is set up over it.
    u32 length = 0;
    const STATUS_CODE read = ozuk_rd32_checked(hw, kToolsLength, &length);
    if (read != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kOzukIToolsQueueTrace, "Tools queue length cannot be read\n");
        return read;
    }
    if (length & 0xF0000000u) {
        if (ForeignRing(hw))
            return ZEL_RESOURCE_UNAVAILABLE;
        if (length & 0x80000000u) {
            block->ToolsQueueReferences++;
            return ZEL_SUCCESS;
        }
    }
    cq->sq.fill_idx = cq->sq.clean_idx = 0;
    ozuk_cfg_sq_regs(hw, cq);
    cq->rq.fill_idx = cq->rq.clean_idx = 0;
    ozuk_cfg_rq_regs(hw, cq);
    if (ozuk_aq_set_pf_context(hw, hw->pf_index, nullptr) != OZUK_SUCCESS) {
        // Not held: a ring left live with our base would pass for an owned
        // one, shared by the next acquisition without a PF context.
        (void)StopRing(hw, cq); // the refused context is the answer
        ZelMaskedDebugPrint(kOzukIToolsQueueTrace, "ERROR: Failed to set PF context for TOOLS AQ for ozuk device\n");
        return 0xC86A0A02u;
    }
    block->ToolsQueueReferences++;
    return ZEL_SUCCESS;
}

STATUS_CODE ReleaseWindow(OZUK_PRIVATE *block)
{
    hw_100g *hw = &block->Hw;
    if (block->ToolsQueueReferences == 1) {
        if (!(ozuk_rd32(hw, kEnable) & 1)) {
            ZelMaskedDebugPrint(kOzukIToolsQueueTrace, "CSR mechanism is not enabled \n");
            return ZEL_RESOURCE_UNAVAILABLE;
        }
        // A busy bit that cannot be read cannot show the window idle: the
        // claim is kept, as under a command still running.
        u32 control = 0;
        if (ZelReadMacRegister32(static_cast<ADAPTER_HANDLE>(hw->adapter), kOzukIToolsQueueControl, &control) !=
                ZEL_SUCCESS ||
            (control & 2))
            return ZEL_RESOURCE_UNAVAILABLE;
        // The claim stays with us while the give-back failed: the count too.
        const STATUS_CODE given = Write(hw, kClaim, kGivenBack);
        if (given != ZEL_SUCCESS)
            return given;
        block->ToolsQueueReferences = 0;
    } else if (block->ToolsQueueReferences > 1) {
        block->ToolsQueueReferences--;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE ReleaseRing(OZUK_PRIVATE *block)
{
    hw_100g *hw = &block->Hw;
    if (!block->QueueEnabled[1])
        return ZEL_RESOURCE_UNAVAILABLE;
    ozuk_cq_record *cq = &hw->cq[OZUK_CQ_ADMIN];
    const u32 length = ozuk_rd32(hw, cq->sq.len);
    if (ForeignRing(hw) || !(length & 0xF0000000u))
        return ZEL_RESOURCE_UNAVAILABLE;
    if (block->ToolsQueueReferences > 1) {
        block->ToolsQueueReferences--;
        return ZEL_SUCCESS;
    }
    // The last reference: the ring stops, and a stop that failed keeps the
    // count, as every failed release does.
    const STATUS_CODE stopped = StopRing(hw, cq);
    if (stopped == ZEL_SUCCESS)
        block->ToolsQueueReferences = 0;
    return stopped;
}

} // namespace

STATUS_CODE _ZelOzukAcquireToolsAq(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!Announce(adapter, block, __func__))
        return ZEL_SUCCESS;
    // The recovery state matters to the window only; blank flash and
    // other modes touch no register.
    const STATUS_CODE status = block->RegisterWindowToolsQueue
                                   ? AcquireWindow(adapter, block, _ZelOzukIsRecoveryMode(adapter) != 0)
                                   : AcquireRing(adapter, block);
    ZelMaskedDebugPrint(kOzukIToolsQueueTrace, "Exiting %s with status 0x%X\n", __func__, status);
    return status;
}

STATUS_CODE _ZelOzukReleaseToolsAq(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    OZUK_PRIVATE *block = PrivateOf(adapter);
    if (!block)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!Announce(adapter, block, __func__))
        return ZEL_SUCCESS;
    return block->RegisterWindowToolsQueue ? ReleaseWindow(block) : ReleaseRing(block);
}

void _ZelOzukGiveBackToolsAq(ADAPTER_HANDLE handle)
{
    OZUK_PRIVATE *block = PrivateOf(OpenAdapter(handle));
    if (!block || block->ToolsQueueReferences <= 0)
        return;
    // A release whose give-back never reached the device kept its count and
    // the claim: the last one is given back now, or the claim would outlive
    // the adapter and refuse every later open.
    block->ToolsQueueReferences = 1;
    const STATUS_CODE status = _ZelOzukReleaseToolsAq(handle);
    if (status != ZEL_SUCCESS)
        ZelMaskedDebugPrint(kOzukIToolsQueueTrace, "Giving back the tools queue failed 0x%X\n", status);
}
