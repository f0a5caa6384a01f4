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
//               the alarm bits 1:0 of 1.0xCC02 set; its link alarms: the
//               global alarm 30.0xCC00 and the autonegotiation alarm
//               7.0xCC01 clear on read, and the summaries follow them
//               (30.0xFC00 bit 0 any alarm, 30.0xFC01 bit 0x4 a global
//               alarm and 0x1000 an autonegotiation alarm, 7.0xFC00 bit
//               0x200 an autonegotiation alarm); its line link (SetLink)
//               shows in 7.0x0001 bit 2 and the speed/duplex 7.0xC800
//               (7 10G, 5 1G)
//   cu_unknown  an unlisted id with 10GBASE-T extended ability
//   lodric      a 10GBASE-T PHY of the Lodric code, id 0x03A2B500
//   generic     an unlisted id without copper abilities
// A reset (4.0 bit 15) clears itself after the reset time (or never); a
// restart of autonegotiation (7.0 bit 9) clears itself and is counted;
// 30.0 bit 11 is the low-power bit; 30.1 reports the link (bit 3) and 1G
// (bit 4). The NL PHY also has its link registers, 1.0xC79F (bit 0 link)
// and 1.0xC00C (bit 0 clear with link), following the link probe, and its
// I2C bridge to the module: a write of 1.0xC30A (device address in bits
// 15:8, read command 0x100, offset in bits 7:0) sets the status 1.0xC30C to
// 3 (in progress), and after the bridge time to 1 (passed, the byte in bits
// 15:8 of 1.0xC30B) or 2 (failed: nobody acknowledged). Every other
// register is storage. Setting the external-loopback bit 15 of 1.0xE400
// moves the PHY state (7.0xC810 bits 13:9) to 4 a while later, clearing it
// back to 2 (autonegotiation). With a connection script (the copper PHY's
// sequencer, sim/ldrv/ldrv_connection_sequencer.h, which lists its
// settings) the PHY state walks that script after each device reset
// instead. A clause-22 1G copper PHY answers at the same
// address (storage, reached as device kClause22).
//
// Every clause-45 write is logged (device, register, value), whoever takes it.
//
// Settings: phy none | tn | aq | nl | ext_t | cu_unknown | lodric | generic | ldrv (default
// aq on WQ70 and WQ72, ext_t on an embedded part of a 10GBASE-T device ID,
// else none), phy-address 0-31 (default 0).
#ifndef ZKT_SIM_DULME_PHY_H
#define ZKT_SIM_DULME_PHY_H

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/blocks/register_file.h"
#include "sim/ldrv/ldrv_connection_sequencer.h"

namespace zkt::sim {

class VirtualClock;

class DulmePhy {
public:
    static constexpr const char *kSettings[] = {"phy", "phy-address"};
    static constexpr u32 kMsca = 0x425C, kMsrwd = 0x4260, kBusy = 0x40000000;
    enum class Identity { None, Tn, Aq, Nl, ExtT, CuUnknown, Generic, Lodric, Ldrv };
    // The clause-22 PHY at the same address (start bits 29:28 = 1, op 1
    // write, 2 read, register in bits 20:16): plain storage, Peek/Poke as
    // device kClause22.
    static constexpr u32 kClause22 = 0x100;
    static constexpr u32 kExternalLoopback = 0xE400, kPhyState = 0xC810;
    static constexpr u64 kStateChangeNs = 500000000; // 500 ms

    // False when the key is not a PHY setting; else the setting's verdict.
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    // Installs the MDIO registers; the identity applies unless a setting chose one.
    void Install(RegisterFile *registers, VirtualClock *clock, Identity default_identity);

