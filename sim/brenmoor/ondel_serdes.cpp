// The Ondel SerDes quads and their reset values.
#include "sim/brenmoor/ondel_serdes.h"

#include <algorithm>

namespace zkt::sim {

namespace {
// The initial-tap registers of the link modes, the forced taps (force off),
// the observed codes, and a divisor of 64 in bits 21..15.
constexpr u32 kInitialTapRegisters[] = {0x818, 0x81C, 0x820, 0x824, 0x828, 0x82C};
constexpr u32 kDivisorReset = 64u << 15;
constexpr u32 kNormalPolarity = 1u << 25;
} // namespace

OndelSerdesModel::OndelSerdesModel(std::vector<u8> laneQuads) : laneQuads_(std::move(laneQuads))
{
    const u32 quads = laneQuads_.empty() ? 0 : *std::max_element(laneQuads_.begin(), laneQuads_.end()) + 1u;
    for (u32 quad = 0; quad < quads; ++quad) {
        for (const u32 reg : kInitialTapRegisters)
            Define(kSide, Block(quad) + reg, 0);
        Define(kSide, Block(quad) + kForcedTaps, 0);
        Define(kSide, Block(quad) + kObservedCodes, 0);
        Define(kSide, Block(quad) + kDivisor, kDivisorReset);
        Define(kSide, Block(quad) + kTxControl, kNormalPolarity);
        Define(kSide, Block(quad) + kForcedMode, 0);
    }
    for (const u32 reg : {0x8C004u, 0x8C00Cu})
        Define(kMacDevice, reg, 0xFF);
}

} // namespace zkt::sim
