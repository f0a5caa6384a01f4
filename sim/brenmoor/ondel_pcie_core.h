// The Ondel PCIe core of the simulated 40-gigabit function, behind the LCB
// and analog windows: what its registers do beyond storage.
//   LCB 0x3104, 0x3110  AER uncorrectable and correctable status: written
//                       ones clear;
//   LCB 0x3320          CRC error count (14:0): a write of 0xFFFF clears it;
//   LCB 0x3324          recovery receiver-detect status (30:16): a write of
//                       0xFFFF0000 clears it;
//   LCB 0x7180          LTSSM errors (29:0): written ones clear;
//   LCB 0x71EC          framing errors (11:0) and the first one's number
//                       (30:27): written ones clear the errors, any write of
//                       them clears the number;
//   LCB 0x70B8          the width change: a write that sets bit 0 with bit 7
//                       set makes its bits 6:1 the trained width.
//   analog, per lane at 0x1000 x lane: the margin (VOM) engine; the write
//                       of 0x2000 to 0x658 that starts a measurement loads
//                       the lane's next scripted (a, b) pair into 0x634 and
//                       0x630 (the last pair repeats; 0, 0 without a script).
#ifndef ZKT_SIM_BRENMOOR_ONDEL_PCIE_CORE_H
#define ZKT_SIM_BRENMOOR_ONDEL_PCIE_CORE_H

#include <map>
#include <utility>
#include <vector>

#include "sim/blocks/tesk_space.h"

namespace zkt::sim {

class OndelPcieCore {
public:
    // After an LCB register took a written word (before: its value ahead
    // of the write).
    void LcbWritten(TeskSpace &lcb, u32 offset, u32 before, u32 written);
    // After an analog register took a written word.
    void AnalogWritten(TeskSpace &analog, u32 address, u32 written);

    // The (a, b) words the lane's measurements read from 0x634 and 0x630.
    void ScriptVom(unsigned lane, std::vector<std::pair<u32, u32>> pairs) { vom_[lane] = {std::move(pairs), 0}; }
    unsigned measurements(unsigned lane) const;
    u32 trained_width() const { return trained_width_; }

private:
    struct Script {
        std::vector<std::pair<u32, u32>> pairs;
        unsigned next = 0;
    };
    std::map<unsigned, Script> vom_;
    u32 trained_width_ = 0;
};

} // namespace zkt::sim

#endif
