// The simulated Quillon PHY's forced transmit taps reaching its SerDes.
#include "sim/quillon/quillon_tx_eq.h"

#include "sim/quillon/quillon_phy_model.h"

namespace zkt::sim {

namespace {

// Moves a lane's forced transmit taps from the PHY's registers into the SerDes chip model when a
// mode word with bit 15 set is written. The speed comes from the word being written, and clearing
// the update flag makes each request count once.
constexpr unsigned kLaneMode = 0xF000, kUpdate = 0xF26F, kStride = 0x80;
// Selectors of the SerDes's transmit-equalisation fields.
constexpr std::uint16_t kPre = 0, kAtten = 4, kPost = 8;

bool GroupOf(unsigned speed, unsigned &first, unsigned &shift)
{
    if (speed == 3 || speed == 5)
        first = 0xF214, shift = 8;
    else if (speed == 4 || speed == 7)
        first = 0xF217, shift = 8;
    else if (speed <= 2)
        first = 0xF214, shift = 0;
    else
        return false;
    return true;
}

} // namespace

void QuillonTxEqWritten(QuillonPhyModel &phy, unsigned mmd, unsigned reg, std::uint16_t value)
{
    if ((mmd != 3 && mmd != 4) || reg < kLaneMode || reg > kLaneMode + 3 || !(value & 0x8000))
        return;
    const unsigned lane = reg - kLaneMode;
    const unsigned update = kUpdate + lane * kStride;
    const std::uint16_t flags = phy.Peek(mmd, update);
    unsigned first = 0, shift = 0;
    // An unusable speed, 6 here, leaves the update bit set, so a later reset with a usable speed
    // still takes the taps.
    if (!(flags & 1) || !GroupOf(value & 7, first, shift))
        return;
    // The cast drops the other byte and extends the sign: 0xFB05 gives -5 with shift 8 and 5 with
    // shift 0.
    auto tap = [&](unsigned i) { return (std::int16_t)(std::int8_t)(phy.Peek(mmd, first + i + lane * kStride) >> shift); };
    auto &taps = phy.Chip().Scpu().Lane(QuillonLaneSerdes(mmd, lane)).tx_eq;
    taps[kPre] = tap(0);
    taps[kAtten] = tap(1);
    taps[kPost] = tap(2);
    phy.Poke(mmd, update, (std::uint16_t)(flags & ~1u));
}

} // namespace zkt::sim
