// The 40-gigabit family's Ondel SerDes: quads of one 0x1000 register block
// each (side 0 of the TESK space) with the forced-tap register 0x834, the
// initial-tap registers 0x818..0x82C, the observed codes 0x8CC and their
// divisor 0x8DC, and the table of which quad serves each lane.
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

    const std::vector<u8> &laneQuads() const { return laneQuads_; }
    u32 Block(u32 quad) const { return quad * kQuadSpan; }

private:
    std::vector<u8> laneQuads_;
};

} // namespace zkt::sim

#endif
