// The 40-gigabit family's shared SerDes block and per-port MAC link
// registers as the HSS object sees them: eight lane windows (lane L at
// L * 0x1000), the multiplexer and lane-enable registers 0xC000-0xC00C, the
// four PCS blocks, the MAC registers 0x8C200 (autonegotiation state) and
// 0x8C260 (link-mode configuration) per port on a device of their own, an
// autonegotiation sequencer on the virtual clock (restart: state 0, then 8,
// then 9 with the link bits 30 and 29, after set times; a later drop, a
// link that never comes up, a restart that is ignored) and the admin
// queue's get-link-status answer; a VOM engine per lane (0x660, 0x630).
#ifndef ZKT_SIM_BRENMOOR_HSS_MODEL_H
#define ZKT_SIM_BRENMOOR_HSS_MODEL_H

#include <utility>
#include <vector>

#include "sim/blocks/tesk_space.h"
#include "sim/brenmoor/brenmoor_serdes_config.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

class BrenmoorHssModel : public TeskSpace {
public:
    static constexpr u32 kSerdes = 0;     // the device of the SerDes registers
    static constexpr u32 kMac = 0x100;    // the device of the MAC registers

    // The autonegotiation sequence of a restart, in milliseconds after it.
    struct AnTiming {
        u32 trainingAfterMs = 20;   // state 0 -> 8
        u32 upAfterMs = 50;         // -> link up (state 9, bits 30 and 29)
        u32 dropAfterUpMs = 0;      // > 0: the link drops this long after the first up and renegotiates
        bool neverUp = false;       // the link stays down (state 0)
        bool restartIgnored = false;// a restart leaves the state as it is
    };
    // The admin queue's get-link-status answer.
    struct LinkStatusAnswer {
        u8 phyType = 3;
        u8 speed = 8;
        u8 linkInfo = 1;
        u8 anInfo = 1;
    };

    // Mux registers and PCS configuration: ports whose bit is clear in
    // activePorts read 0x00800000 (inactive).
    BrenmoorHssModel(u32 mux0, u32 mux1, u32 reg2, u32 reg3, u8 activePorts);

    void SetClock(VirtualClock *clock) { clock_ = clock; }
    // Every port's link up at the start (state 0x60000009).
    void SetLinkUp(u32 port, bool up);
    // A restart of the port's autonegotiation by the firmware.
    void RestartAutoNegotiation(u32 port);
    // A field write with the lanes' reactions: a VOM start (bit 0 of
    // 0x660) keeps the bit set for vom.busyMs, then loads the next sample
    // into 0x630 and clears it (a stuck engine never clears it).
    u32 Write(u32 device, u32 offset, u32 msb, u32 lsb, u32 value);

    // The VOM engine of every lane: busy time, the samples in turn (the
    // last repeats), and the starts that never finish (0-based).
    struct VomEngine {
        u32 busyMs = 30;
        std::vector<u32> samples = {40};
        std::vector<u32> stuckStarts;
        bool stuck = false;
        u32 starts = 0;
    } vom;

    // PCIe analog registers of PCIe lane n at n * 0x1000 (device kAnalog):
    // the last set-up write (0x658) loads the next pair of margin readings
    // into 0x630 and 0x634 (the last pair repeats).
    static constexpr u32 kAnalog = 0x200;
    u32 WriteAnalog(u32 address, u32 value);
    std::vector<std::pair<u32, u32>> pcieReadings = {{0, 0}};
    u32 pcieSamples = 0;

    AnTiming timing;
    LinkStatusAnswer linkStatus;
    // The autonegotiation state of a port whose link is up (a function model
    // adds its PCS link bit 27).
    u32 linkUpState = brenmoor_serdes::kLinkUpState;
    u32 restarts = 0;

private:
    void Schedule(u32 port, u32 afterMs, u32 state, u32 generation);

    VirtualClock *clock_ = nullptr;
    u32 generation_[4] = {};
};

} // namespace zkt::sim

#endif
