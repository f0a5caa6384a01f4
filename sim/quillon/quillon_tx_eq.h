// The transmit-equalisation block of the simulated Quillon PHY: a lane's
// soft reset (bit 15 written to S.F000 + lane, S = 3 line, 4 host) with the
// update bit 0 of S.F26F + 128 x lane set makes the lane's SerDes (host
// lanes 1-4, line lanes 5-8) take the forced taps of the lane's registers:
// by the speed group in bits 2:0 of S.F000 + lane, F214-F216 high bytes
// (groups 3, 5), F217-F219 high bytes (4, 7) or F214-F216 low bytes (0-2),
// each + 128 x lane, as pre-cursor, attenuation and post-cursor; the update
// bit clears. Groups 6 and above 7 take nothing.
#ifndef ZKT_SIM_QUILLON_QUILLON_TX_EQ_H
#define ZKT_SIM_QUILLON_QUILLON_TX_EQ_H

#include <cstdint>

namespace zkt::sim {

class QuillonPhyModel;

// The SerDes address of a lane on a side (3 line, 4 host).
inline unsigned QuillonLaneSerdes(unsigned side, unsigned lane) { return lane + (side == 4 ? 1 : 5); }

// Called for every register write the model takes.
void QuillonTxEqWritten(QuillonPhyModel &phy, unsigned mmd, unsigned reg, std::uint16_t value);

} // namespace zkt::sim

#endif
