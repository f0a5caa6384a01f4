// A clause-22 copper PHY behind a gigabit controller's MDI control register:
// 32 registers at one MDIO address with the standard control, status (link
// latched low), identifier, advertisement and link-partner registers, and
// pages selected through register 22 (registers 0-28) and register 29
// (registers 30 and 31, six page bits). The wire (a link partner and what it
// can do) is set by the model or a test; a reset, a restart of
// autonegotiation or a forced set-up drops the link, which comes back at the
// resolved speed once autonegotiation is done on the virtual clock.
// Registers 13 and 14 reach the clause-45 registers of the PHY's devices
// (MMD access control and address/data). With its vendor space switched on
// the PHY also answers MDIO address 31: register 31 there selects a vendor
// page and the other registers are that page's storage.
//
// Loopback (control bit 14): the PHY returns what the MAC sends and reports
// the link up at once at the speed and duplex the control register forces,
// whatever the wire does; clearing the bit negotiates or forces the link on
// the wire again.
//
// A reset bit written on top of the control value in use commits the set-up
// (the PHY restarts with it and keeps its other registers), as a forced
// set-up or a new advertisement is committed; written with any other control
// value it restores the defaults.
//
// The PHY-specific registers of the M88 kind: 16 specific control (stored),
// 17 specific status (speed in bits 15-14, duplex 13, resolved 11, link 10,
// cable length code 9-7, crossover 6, downshift 5, polarity reversed 1), and
// register 10 with the receivers' status at 1000 Mb/s. The cable is set by a
// test: its length, reversed polarity, crossed pairs. Page 7 registers 16-19
// answer the cable length in metres per pair with register 21 bit 10 set
// (metres).
//
// Faults of the MDI control register: a transaction that never reports ready,
// one that reports the error bit, and one whose completion echoes another
// register number, each for a given number of transactions.
//
// Topology settings of the gigabit model that go to its PHY:
//   autoneg-ms     how long autonegotiation takes, in milliseconds of virtual
//                  time (default: the copper retrain time of
//                  sim/blocks/link_retrain.h at 1000 Mb/s, 350)
//   link-up-delay  0-600000 ms: how long the link stays down after a
//                  restart, reset or forced set-up, whichever (0: back at once)
//   link-flops     the next that many times the link comes up on the wire, it
//                  drops again 200 ms later and negotiates anew (default 0)
//   link-drop-after-ms  after each restart of autonegotiation (control bit
//                  9), the link that comes up drops this long later (0: never)
//   link-drop-ms   how long such a drop lasts; the link then comes back at
//                  the speed it had (default 100)
//   remote-fault   on: the partner signals a remote fault, status register
//                  bit 4 while the link is up (default off)
//   ms-fault       on: 1000BASE-T status register bit 15 (master/slave
//                  configuration fault) while the link is up at 1000 Mb/s
//   no-link-at     10 | 100 | 1000 | none: a link that would come up at that
//                  speed stays down (default none)
//   phy-stuck-bits <register>:<mask>: bits of that base-page register writes
//                  do not change (default none)
//   thin-copper    hesrak | stavenor | calderwyn | none: that thin copper
//                  family's registers (sim/thin_copper/thin_copper_phy.h)
//                  whatever the identifier (default none: by identifier)
//   m46k           on | off: the M46K PHY's test-mode registers
//                  (sim/m46k/m46k_phy.h) take every write of base registers
//                  0 and 9 and of clause-45 register 132 of device 1, with
//                  the virtual time it came at (default off)
//   m46k-log       a file: each of those writes appended as a line (the
//                  M46K model's log)
//
// Two ports on one cable negotiate with each other: each PHY takes the
// other's offer (its advertisement, or its forced mode) as its partner's, the
// wire's own setting capping it, and the link comes up at the best mode both
// offer or stays down. A restart, reset or power-down of one end makes the
// other end negotiate anew.
//
// The cable's TDR (sim/blocks/cable_tdr.h, settings tdr-pairs and
// tdr-finish) answers the M88 kinds' measurement: on the maker's M88
// identifiers register 28 starts it (bit 15) and, once done, reads the word
// of the pair register 22 selects; on the JQ40's PHY page 7 register 21
// starts it (bits 15 and 10) and reads bit 11 when done, register 20 the
// pair codes and registers 16-19 the pair words (the JQ63's PHY answers the
// same registers as MMD device 7); on the Lodric-make PHYs (the ZV17, WVQ
// and ZV20 identifiers) bit 2 of register 18 puts the PHY in standby
// (register 26 bit 15), register 30 bits 15:14 start it, bit 15 reads set
// until done and bit 14 when the data are valid, and register 31 reads the
// four pair words in turn; on the 88EC022 page 5
// register 16 starts it (bit 15, set until done) and registers 16-19 read
// the pair words; on the Yorsk PHY (which also answers at MDIO address 2)
// page 5 register 23 starts it (bit 15, set until done, then bit 14 when the
// data are valid) and registers 16-19 read its words; on the fast-Ethernet
// PHY (the ZFQ identifiers, PHY type 7) a write of register 29 with bits 15
// and 13 turns its reading on, register 29 then reading the pair register
// 28 bit 6 selects (no measuring time; tdr-flicker changes it on every
// read). A reset forgets it.
// The Odrin PHYs (identifiers of PHY types 4 and 6) take a paged register
// number whole in register 31 and reach that page through registers 16-30.
// Their 0x1FB6 bits 14:12 read 111 (ready for the TDR) and, once the TDR
// set-up is written (register 0x1F70 bit 0), the link reads down in register
// 17, until a reset (hardware, or bit 15 of the control register) ends the
// set-up; the cable's odrin-link setting can keep the link up (then 0x1FB6
// never reads ready either). Setting bit 0 of 0x00B9 fires a pulse into the
// pair that bits 11:10 of 0x4012 name, and the echo goes to the pulse sink
// as the cable's capture (sim/blocks/cable_tdr.h).
//
// The Yorskman PHY (the identifiers of PHY type 8): powered down while the
// MAC's device control bit 24 is set (it answers nothing then: every register
// reads 0 and writes are lost) until that bit clears or the MAC resets; its
// specific status register 17 reads bit 4 set while the wire carries energy
// (a partner is on it). Registers 16 bits 9:8 (energy-detect power-down)
// are stored.
//
// Master/slave resolution at 1000 Mb/s: register 10 bit 14 follows register
// 9 bit 11 when bit 12 asks for manual configuration; automatic
// configuration resolves as master (the simulated partner defers).
#ifndef ZKT_SIM_GBE_PHY_H
#define ZKT_SIM_GBE_PHY_H

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/blocks/cable_tdr.h"
#include "sim/blocks/link_retrain.h"
#include "sim/m46k/m46k_phy.h"
#include "sim/thin_copper/thin_copper_phy.h"
#include "zel_types.h"

