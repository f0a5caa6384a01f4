// The PHY of a chipset LAN function (the WKH generations): one PHY answering
// at two MDIO addresses in front of the gigabit model's clause-22 PHY.
//
// Address 2 carries the standard registers 0-15 (those of the gigabit PHY:
// control, status, identifier, advertisement, partner), the EMI window
// (register 16 the EMI address, 17 the EMI data), the Ekw status of register
// 26 (link bit 6, speed bits 8-9, autonegotiation complete bit 12) and, on the
// Ekw PHY, the debug window (29 address, 30 data). Address 1 carries register
// 31, the page select (the page number shifted left by 5), and the paged
// registers 16-30 of the page selected there (page 0 stands for page 768);
// registers 0-15 answer as at address 2. Page 800 is the wake-up page: with
// bit 2 of (769, 17) set, register 17 takes a wake-up register number and 18
// reads or writes that register.
//
// EMI registers: the partner's EEE ability (0x040F / 0x8002) is what the wire
// offers, the own advertisement (0x040E / 0x8001) starts at 100 and 1000 Mb/s,
// the PCS status (0x182E / 0x9401) clears when read.
//
// The cable's TDR (sim/blocks/cable_tdr.h) at address 2: on the Ekw
// PHY of Skarn make register 22 (pair << 8 | 1) starts one pair, bit 0 reads
// set until it is done, and register 28 holds its status; on the Ekw PHYs of
// Lodric make bit 2 of register 18 puts the PHY in standby (register 26 bit
// 15), register 30 bits 15:14 start it, bit 15 reads set until done and bit
// 14 stays set when the data are valid, and register 31 reads the four pair
// words in turn; on the Ysk PHY EMI 0xBA1B starts it (bits 15 and 10) and
// reads bit 11 when done, 0xBA1C holds the pair codes and 0xBA1D-0xBA20 the
// metres.
//
// The PHY may be powered off (the LANPHYPC value) or left in SMBus mode; then
// nobody answers on MDIO (the transaction completes with the error bit). A
// reset or power cycle restores the defaults of every page.
#ifndef ZKT_SIM_GBE_CHIPSET_PHY_H
#define ZKT_SIM_GBE_CHIPSET_PHY_H

#include <map>

#include "sim/gigabit/gbe_phy.h"

namespace zkt::sim {

class GbeChipsetPhy {
public:
    static constexpr u32 kWakeupPage = 800;
    static constexpr u32 kPortControlPage = 769;
    static constexpr u32 kPortControl = 17;
    static constexpr u16 kWakeupEnable = 0x0004;
    // PHY kinds by the shared code's PHY type numbers.
    static constexpr u32 kEkwSkarn = 9, kZv17 = 10, kWvq = 11, kGwq = 12;

    explicit GbeChipsetPhy(GbePhy &phy) : phy_(phy) {}

    void SetKind(u32 kind) { kind_ = kind; }
    u32 kind() const { return kind_; }
    // One MDI control transaction; answers the register's completion value.
    u32 Transact(u32 mdic);
    // Hardware reset or power cycle: every page back to its defaults.
    void Reset();
    void SetPowered(bool on) { powered_ = on; }
    bool powered() const { return powered_; }
    void SetSmbusMode(bool on) { smbus_mode_ = on; }
    bool smbus_mode() const { return smbus_mode_; }
    void SetPartnerEee(u16 ability) { partner_eee_ = ability; }

    // Stored values without side effects (tests); page 0 is the page of
    // address 2's registers 16-31, page 768 the page 0 of address 1.
    u16 PageRegister(u32 page, u32 reg) const;
    void PokePageRegister(u32 page, u32 reg, u16 value) { paged_[Key(page, reg)] = value; }
    u16 Emi(u16 address) const;
    void PokeEmi(u16 address, u16 value) { emi_[address] = value; }
    u16 Wakeup(u32 reg) const;
    u16 Debug(u32 reg) const;
    u32 selected_page() const { return page_; }
    u32 transactions() const { return transactions_; }
    u32 refused() const { return refused_; }

private:
    static u32 Key(u32 page, u32 reg) { return page << 16 | (reg & 0xFFFF); }
    u16 Read(u32 address, u32 reg);
    void Write(u32 address, u32 reg, u16 value);
    u16 EkwStatus() const;
    u16 ReadEmi();
    // The TDR's registers at address 2: true when the access was the TDR's.
    bool TdrRead(u32 reg, u16 *value);
    void TdrWrite(u32 reg, u16 value);
    bool IsLodric() const { return kind_ == kZv17 || kind_ == kWvq; }

    GbePhy &phy_;
    u32 kind_ = kGwq;
    bool powered_ = true;
    bool smbus_mode_ = false;
    u32 page_ = 0; // as selected at address 1
    u16 emi_address_ = 0;
    u16 debug_address_ = 0;
    u16 wakeup_address_ = 0;
    u16 partner_eee_ = 0x0006;
    std::map<u32, u16> paged_;
    std::map<u16, u16> emi_;
    std::map<u32, u16> wakeup_;
    std::map<u32, u16> debug_;
    u32 transactions_ = 0;
    u32 refused_ = 0;
    u32 tdr_pair_ = 0;  // the pair of the Ekw (Skarn) measurement
    u32 tdr_reads_ = 0; // Lodric result words read
};

} // namespace zkt::sim

#endif
