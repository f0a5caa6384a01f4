// The clause-45 PHY behind a 10-gigabit controller model's MDIO master: the
// command register 0x425C (register, device, PHY address, op code 0 address,
// 1 write, 3 read, bit 30 busy) and the data register 0x4260 (write data in
// bits 15:0, read data in bits 31:16). One PHY at one address, of one of
// several identities:
//   none        nothing answers (all reads 0xFFFF)
//   tn          TN 10GBASE-T, id 0x00A19410, firmware revision in 30.0x0B
//   aq          the integrated 10GBASE-T PHY (id 0x03A1B420), thermal
//               registers 30.0xC421 / 0xC423 (caution / maximum, high byte)
//               and 30.0xC820 (temperature), firmware revision in 30.0x20
//   nl          NL SFP+ PHY, id 0x03429050
//   ext_t       the WQ79 10GBASE-T PHY (id 0x01540200): its reset ends with
//               the alarm bits 1:0 of 1.0xCC02 set
//   cu_unknown  an unlisted id with 10GBASE-T extended ability
//   generic     an unlisted id without copper abilities
// A reset (4.0 bit 15) clears itself after the reset time (or never); a
// restart of autonegotiation (7.0 bit 9) clears itself and is counted;
// 30.0 bit 11 is the low-power bit; 30.1 reports the link (bit 3) and 1G
// (bit 4). Every other register is storage.
//
// Settings: phy none | tn | aq | nl | ext_t | cu_unknown | generic (default
// aq on WQ70 and WQ72, else none), phy-address 0-31 (default 0).
#ifndef ZKT_SIM_DULME_PHY_H
#define ZKT_SIM_DULME_PHY_H

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class VirtualClock;

class DulmePhy {
public:
    static constexpr const char *kSettings[] = {"phy", "phy-address"};
    static constexpr u32 kMsca = 0x425C, kMsrwd = 0x4260, kBusy = 0x40000000;
    enum class Identity { None, Tn, Aq, Nl, ExtT, CuUnknown, Generic };

    // False when the key is not a PHY setting; else the setting's verdict.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    // Installs the MDIO registers; the identity applies unless a setting chose one.
    void Install(RegisterFile *registers, VirtualClock *clock, Identity default_identity);

    // Knobs.
    void SetIdentity(Identity identity);
    void SetAddress(u32 address) { address_ = address & 0x1F; }
    void SetMdioStuck(bool stuck) { mdio_stuck_ = stuck; }
    void SetResetTimeNs(u64 nanoseconds) { reset_ns_ = nanoseconds; }
    void SetResetStuck(bool stuck) { reset_stuck_ = stuck; }
    void SetLink(bool up, bool gigabit);
    u16 Peek(u32 device, u32 reg) const;
    void Poke(u32 device, u32 reg, u16 value) { regs_[{device, reg}] = value; }

    // Called on each restart of autonegotiation (the link partner answers).
    void OnAutonegRestart(std::function<void()> action) { on_restart_ = std::move(action); }

    Identity identity() const { return identity_; }
    u32 address() const { return address_; }
    u32 resets() const { return resets_; }
    u32 autoneg_restarts() const { return autoneg_restarts_; }

private:
    void OnCommand(u32 command);
    void WriteRegister(u32 device, u32 reg, u16 value);

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    Identity identity_ = Identity::None;
    bool configured_ = false;
    u32 address_ = 0;
    bool mdio_stuck_ = false;
    u64 reset_ns_ = 50000000; // 50 ms
    bool reset_stuck_ = false;
    std::map<u32, u32> address_cycle_; // per device
    std::map<std::pair<u32, u32>, u16> regs_;
    u32 resets_ = 0;
    u32 autoneg_restarts_ = 0;
    std::function<void()> on_restart_;
};

} // namespace zkt::sim

#endif
