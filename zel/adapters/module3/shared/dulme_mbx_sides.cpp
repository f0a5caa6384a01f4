// The two sides of the PF/VF mailbox: the PF's per-VF control, buffer,
// indication and reset registers, and the VF's own control register and
// buffer (VF-space offsets), with the parameters each side starts from.
#include "../dulme_device_ids.h"
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

using namespace zel::dulme;

constexpr u32 kMailboxWords = 16;
constexpr u32 kPfControl = 0x4B00, kPfBuffer = 0x13000, kPfIndication = 0x0710;
constexpr u32 kPfSent = 1, kPfAck = 2, kPfLock = 8;
constexpr u32 kVfControl = 0x02FC, kVfBuffer = 0x0200;
constexpr u32 kVfRequest = 1, kVfAck = 2, kVfLock = 4;
constexpr u32 kVfPfMessage = 0x10, kVfPfAck = 0x20, kVfResets = 0xC0, kVfRemembered = 0xB0;

void StartCounters(dulme_hw *hw, u32 delay_us)
{
    hw->mbx.timeout = 0;
    hw->mbx.usec_delay = delay_us;
    hw->mbx.size = kMailboxWords;
    hw->mbx.v2p_mailbox = 0;
    hw->mbx.msgs_tx = hw->mbx.msgs_rx = hw->mbx.acks = hw->mbx.reqs = hw->mbx.rsts = 0;
}

// ---- PF side ----

u32 PfControl(u16 vf)
{
    return kPfControl + 4u * vf;
}

// Reads a message out of a buffer; a word that could not be read is no
// message: its failure is the answer and the message is not acknowledged,
// so that the sender's request stays for the next read.
s32 ReadWords(dulme_hw *hw, u32 buffer, u32 *message, u16 size)
{
    for (u16 w = 0; w < size; w++) {
        const s32 read = DULME_READ_REG_STATUS(hw, buffer + 4u * w, &message[w]);
        if (read != DULME_OK)
            return read;
    }
    return DULME_OK;
}

s32 PfLock(dulme_hw *hw, u16 vf)
{
    DULME_WRITE_REG(hw, PfControl(vf), kPfLock);
    if (DULME_READ_REG(hw, PfControl(vf)) & kPfLock)
        return DULME_OK;
    DULME_DEBUG("%s: Failed to obtain mailbox lock for VF%d\n", (int)vf);
    return DULME_ERR_MAILBOX;
}

s32 PfCheckBit(dulme_hw *hw, u32 mask, u32 index)
{
    const u32 reg = kPfIndication + 4 * index;
    if (!(DULME_READ_REG(hw, reg) & mask))
        return DULME_ERR_MAILBOX;
    DULME_WRITE_REG(hw, reg, mask);
    return DULME_OK;
}

s32 PfCheckForMsg(dulme_hw *hw, u16 vf)
{
    const s32 status = PfCheckBit(hw, 1u << (vf & 15), vf >> 4);
    if (status == DULME_OK)
        hw->mbx.reqs++;
    return status;
}

s32 PfCheckForAck(dulme_hw *hw, u16 vf)
{
    const s32 status = PfCheckBit(hw, 0x10000u << (vf & 15), vf >> 4);
    if (status == DULME_OK)
        hw->mbx.acks++;
    return status;
}

s32 PfCheckForRst(dulme_hw *hw, u16 vf)
{
    const bool high = vf >= 32;
    u32 reg;
    if (hw->mac.type == kMacZv59)
        reg = high ? 0x1C0 : 0x600;
    else if (hw->mac.type == kMacWq70 || hw->mac.type == kMacWq72 || hw->mac.type == kMacWq72EmX ||
             hw->mac.type == kMacWq72EmA)
        reg = high ? 0x704 : 0x700;
    else
        return DULME_ERR_MAILBOX;
    const u32 bit = 1u << (vf % 32);
    if (!(DULME_READ_REG(hw, reg) & bit))
        return DULME_ERR_MAILBOX;
    DULME_WRITE_REG(hw, high ? 0x704 : 0x700, bit);
    hw->mbx.rsts++;
    return DULME_OK;
}

s32 PfWrite(dulme_hw *hw, u32 *message, u16 size, u16 vf)
{
    const s32 status = PfLock(hw, vf);
    if (status != DULME_OK)
        return status;
    (void)PfCheckForMsg(hw, vf);
    (void)PfCheckForAck(hw, vf);
    for (u16 w = 0; w < size; w++)
        DULME_WRITE_REG(hw, kPfBuffer + 64u * vf + 4u * w, message[w]);
    DULME_WRITE_REG(hw, PfControl(vf), kPfSent);
    hw->mbx.msgs_tx++;
    return DULME_OK;
}

