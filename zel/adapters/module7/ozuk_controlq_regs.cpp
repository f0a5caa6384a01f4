// The control queues' register sets per queue type, the record each type
// uses, and the default preparation of a direct command descriptor.
#include <string.h>

#include "ozuk_common.h"

namespace {

// Offsets of one queue's rings: send base low, base high, length, head,
// tail, then the same five for the receive ring.
struct RegisterSet {
    u32 sq[5];
    u32 rq[5];
};

const RegisterSet kAdminStandard = {{0x80000, 0x80100, 0x80200, 0x80300, 0x80400},
                                    {0x80080, 0x80180, 0x80280, 0x80380, 0x80480}};
const RegisterSet kAdminAlternate = {{0x80040, 0x80140, 0x80240, 0x80340, 0x80440},
                                     {0x800C0, 0x801C0, 0x802C0, 0x803C0, 0x804C0}};
const RegisterSet kType6 = {{0x80044, 0x80144, 0x80244, 0x80344, 0x80444},
                            {0x800C4, 0x801C4, 0x802C4, 0x803C4, 0x804C4}};
const RegisterSet kType7 = {{0x80048, 0x80148, 0x80248, 0x80348, 0x80448},
                            {0x800C8, 0x801C8, 0x802C8, 0x803C8, 0x804C8}};
const RegisterSet kMailbox = {{0x22E100, 0x22E180, 0x22E200, 0x22E280, 0x22E300},
                              {0x22E380, 0x22E400, 0x22E480, 0x22E500, 0x22E580}};
const RegisterSet kSideband = {{0x22FC00, 0x22FC80, 0x22FD00, 0x22FD80, 0x22FE00},
                               {0x22FE80, 0x22FF00, 0x22FF80, 0x230000, 0x230080}};
const RegisterSet kType8 = {{0x2300C0, 0x2300C4, 0x2300C8, 0x2300CC, 0x2300D0},
                            {0x2300D4, 0x2300D8, 0x2300DC, 0x2300E0, 0x2300E4}};
const RegisterSet kType9 = {{0x22E638, 0x22E63C, 0x22E640, 0x22E644, 0x22E648},
                            {0x22E64C, 0x22E650, 0x22E654, 0x22E658, 0x22E65C}};

void FillRing(ozuk_cq_ring *ring, const u32 (&offsets)[5])
{
    ring->bal = offsets[0];
    ring->bah = offsets[1];
    ring->len = offsets[2];
    ring->head = offsets[3];
    ring->tail = offsets[4];
    ring->len_mask = 0x3FF;
    ring->len_ena_mask = 0x80000000u;
    ring->head_mask = 0x3FF;
}

void Fill(ozuk_cq_record *cq, const RegisterSet &set)
{
    FillRing(&cq->sq, set.sq);
    FillRing(&cq->rq, set.rq);
}

const RegisterSet &AdminSet(const hw_100g *hw)
{
    return hw->tools_q_mode ? kAdminAlternate : kAdminStandard;
}

} // namespace

void ozuk_fill_dflt_direct_cmd_desc(ozuk_aq_desc *desc, u16 opcode)
{
    memset(desc, 0, sizeof(*desc));
    desc->opcode = opcode;
    desc->flags = OZUK_AQ_FLAG_SI;
}

ozuk_cq_record *ozuk_cq_of_type(hw_100g *hw, u32 type)
{
    switch (type) {
    case 1:
    case 4:
        return &hw->cq[OZUK_CQ_ADMIN];
    case 2:
        return &hw->cq[OZUK_CQ_MAILBOX];
    case 3:
    case 5:
        return &hw->cq[OZUK_CQ_SIDEBAND];
    case 6:
        return &hw->cq[OZUK_CQ_TYPE6];
    case 7:
        return &hw->cq[OZUK_CQ_TYPE7];
    case 8:
        return &hw->cq[OZUK_CQ_TYPE8];
    case 9:
        return &hw->cq[OZUK_CQ_TYPE9];
    default:
        return nullptr;
    }
}

void ozuk_adminq_init_regs(hw_100g *hw)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    Fill(&hw->cq[OZUK_CQ_ADMIN], AdminSet(hw));
}

void ozuk_mailbox_init_regs(hw_100g *hw)
{
    Fill(&hw->cq[OZUK_CQ_MAILBOX], kMailbox);
}

void ozuk_sb_init_regs(hw_100g *hw)
{
    ozuk_debug(hw, 1, "%s\n", __func__);
    Fill(&hw->cq[OZUK_CQ_SIDEBAND], kSideband);
}

void ozuk_ctl_q_init_regs(hw_100g *hw, u32 type)
{
    ozuk_debug(hw, 1, "Entering %s\n", __func__);
    const RegisterSet *set = nullptr;
    switch (type) {
    case 1:
        set = &AdminSet(hw);
        break;
    case 4:
        set = &kAdminStandard;
        break;
    case 5:
        set = &kSideband;
        break;
    case 6:
        set = &kType6;
        break;
    case 7:
        set = &kType7;
        break;
    case 8:
        set = &kType8;
        break;
    case 9:
        set = &kType9;
        break;
    default:
        return;
    }
    Fill(ozuk_cq_of_type(hw, type), *set);
}