namespace zkt::sim {

class VirtualClock;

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
    static constexpr u32 kSpecificControl = 16;
    static constexpr u32 kSpecificStatus = 17;
    static constexpr u32 kCablePage = 7;
    static constexpr u32 kMmdControl = 13;
    static constexpr u32 kMmdData = 14;
    static constexpr u32 kPageSelect = 22;     // page of registers 0-28
    static constexpr u32 kHighPageSelect = 29; // page of registers 30 and 31
    static constexpr u16 kControlReset = 0x8000;
    static constexpr u16 kControlLoopback = 0x4000;
    static constexpr u16 kControlAutoneg = 0x1000;
    static constexpr u16 kControlPowerDown = 0x0800;
    static constexpr u16 kControlRestart = 0x0200;
    static constexpr u16 kStatusLink = 0x0004;
    static constexpr u16 kStatusAutonegComplete = 0x0020;
    static constexpr u16 kPause = 0x0400;
    static constexpr u16 kAsmDir = 0x0800;
    // How long autonegotiation takes by default, and a forced link's set-up.
    static constexpr u64 kAutonegNs = LinkRetrainMs(LinkMedia::Copper, 1000) * 1000000ull;
    static constexpr u64 kForcedLinkNs = 500000000ull;
    // How long a flopping link stays up before it drops.
    static constexpr u64 kFlopUpNs = 200000000ull;

