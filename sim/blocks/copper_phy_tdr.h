// The TDR registers of the clause-45 copper PHYs of the 10- and 40-gigabit
// models, answering from the cable model (sim/blocks/cable_tdr.h):
//   10GBASE-T kind: a write of 30.0000 with bit 12 starts a measurement and
//     the bit reads set until it is done; 30.0011 then holds two bits a pair
//     (pair A in bits 1:0: 2 open, 3 short, 1 mismatch or test error) and
//     30.0012-30.0015 each pair's distance in decimetres;
//   Nerida kind: a write of 30.C470 with bit 4 starts it and the bit reads
//     set until it is done; 30.C800 then holds three bits a pair (pair D in
//     bits 2:0 up to pair A in bits 14:12: 0 good, 4 short, 7 open, 5
//     mismatch, 1 test error, 6 busy) and 30.C801, C803, C805, C807 the worst
//     reflection of pairs A to D in metres (bits 15:8).
// Results read 0 until a measurement is done.
#ifndef ZKT_SIM_BLOCKS_COPPER_PHY_TDR_H
#define ZKT_SIM_BLOCKS_COPPER_PHY_TDR_H

#include <string>

#include "sim/blocks/cable_tdr.h"

namespace zkt::sim {

class CopperPhyTdr {
public:
    enum class Kind { kNone, kTenGigabitCopper, kNerida };

    explicit CopperPhyTdr(CableTdr *cable) : cable_(cable) {}
    // A write the PHY's storage still keeps: starts a measurement when it is
    // the kind's start bit.
    void Write(Kind kind, u32 device, u32 reg, u16 value);
    // True when the register is the engine's; `stored` is what the PHY's
    // storage holds for it (the control register's other bits).
    bool Read(Kind kind, u32 device, u32 reg, u16 stored, u16 *value) const;

private:
    CableTdr *cable_;
};

// A model's cable with the engine over it, and the two settings a copper
// PHY's model takes for it: "tdr-pairs" and "tdr-finish" (cable_tdr.h).
class CopperPhyCable {
public:
    static constexpr const char *kSettings[] = {"tdr-pairs", "tdr-finish"};

    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
    {
        *handled = key == kSettings[0] || key == kSettings[1];
        return *handled ? cable_.Configure(key, value, error, handled) : false;
    }
    void SetClock(VirtualClock *clock) { cable_.SetClock(clock); }
    CableTdr &cable() { return cable_; }
    CopperPhyTdr &engine() { return engine_; }

private:
    CableTdr cable_;
    CopperPhyTdr engine_{&cable_};
};

} // namespace zkt::sim

#endif
