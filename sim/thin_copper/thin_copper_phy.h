// The PHY registers of the three thin gigabit copper families (Hesrak,
// Stavenor, Calderwyn), answered by the gigabit model's PHY
// (sim/gigabit/gbe_phy.h) when its identifier is one of theirs:
//   page 0 registers 16-19 and 22 (force link, MDI status, smart speed),
//   page 0 register 31 (Stavenor: pair polarity, bits 13:10),
//   page 5 register 21 (Calderwyn: pair polarity, bits 3:0),
//   page 193 register 16 (Hesrak: force link setting).
// A write of register 31 selects a page (bits 15:5; the MAC's MDIO path
// writes the page and the register number before each access of registers
// 16-31); the selection holds for the one access that follows, so an access
// without one is page 0's. A read of register 31 is page 0's register 31. The status bits follow the cable: a crossed cable sets MDI-X
// (Hesrak and Calderwyn register 17 bit 6 - clear on the Hesrak, set on the
// Calderwyn; Stavenor register 18 bit 9), a reversed one the four pairs'
// polarity bits; the rest is storage, which tests may poke. A family's
// PHY whose identifier the MAC's own module must know carries the set by the
// gigabit PHY's setting thin-copper instead.
#ifndef ZKT_SIM_THIN_COPPER_PHY_H
#define ZKT_SIM_THIN_COPPER_PHY_H

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "zel_types.h"

namespace zkt::sim {

class ThinCopperPhy {
public:
    enum class Family { Hesrak, Stavenor, Calderwyn };
    static constexpr u32 kHesrakId = 0x03A1B610, kStavenorId = 0x03A1B620, kCalderwynId = 0x03A1B600;
    static constexpr u32 kPageSelect = 31;

    // The family's register set for a PHY identifier; null for another.
    static std::unique_ptr<ThinCopperPhy> For(u32 id);
    // The family's set by name (hesrak, stavenor, calderwyn); null for another.
    static std::unique_ptr<ThinCopperPhy> Named(const std::string &name);
    explicit ThinCopperPhy(Family family) : family_(family) {}

    // An access of the MDIO register `reg`: true when the set answers it
    // (the value read), false for the gigabit PHY's own registers.
    bool Read(u32 reg, bool crossed, bool reversed, u16 *value);
    bool Write(u32 reg, u16 value);

    u16 Peek(u32 page, u32 reg) const;
    void Poke(u32 page, u32 reg, u16 value) { regs_[{page, reg}] = value; }
    Family family() const { return family_; }

private:
    // Whether (page, reg) is one of the set's registers; takes the page.
    bool Claims(u32 reg, u32 *page);
    u16 StatusBits(u32 page, u32 reg, bool crossed, bool reversed) const;

    Family family_;
    u32 page_ = 0;
    std::map<std::pair<u32, u32>, u16> regs_;
};

} // namespace zkt::sim

#endif