    // Knobs.
    void SetIdentity(Identity identity);
    void SetAddress(u32 address) { address_ = address & 0x1F; }
    LdrvConnectionSequencer &sequencer() { return sequencer_; }
    void SetMdioStuck(bool stuck) { mdio_stuck_ = stuck; }
    // One clause-45 register whose data cycles never finish (the busy bit
    // stays set), the others answering as usual.
    void SetRegisterStuck(u32 device, u32 reg, bool stuck)
    {
        if (stuck)
            stuck_registers_.insert({device, reg});
        else
            stuck_registers_.erase({device, reg});
    }
    void SetResetTimeNs(u64 nanoseconds) { reset_ns_ = nanoseconds; }
    void SetResetStuck(bool stuck) { reset_stuck_ = stuck; }
    void SetLink(bool up, bool gigabit);
    // The ext_t PHY raises link alarms: global alarm bits (0x4000 high
    // temperature, 0x10 device fault with the fault message in 30.0xC850)
    // and autonegotiation alarm bits (0x1 link change).
    void RaiseAlarms(u16 global, u16 autoneg, u16 fault_message = 0);
    bool powered_down() const { return (Peek(30, 0) & 0x0800) != 0; }
    u16 Peek(u32 device, u32 reg) const;
    // Whether the register holds a value (written, poked or set up).
    bool Holds(u32 device, u32 reg) const { return regs_.count({device, reg}) != 0; }
    void Poke(u32 device, u32 reg, u16 value) { regs_[{device, reg}] = value; }

    // The NL PHY's link, asked on every read of its link registers.
    void SetLinkProbe(std::function<bool()> probe) { link_probe_ = std::move(probe); }
    // The NL PHY's I2C bridge: reads a byte of the module (8-bit device
    // address, offset); a negative answer is a failed transfer.
    void SetI2cBridge(std::function<int(u8, u8)> read) { bridge_ = std::move(read); }
    // A part behind the PHY that answers some clause-45 registers itself
    // (true: claimed; a read fills the value, a write takes it). Several
    // parts may claim; the first that claims a register answers it. A
    // claiming part answers at the PHY address also when no PHY is there.
    using Claim = std::function<bool(bool write, u32 device, u32 reg, u16 *value)>;
    void SetRegisterClaim(Claim claim) { claims_.push_back(std::move(claim)); }
    // The clause-45 writes so far, in order.
    struct Write {
        u32 device, reg;
        u16 value;
        bool operator==(const Write &) const = default;
    };
    const std::vector<Write> &write_log() const { return write_log_; }
    void ClearWriteLog() { write_log_.clear(); }
    void SetBridgeTimeNs(u64 nanoseconds) { bridge_ns_ = nanoseconds; }
    u32 bridge_reads() const { return bridge_reads_; }

    // Called on each restart of autonegotiation (the link partner answers).
    void OnAutonegRestart(std::function<void()> action) { on_restart_ = std::move(action); }

    Identity identity() const { return identity_; }
    u32 address() const { return address_; }
    u32 resets() const { return resets_; }
    u32 autoneg_restarts() const { return autoneg_restarts_; }

private:
    void OnCommand(u32 command);
    void Clause22Command(u32 command);
    void WriteRegister(u32 device, u32 reg, u16 value);
    u16 ReadRegister(u32 device, u32 reg);
    void BridgeCommand(u16 command);

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    LdrvConnectionSequencer sequencer_;
    Identity identity_ = Identity::None;
    bool configured_ = false;
    u32 address_ = 0;
    bool mdio_stuck_ = false;
    std::set<std::pair<u32, u32>> stuck_registers_;
    u64 reset_ns_ = 50000000; // 50 ms
    bool reset_stuck_ = false;
    std::map<u32, u32> address_cycle_; // per device
    std::map<std::pair<u32, u32>, u16> regs_;
    u32 resets_ = 0;
    u32 autoneg_restarts_ = 0;
    std::function<void()> on_restart_;
    std::function<bool()> link_probe_;
    std::function<int(u8, u8)> bridge_;
    std::vector<Claim> claims_;
    std::vector<Write> write_log_;
    bool Claimed(bool write, u32 device, u32 reg, u16 *value);
    u64 bridge_ns_ = 1000000; // 1 ms
    u32 bridge_reads_ = 0;
};

} // namespace zkt::sim

#endif