    virtual ~GbePhy() = default;

    void SetClock(VirtualClock *clock)
    {
        clock_ = clock;
        tdr_.SetClock(clock);
        if (m46k_)
            m46k_->SetClock(clock);
    }
    CableTdr &tdr() { return tdr_; }
    // Where the Odrin PHY's capture frames go after each pulse (the port's
    // receiver).
    void SetPulseSink(std::function<void(const std::vector<u8> &)> sink) { pulse_sink_ = std::move(sink); }
    // A register of the Odrin PHY's 16-bit register space (tests).
    u16 PeekOdrin(u32 logical) const;
    // The Odrin PHY's TDR set-up is in force (a reset, hardware or by the
    // control register's bit 15, ends it).
    bool odrin_tdr_set_up() const { return odrin_configured_; }
    // The PHY's topology settings (see the top of this file): true with
    // *mine set when the key is one of them, false with the reason when its
    // value is refused.
    // The topology settings Configure takes.
    static constexpr const char *kSettings[] = {"autoneg-ms",   "link-up-delay", "link-flops", "link-drop-after-ms", "link-drop-ms",
                                                "remote-fault", "ms-fault",   "no-link-at", "phy-stuck-bits",
                                                "thin-copper",  "m46k",       "m46k-log"};
    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *mine);
    void SetAutonegTimeNs(u64 nanoseconds) { autoneg_ns_ = nanoseconds; }
    u64 autoneg_ns() const { return autoneg_ns_; }
    // The next `count` links that come up on the wire drop again kFlopUpNs
    // later (needs the clock).
    void SetLinkFlops(u32 count) { flops_left_ = count; }
    // After each restart of autonegotiation the link drops `after_ns` after
    // it came up, for `length_ns` (after_ns 0: no drop).
    void SetLinkDrop(u64 after_ns, u64 length_ns)
    {
        drop_after_ns_ = after_ns;
        drop_length_ns_ = length_ns;
    }
    void SetRemoteFault(bool on) { remote_fault_ = on; }
    // Bits of a base-page register that writes leave as they are (mask 0: none).
    void SetStuckBits(u32 reg, u16 mask)
    {
        stuck_reg_ = reg & 31;
        stuck_mask_ = mask;
    }
    void SetMasterSlaveFault(bool on) { ms_fault_ = on; }
    u32 link_flops_left() const { return flops_left_; }
    // Called whenever the link goes up or down.
    void OnLinkChange(std::function<void()> hook) { on_link_change_ = std::move(hook); }
    // The PHY at the other end of the port's cable (null: none, the wire
    // setting alone is the partner).
    void SetCablePartner(std::function<GbePhy *()> probe) { partner_probe_ = std::move(probe); }
    // Whether something outside the PHY holds its link down now (a dropped
    // link armed on the function); the status register then reads no link.
    void SetLinkHold(std::function<bool()> held) { link_held_ = std::move(held); }
    // Modes as bits (10 half 0x1, 10 full 0x2, 100 half 0x4, 100 full 0x8,
    // 1000 half 0x10, 1000 full 0x20): what this PHY offers a partner now
    // (its advertisement, its forced mode, nothing while looped or powered
    // down).
    u32 OfferedModes() const;
    void SetAddress(u32 address) { address_ = address; }
    void SetVendorSpace(bool on) { vendor_space_ = on; }
    // The MAC's device control bit 24 (the Yorskman PHY's power-down line).
    void SetMacPowerDown(bool down);
    bool mac_powered_down() const { return mac_power_down_; }
    // A power-down line that does not reach the PHY: it keeps answering.
    void SetPowerDownIgnored(bool ignored) { power_down_ignored_ = ignored; }
    // A register of a vendor page at address 31 (register 31: the page in use).
    u16 PeekVendor(u32 page, u32 reg) const;
    u32 address() const { return address_; }
    void SetId(u32 id);
    u32 id() const { return id_; }

    // The thin copper families' registers when the identifier is theirs
    // (sim/thin_copper/thin_copper_phy.h); null otherwise.
    ThinCopperPhy *thin_copper() { return thin_.get(); }
    // The M46K test-mode registers (the m46k setting); null otherwise.
    M46kPhyModel *m46k() { return m46k_.get(); }

    // MDIO access of one register (5-bit number) on the selected page.
    virtual u16 Read(u32 reg);
    virtual void Write(u32 reg, u16 value);
    // Power-on or hardware reset: registers to their defaults; the link is
    // negotiated again.
    virtual void Reset();

    // The wire as it is now, with the link already negotiated: speed 10, 100
    // or 1000, the duplex, and the partner's base-page abilities (register 5).
    void SetLink(bool up, u32 speed = 1000, bool full_duplex = true, u16 partner_ability = 0x45E1);
    // Ends a negotiation under way at once (the power-on state of a machine
    // whose PHY has been up for a while).
    void Settle();
    bool link_up() const { return link_up_; }
    bool loopback() const { return (regs_[kControl] & kControlLoopback) != 0; }
    bool negotiating() const { return negotiating_; }
    u32 speed() const { return speed_; }
    bool full_duplex() const { return full_duplex_; }

    // The cable to the partner.
    void SetCable(u32 length_m, bool polarity_reversed = false, bool crossed = false);
    u32 cable_length() const { return cable_length_m_; }
    // The cable length code of register 17 bits 9-7 for a length in metres.
    static u16 CableCode(u32 length_m);
    // The partner cannot do gigabit over this cable: the PHY falls back to
    // 100 Mb/s and reports a downshift.
    void SetDownshift(bool downshift) { downshift_ = downshift; }

    // The MDI control register: the value it reads after a command was
    // written (bits 0-15 data, 16-20 register, 21-25 PHY address, 26 write,
    // 27 read, 28 ready, 30 error). Writes and reads the PHY at this address.
    enum class MdioFault { None, NoReady, ErrorBit, WrongRegister };
    static constexpr u32 kMdicReady = 0x10000000u;
    static constexpr u32 kMdicError = 0x40000000u;
    u32 Transact(u32 mdic);
    // The next `count` transactions fail so.
    void SetMdioFault(MdioFault fault, u32 count = 0xFFFFFFFFu)
    {
        fault_ = fault;
        fault_count_ = count;
    }
    u32 transactions() const { return transactions_; }

    // The stored value of a page-0 register without side effects (tests).
    u16 Peek(u32 reg) const { return regs_[reg & 31]; }
    void Poke(u32 reg, u16 value) { regs_[reg & 31] = value; }
    // A register of another page (page 0 is the base registers).
    u16 PeekPage(u32 page, u32 reg);
    // A clause-45 register of a device.
    u16 PeekMmd(u32 device, u32 reg) const;
    void PokeMmd(u32 device, u32 reg, u16 value) { mmd_[Key(device, reg)] = value; }

    // Every MDIO write in order: the page selected for the register (22's
    // for 0-28, 29's for 30 and 31), the register and the value.
    struct WriteRecord {
        u32 page, reg;
        u16 value;
        bool operator==(const WriteRecord &) const = default;
    };
    const std::vector<WriteRecord> &write_log() const { return write_log_; }
    void ClearWriteLog() { write_log_.clear(); }

