// The PCIe link of the simulated 100-gigabit function as its PCIe core's LCB
// registers (space 0, space 1) show it. At attach the link trains to the
// fastest speed and widest width both ends (the function and the port above
// it, when there is one) allow; both ends' PCI Express Link Status then
// show it. Registers that follow the link:
//   0x4C  the function's own link capabilities (its PCI Express capability)
//   0x50  ASPM control (bits 1:0), also the function's Link Control
//   0x70  bits 17-20 Gen3 equalisation complete and phases 1-3 (8 GT/s and
//         up), bits 22/23 one or two retimers (setting `pcie-retimers`)
//   0x41C the Gen4 equalisation bits 0-3 (at 16 GT/s)
//   0x658 a receiver detected on each lane of the width
//   0xB9C, 0xBB0 the partner's and the own full swing and low frequency
//   space 1: the negotiated and partner coefficients of each trained lane
//         (Gen3 0x7C80 and 0x7CC0, Gen4 0x6A00 and 0x6A40, 4 bytes a lane)
// A write of 0xAB8 with bit 0 set (bits 6:1 the width, bit 7 override)
// retrains the link at that width (limited by both ends) after a moment of
// virtual time: bit 0 clears, the link trains from DETECT through POLLING,
// CONFIG and a recovery to the current speed, both Link Status registers
// show the new width. A retrain of the port above walks a recovery (with a
// speed change when the speed moves). The LTSSM logger records the walk.
// The registers are written when the link changes, so a test's value stays
// until the next change.
#ifndef ZKT_SIM_OZUK_PCIE_LINK_H
#define ZKT_SIM_OZUK_PCIE_LINK_H

#include <vector>

#include "sim/blocks/tesk_space.h"
#include "sim/ozuk/ozuk_ltssm_logger.h"

namespace zkt::sim {

class SimFunction;
class VirtualClock;

class OzukPcieLink {
public:
    static constexpr u32 kLinkCapabilities = 0x4C, kAspmControl = 0x50, kLinkStatus2 = 0x70, kGen4Status = 0x41C,
                         kReceivers = 0x658, kPartnerFsLf = 0xB9C, kFsLf = 0xBB0, kWidthControl = 0xAB8;
    static constexpr u64 kTrainingNs = 50000;

    void Attach(SimFunction *function, VirtualClock *clock, TeskSpace *core, OzukLtssmLogger *logger);
    void SetRetimers(u32 retimers) { retimers_ = retimers; }
    // A space-0 write the core has stored.
    void Written(u32 address, u32 value);
    // The port above finished a retrain at this speed code.
    void Retrained(u32 speed);

    u32 speed() const { return speed_; }
    u32 width() const { return width_; }

    // The logger's record words of a walk to the given speed code: a full
    // training (from DETECT) or a recovery from the speed code before.
    static std::vector<u32> TrainingPath(u32 speed);
    static std::vector<u32> RecoveryPath(u32 from, u32 to);

private:
    SimFunction *Above() const;
    void Publish();
    void SetLinkStatus(SimFunction *function);
    void ChangeWidth(u32 requested);

    SimFunction *function_ = nullptr;
    VirtualClock *clock_ = nullptr;
    TeskSpace *core_ = nullptr;
    OzukLtssmLogger *logger_ = nullptr;
    u32 speed_ = 1, width_ = 1, retimers_ = 0;
};

} // namespace zkt::sim

#endif
