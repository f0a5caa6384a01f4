// The engine's flow-control register sequence: fixed read-modify-writes in a
// fixed order (two groups of three registers are all read before any of
// them is written).
#include "ulviw_ctrl.h"
#include "ulviw_osdep.h"

namespace {

// One step: clear, then set; with a group, the reads of the whole group come
// first.
struct FcStep {
    u32 reg;
    u32 clear;
    u32 set;
};
const FcStep kSingles[] = {{0x1E4640, 0, 0x8}, {0x1E2400, 0xFFE, 0xA}, {0x1E4580, 0, 0xFFFF}, {0x1E4600, 0xFFFF, 0x7FFF}};
const FcStep kGroups[2][3] = {{{0xAC580, 0xFFFFF, 0x800}, {0xAC480, 0xFFFFF, 0x800}, {0xAC830, 0xFFFFF, 0x800}},
                              {{0xAC6A0, 0xFFFFF, 0x200}, {0xAC5A0, 0xFFFFF, 0x200}, {0xAC834, 0xFFFFF, 0x200}}};
const FcStep kLast = {0x1C0980, 0, 0xFF};

void Apply(ulviw_hw *hw, const FcStep &step, u32 value)
{
    ulviw_wr32(hw, step.reg, (value & ~step.clear) | step.set);
}

} // namespace

void ulviw_set_fc(ulviw_sc_dev *dev)
{
    if (!dev || !dev->hw)
        return;
    for (const FcStep &step : kSingles)
        Apply(dev->hw, step, ulviw_rd32(dev->hw, step.reg));
    for (const auto &group : kGroups) {
        u32 values[3];
        for (int i = 0; i < 3; i++)
            values[i] = ulviw_rd32(dev->hw, group[i].reg);
        for (int i = 0; i < 3; i++)
            Apply(dev->hw, group[i], values[i]);
    }
    Apply(dev->hw, kLast, ulviw_rd32(dev->hw, kLast.reg));
}
