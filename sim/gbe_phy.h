// A clause-22 copper PHY behind a gigabit controller's MDI control register:
// 32 registers at one MDIO address with the standard control, status (link
// latched low), identifier, advertisement and link-partner registers. The
// link and the partner's abilities are set by the model or a test. Family
// PHYs derive from it and add pages and vendor registers.
#ifndef ZKT_SIM_GBE_PHY_H
#define ZKT_SIM_GBE_PHY_H

#include "zel_types.h"

namespace zkt::sim {

class GbePhy {
public:
    // Register numbers and bits.
    static constexpr u32 kControl = 0;
    static constexpr u32 kStatus = 1;
    static constexpr u32 kId1 = 2;
    static constexpr u32 kId2 = 3;
    static constexpr u32 kAdvertisement = 4;
    static constexpr u32 kPartnerAbility = 5;
    static constexpr u32 kGigabitControl = 9;
    static constexpr u32 kGigabitStatus = 10;
    static constexpr u16 kControlReset = 0x8000;
    static constexpr u16 kStatusLink = 0x0004;
    static constexpr u16 kStatusAutonegComplete = 0x0020;
    static constexpr u16 kPause = 0x0400;
    static constexpr u16 kAsmDir = 0x0800;

    virtual ~GbePhy() = default;

    void SetAddress(u32 address) { address_ = address; }
    u32 address() const { return address_; }
    void SetId(u32 id);
    u32 id() const { return id_; }

    // MDIO access of one register (5-bit number).
    virtual u16 Read(u32 reg);
    virtual void Write(u32 reg, u16 value);
    // Power-on or hardware reset: registers to their defaults, the link kept.
    virtual void Reset();

    // The link as the wire has it: speed 10, 100 or 1000, the duplex, and
    // the partner's base-page abilities (register 5).
    void SetLink(bool up, u32 speed = 1000, bool full_duplex = true, u16 partner_ability = 0x45E1);
    bool link_up() const { return link_up_; }
    u32 speed() const { return speed_; }
    bool full_duplex() const { return full_duplex_; }

    // The stored value of a register without side effects (tests).
    u16 Peek(u32 reg) const { return regs_[reg & 31]; }
    void Poke(u32 reg, u16 value) { regs_[reg & 31] = value; }

protected:
    u16 regs_[32] = {};

private:
    u32 address_ = 1;
    u32 id_ = 0x0E5A0C30;
    bool link_up_ = false;
    bool link_dropped_ = false; // the status register's link bit latches low
    u32 speed_ = 1000;
    bool full_duplex_ = true;
    u16 partner_ability_ = 0;
};

} // namespace zkt::sim

#endif