s32 PfRead(dulme_hw *hw, u32 *message, u16 size, u16 vf)
{
    const s32 status = PfLock(hw, vf);
    if (status != DULME_OK)
        return status;
    const s32 read = ReadWords(hw, kPfBuffer + 64u * vf, message, size);
    if (read != DULME_OK) {
        // The lock goes back without an acknowledgement: the message stays
        // to be read again, and the VF is not locked out of the buffer.
        DULME_WRITE_REG(hw, PfControl(vf), 0);
        return read;
    }
    DULME_WRITE_REG(hw, PfControl(vf), kPfAck);
    hw->mbx.msgs_rx++;
    return DULME_OK;
}

s32 PfClear(dulme_hw *hw, u16 vf)
{
    if (vf > 63)
        return DULME_ERR_RANGE;
    for (u32 w = 0; w < hw->mbx.size; w++)
        DULME_WRITE_REG(hw, kPfBuffer + 64u * vf + 4u * w, 0);
    return DULME_OK;
}

// ---- VF side ----

u32 VfReadControl(dulme_hw *hw)
{
    const u32 value = DULME_READ_REG(hw, kVfControl) | hw->mbx.v2p_mailbox;
    hw->mbx.v2p_mailbox |= value & kVfRemembered;
    return value;
}

s32 VfLock(dulme_hw *hw)
{
    DULME_WRITE_REG(hw, kVfControl, kVfLock);
    return (VfReadControl(hw) & kVfLock) ? DULME_OK : DULME_ERR_MAILBOX;
}

s32 VfCheckBit(dulme_hw *hw, u32 mask, u32 *counter)
{
    const u32 value = VfReadControl(hw);
    hw->mbx.v2p_mailbox &= ~mask;
    if (!(value & mask))
        return DULME_ERR_MAILBOX;
    (*counter)++;
    return DULME_OK;
}

s32 VfCheckForMsg(dulme_hw *hw, u16)
{
    return VfCheckBit(hw, kVfPfMessage, &hw->mbx.reqs);
}

s32 VfCheckForAck(dulme_hw *hw, u16)
{
    return VfCheckBit(hw, kVfPfAck, &hw->mbx.acks);
}

s32 VfCheckForRst(dulme_hw *hw, u16)
{
    return VfCheckBit(hw, kVfResets, &hw->mbx.rsts);
}

s32 VfWrite(dulme_hw *hw, u32 *message, u16 size, u16 id)
{
    const s32 status = VfLock(hw);
    if (status != DULME_OK)
        return status;
    (void)VfCheckForMsg(hw, id);
    (void)VfCheckForAck(hw, id);
    for (u16 w = 0; w < size; w++)
        DULME_WRITE_REG(hw, kVfBuffer + 4u * w, message[w]);
    hw->mbx.msgs_tx++;
    DULME_WRITE_REG(hw, kVfControl, kVfRequest);
    return DULME_OK;
}

s32 VfRead(dulme_hw *hw, u32 *message, u16 size, u16)
{
    const s32 status = VfLock(hw);
    if (status != DULME_OK)
        return status;
    const s32 read = ReadWords(hw, kVfBuffer, message, size);
    if (read != DULME_OK) {
        // As on the PF side: the lock goes back, nothing is acknowledged.
        DULME_WRITE_REG(hw, kVfControl, 0);
        return read;
    }
    DULME_WRITE_REG(hw, kVfControl, kVfAck);
    hw->mbx.msgs_rx++;
    return DULME_OK;
}

} // namespace

void dulme_init_mbx_params_pf(dulme_hw *hw)
{
    const u32 type = hw->mac.type;
    if (type != kMacZv59 && type != kMacWq70 && type != kMacWq72 && type != kMacWq72EmX && type != kMacWq72EmA)
        return;
    StartCounters(hw, 0);
    dulme_init_mbx_ops_generic(hw);
    hw->mbx.ops.read = PfRead;
    hw->mbx.ops.write = PfWrite;
    hw->mbx.ops.check_for_msg = PfCheckForMsg;
    hw->mbx.ops.check_for_ack = PfCheckForAck;
    hw->mbx.ops.check_for_rst = PfCheckForRst;
    hw->mbx.ops.clear = PfClear;
}

void dulme_init_mbx_params_vf(dulme_hw *hw)
{
    StartCounters(hw, 500);
    dulme_init_mbx_ops_generic(hw);
    hw->mbx.ops.read = VfRead;
    hw->mbx.ops.write = VfWrite;
    hw->mbx.ops.check_for_msg = VfCheckForMsg;
    hw->mbx.ops.check_for_ack = VfCheckForAck;
    hw->mbx.ops.check_for_rst = VfCheckForRst;
    hw->mbx.ops.clear = nullptr;
}
