// Per-pool filters of the WQ72 family: Ethertype anti-spoofing per VF and
// source-address pruning per pool. A filter word that could not be read is
// not written (the other VFs' and pools' bits would be lost).
#include "dulme_api.h"
#include "dulme_osdep.h"

namespace {

constexpr u32 kVfAntiSpoof = 0x08200, kPruningLow = 0x050B0, kPruningHigh = 0x050B4;

} // namespace

void dulme_set_ethertype_anti_spoofing_WQ72(dulme_hw *hw, bool enable, int vf)
{
    const u32 reg = kVfAntiSpoof + 4 * (u32)(vf / 8);
    const u32 bit = 1u << ((vf % 8) + 16);
    (void)DULME_MODIFY_REG(hw, reg, enable ? 0 : bit, enable ? bit : 0);
}

void dulme_set_source_address_pruning_WQ72(dulme_hw *hw, bool enable, unsigned int pool)
{
    if (pool > 63)
        return;
    u32 high = 0, low = 0;
    if (DULME_READ_REG_PAIR(hw, kPruningHigh, &high, kPruningLow, &low) != DULME_OK)
        return;
    u64 pruning = (u64)high << 32 | low;
    pruning = enable ? pruning | 1ull << pool : pruning & ~(1ull << pool);
    DULME_WRITE_REG(hw, kPruningLow, (u32)pruning);
    DULME_WRITE_REG(hw, kPruningHigh, (u32)(pruning >> 32));
}
