// Per-pool filters of the WQ72 family: Ethertype anti-spoofing per VF and
// source-address pruning per pool.
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kVfAntiSpoof = 0x08200, kPruningLow = 0x050B0, kPruningHigh = 0x050B4;

} // namespace

void dulme_set_ethertype_anti_spoofing_WQ72(dulme_hw *hw, bool enable, int vf)
{
    const u32 reg = kVfAntiSpoof + 4 * (u32)(vf / 8);
    const u32 bit = 1u << ((vf % 8) + 16);
    const u32 value = DULME_READ_REG(hw, reg);
    DULME_WRITE_REG(hw, reg, enable ? value | bit : value & ~bit);
}

void dulme_set_source_address_pruning_WQ72(dulme_hw *hw, bool enable, unsigned int pool)
{
    if (pool > 63)
        return;
    u64 pruning = (u64)DULME_READ_REG(hw, kPruningHigh) << 32 | DULME_READ_REG(hw, kPruningLow);
    pruning = enable ? pruning | 1ull << pool : pruning & ~(1ull << pool);
    DULME_WRITE_REG(hw, kPruningLow, (u32)pruning);
    DULME_WRITE_REG(hw, kPruningHigh, (u32)(pruning >> 32));
}
