// The 40-gigabit family's Ondel SerDes: quads of one 0x1000 register block
// each (side 0 of the TESK space) with the forced-tap register 0x834, the
// initial-tap registers 0x818..0x82C, the observed codes 0x8CC and their
// divisor 0x8DC, the transmit control register 0x8 (bit 25 normal
// polarity) and the forced-mode register 0x814; the two MAC registers
// 0x8C004 and 0x8C00C (one bit per quad) on a device of their own, so that
// one write log shows both; and the table of which quad serves each lane.
#ifndef ZKT_SIM_BRENMOOR_ONDEL_SERDES_H
#define ZKT_SIM_BRENMOOR_ONDEL_SERDES_H

#include <vector>

#include "sim/blocks/tesk_space.h"

namespace zkt::sim {

class OndelSerdesModel : public TeskSpace {
public:
    // laneQuads[lane] is the quad of the lane; quads 0 to the highest named.
    explicit OndelSerdesModel(std::vector<u8> laneQuads);

    static constexpr u32 kSide = 0;
    static constexpr u32 kQuadSpan = 0x1000;
    static constexpr u32 kForcedTaps = 0x834;
    static constexpr u32 kObservedCodes = 0x8CC;
    static constexpr u32 kDivisor = 0x8DC;
    static constexpr u32 kTxControl = 0x8;
    static constexpr u32 kForcedMode = 0x814;
    // The device number of the MAC registers in the write log.
    static constexpr u32 kMacDevice = 0x100;

    const std::vector<u8> &laneQuads() const { return laneQuads_; }
    u32 Block(u32 quad) const { return quad * kQuadSpan; }

private:
    std::vector<u8> laneQuads_;
};

} // namespace zkt::sim

#endif