protected:
    u16 regs_[32] = {};

private:
    static u32 Key(u32 device, u32 reg) { return (device & 0x1F) << 16 | (reg & 0xFFFF); }
    u16 &Cell(u32 reg);
    // Register 14 as the MMD access control of register 13 makes it.
    u16 ReadMmdData();
    void WriteMmdData(u16 value);
    // Drops the link and brings it back once set-up is done.
    // from_partner: the other end asked, so it is not asked back.
    void Renegotiate(u64 delay_ns, bool from_partner = false);
    void Resolve();
    // Has the cable partner negotiate anew (it sees this end's new offer).
    void NudgePartner();
    GbePhy *Partner() const { return partner_probe_ ? partner_probe_() : nullptr; }
    // The modes the wire setting lets through.
    u32 WireModes() const;
    void LinkDown();

    void SetLinkUp(bool up);
    u16 SpecificStatus() const;
    bool IsCableRegister(u32 reg) const;

    // A link that just came up on the wire flops when flops are left.
    void MaybeFlop();
    // A link that came up after a restart drops when a drop is configured.
    void MaybeDrop();
    // Register 10 with the master/slave bits of the resolution.
    u16 GigabitStatus() const;
    // The TDR's registers and the Odrin PHY's paged registers: true when
    // the access was theirs.
    bool TdrRead(u32 reg, u16 *value);
    bool TdrWrite(u32 reg, u16 value);
    // The Lodric-make PHYs' TDR (registers 26, 30 and 31), answered ahead of
    // a thin-copper register set, whose register 31 it reads through.
    bool LodricTdrRead(u32 reg, u16 *value);
    // The JQ40's cable page (page 7 registers 16-21), which the JQ63's PHY
    // answers as MMD device 7, where its driver's page-7 accesses go.
    bool CablePageRead(u32 reg, u16 *value);
    void CablePageWrite(u32 reg, u16 value);
    bool IsOdrin() const;
    bool IsYorskman() const;
    u16 YorskmanStatusBits() const;
    bool AnswersAt(u32 address) const;
    u16 OdrinRead(u32 logical);
    void OdrinWrite(u32 logical, u16 value);

    VirtualClock *clock_ = nullptr;
    // The fast-Ethernet PHY's TDR reading is on, and its readings so far.
    bool fast_ethernet_tdr_on_ = false;
    u32 fast_ethernet_reads_ = 0;
    u32 lodric_reads_ = 0; // register 31's pair words read since the start
    u64 autoneg_ns_ = kAutonegNs;
    u64 forced_ns_ = kForcedLinkNs;
    u32 flops_left_ = 0;
    u64 drop_after_ns_ = 0;
    u64 drop_length_ns_ = 100000000ull;
    bool drop_armed_ = false;
    bool remote_fault_ = false;
    u32 stuck_reg_ = 0;
    u16 stuck_mask_ = 0;
    bool ms_fault_ = false;
    std::function<void()> on_link_change_;
    std::function<GbePhy *()> partner_probe_;
    std::function<bool()> link_held_;
    u32 no_link_speed_ = 0; // 0: every speed may link
    u32 address_ = 1;
    static constexpr u32 kVendorAddress = 31;
    bool vendor_space_ = false;
    bool mac_power_down_ = false;
    bool power_down_ignored_ = false;
    u16 vendor_page_ = 0;
    std::map<u32, u16> vendor_; // (page << 5 | register) -> value
    u32 id_ = 0x0E5A0C30;
    bool link_up_ = false;
    bool link_dropped_ = false; // the status register's link bit latches low
    bool negotiating_ = false;
    u64 generation_ = 0;
    u32 speed_ = 1000;
    bool full_duplex_ = true;
    // The wire: a partner and what it can do.
    bool wire_up_ = false;
    u32 wire_speed_ = 1000;
    bool wire_full_duplex_ = true;
    u16 partner_ability_ = 0;
    std::map<u32, std::array<u16, 32>> pages_; // pages other than 0 of registers 0-28
    std::map<u32, std::array<u16, 2>> high_pages_;
    std::map<u32, u16> mmd_; // (device << 16 | register) -> value
    u16 mmd_address_ = 0;     // the register address register 14 was given
    // The cable.
    u32 cable_length_m_ = 20;
    bool polarity_reversed_ = false;
    bool crossed_ = false;
    std::unique_ptr<ThinCopperPhy> thin_;
    std::unique_ptr<M46kPhyModel> m46k_;
    bool thin_by_setting_ = false; // the thin-copper setting chose the set
    bool downshift_ = false;
    // MDI control faults.
    MdioFault fault_ = MdioFault::None;
    u32 fault_count_ = 0;
    u32 transactions_ = 0;
    std::vector<WriteRecord> write_log_;
    CableTdr tdr_;
    // The Odrin PHY: register 31 holds the whole register number of a paged
    // access, registers 16-30 then reach that page.
    u16 odrin_page_ = 0;
    std::map<u32, u16> odrin_regs_;
    bool odrin_configured_ = false; // the TDR set-up is written: the link is down
    std::function<void(const std::vector<u8> &)> pulse_sink_;
};

} // namespace zkt::sim

#endif
