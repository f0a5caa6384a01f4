// The clause-45 PHY behind the 10-gigabit controller model's MDIO master.
#include "sim/dulme/dulme_phy.h"

#include "sim/blocks/model_log.h"
#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Answers MDIO commands for one simulated PHY whose registers are a sparse map keyed by device and
// register. The write hook placed by Install passes busy commands to OnCommand, which remembers
// the register of an address cycle per device so that the following data cycle can use it. Claims
// get the first chance at a data cycle; otherwise ReadRegister and WriteRegister add the
// identity's side effects to the map. Resets, bridge reads and loopback changes finish later
// through the clock, or at once without one.
struct IdentityRow {
    const char *name;
    DulmePhy::Identity identity;
    u32 id;
    u16 speed_ability; // 1.4
    u16 ext_ability;   // 1.0x0B
};
constexpr IdentityRow kIdentities[] = {
    {"none", DulmePhy::Identity::None, 0xFFFFFFFF, 0xFFFF, 0xFFFF},
    {"tn", DulmePhy::Identity::Tn, 0x00A19410, 0x0031, 0x00A4},
    {"aq", DulmePhy::Identity::Aq, 0x03A1B420, 0x0031, 0x00A4},
    {"nl", DulmePhy::Identity::Nl, 0x03429050, 0x0001, 0x0000},
    {"ext_t", DulmePhy::Identity::ExtT, 0x01540200, 0x0011, 0x0024},
    {"cu_unknown", DulmePhy::Identity::CuUnknown, 0x12345670, 0x0011, 0x0004},
    {"generic", DulmePhy::Identity::Generic, 0x12345670, 0x0001, 0x0000},
    {"lodric", DulmePhy::Identity::Lodric, 0x03A2B500, 0x0011, 0x0004},
    // An external LDRV PHY beside an embedded function's SerDes.
    {"ldrv", DulmePhy::Identity::Ldrv, 0x01410E00, 0x0011, 0x0004},
};

} // namespace

bool DulmePhy::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    // The sequencer is asked first, and its verdict counts only if it set *handled; other keys
    // fall through to the PHY's own settings.
    if (const bool accepted = sequencer_.Configure(key, value, error, handled); *handled)
        return accepted;
    *handled = true;
    unsigned long number = 0;
    if (key == "phy") {
        for (const IdentityRow &row : kIdentities) {
            if (value == row.name) {
                SetIdentity(row.identity);
                // Keeps Install from replacing this choice with the default identity.
                configured_ = true;
                return true;
            }
        }
        return RefuseSetting(error, "phy is none, tn, aq, nl, ext_t, cu_unknown, lodric or generic");
    }
    if (key == "phy-address") {
        if (!ParseSettingNumber(value, 31, &number))
            return RefuseSetting(error, "phy-address is 0 to 31");
        address_ = (u32)number;
        return true;
    }
    *handled = false;
    return false;
}

void DulmePhy::SetIdentity(Identity identity)
{
    identity_ = identity;
    // Drops everything stored, link state and poked values included, so those must be set after
    // the identity. Counters, claims and remembered address cycles stay.
    regs_.clear();
    for (const IdentityRow &row : kIdentities) {
        if (row.identity != identity)
            continue;
        // The ID spans two registers: 0x03A1B420 gives 0x03A1 in 1.2 and 0xB420 in 1.3.
        regs_[{1, 2}] = (u16)(row.id >> 16);
        regs_[{1, 3}] = (u16)row.id;
        regs_[{1, 4}] = row.speed_ability;
        regs_[{1, 0x0B}] = row.ext_ability;
    }
    regs_[{30, 0x20}] = 0x0203;
    regs_[{30, 0x0B}] = 0x0105;
    if (identity == Identity::Aq) {
        regs_[{30, 0xC421}] = 0x6400;
        regs_[{30, 0xC423}] = 0x6E00;
        regs_[{30, 0xC820}] = 0x2D00;
    }
}

void DulmePhy::Install(RegisterFile *registers, VirtualClock *clock, Identity default_identity)
{
    registers_ = registers;
    clock_ = clock;
    if (!configured_)
        SetIdentity(default_identity);
    registers_->OnWrite(kMsca, [this](u64, u32, u32 after) {
        if (after & kBusy)
            OnCommand(after);
    });
}

void DulmePhy::SetLink(bool up, bool gigabit)
{
    // The gigabit flag counts only while the link is up: 0x18 for 1G, 0x8 for 10G, 0 when down.
    regs_[{30, 1}] = (u16)((up ? 0x8 : 0) | (up && gigabit ? 0x10 : 0));
    if (identity_ == Identity::ExtT) {
        regs_[{7, 0x0001}] = up ? 0x4 : 0;
        regs_[{7, 0xC800}] = up ? (gigabit ? 0x5 : 0x7) : 0;
    }
}

u16 DulmePhy::Peek(u32 device, u32 reg) const
{
    auto it = regs_.find({device, reg});
    return it == regs_.end() ? 0 : it->second;
}

void DulmePhy::OnCommand(u32 command)
{
    if (mdio_stuck_)
        return;
    if (((command >> 28) & 0x3) == 1) {
        Clause22Command(command);
        return;
    }
    // Example for PHY address 0: 0x4007C810 (op 0) selects 7.0xC810, then 0x4C070000 (op 3) reads
    // it; the low 16 bits matter only in the address cycle.
    const u32 reg = command & 0xFFFF, device = (command >> 16) & 0x1F, phy = (command >> 21) & 0x1F,
              op = (command >> 26) & 0x3;
    // A part that claims registers answers at the address also without a PHY there.
    const bool addressed = phy == address_, present = identity_ != Identity::None && addressed;
    // Only data cycles hang. Returning here skips the final Poke, the one step that clears the
    // busy bit.
    if (op != 0 && addressed && stuck_registers_.count({device, address_cycle_[device]}))
        return;
    u32 data = registers_->Peek(kMsrwd);
    if (op == 0 && addressed) {
        address_cycle_[device] = reg;
    } else if (op == 1 && addressed) {
        u16 value = (u16)data;
        // The claim may change its copy of the value, so the log and the register below take the
        // original data.
        const bool claimed = Claimed(true, device, address_cycle_[device], &value);
        if (claimed || present)
            AppendToLog(write_log_, {device, address_cycle_[device], (u16)data});
        if (!claimed && present)
            WriteRegister(device, address_cycle_[device], (u16)data);
    } else if (op == 3) {
        u16 value = 0xFFFF, claimed = 0;
        if (addressed && Claimed(false, device, address_cycle_[device], &claimed))
            value = claimed;
        else if (present)
            value = ReadRegister(device, address_cycle_[device]);
        // Read data replaces the upper half only; the write data in the lower half survives.
        data = (data & 0xFFFF) | (u32)value << 16;
        registers_->Poke(kMsrwd, data);
    }
    registers_->Poke(kMsca, command & ~kBusy);
}

bool DulmePhy::Claimed(bool write, u32 device, u32 reg, u16 *value)
{
    for (const Claim &claim : claims_)
        if (claim(write, device, reg, value))
            return true;
    return false;
}

void DulmePhy::Clause22Command(u32 command)
{
    const u32 reg = (command >> 16) & 0x1F, phy = (command >> 21) & 0x1F, op = (command >> 26) & 0x3;
    // kClause22 is 0x100, above the largest 5-bit clause-45 device number, so these entries cannot
    // collide with clause-45 registers. The identity is not consulted, so this PHY answers even
    // with Identity::None.
    if (phy == address_ && op == 1)
        regs_[{kClause22, reg}] = (u16)registers_->Peek(kMsrwd);
    if (op == 2) {
        const u16 value = phy == address_ ? Peek(kClause22, reg) : 0xFFFF;
        registers_->Poke(kMsrwd, (registers_->Peek(kMsrwd) & 0xFFFF) | (u32)value << 16);
    }
    registers_->Poke(kMsca, command & ~kBusy);
}

namespace {

constexpr u32 kNlLinkStatus = 0xC79F, kNlLinkFault = 0xC00C, kNlI2cCommand = 0xC30A, kNlI2cData = 0xC30B,
              kNlI2cStatus = 0xC30C;
constexpr u16 kNlI2cRead = 0x100, kNlInProgress = 3, kNlPassed = 1, kNlFailed = 2;

} // namespace

void DulmePhy::RaiseAlarms(u16 global, u16 autoneg, u16 fault_message)
{
    // New bits are ORed in, so alarms raised before the next read accumulate. A zero fault message
    // keeps the previous one.
    regs_[{30, 0xCC00}] = (u16)(Peek(30, 0xCC00) | global);
    regs_[{7, 0xCC01}] = (u16)(Peek(7, 0xCC01) | autoneg);
    if (fault_message)
        regs_[{30, 0xC850}] = fault_message;
}

u16 DulmePhy::ReadRegister(u32 device, u32 reg)
{
    // The script's state is merged in at read time and never stored, so Peek still returns the
    // map's own bits 13:9.
    if (device == 7 && reg == kPhyState && sequencer_.Active())
        return (u16)((Peek(device, reg) & ~0x3E00u) | sequencer_.State(clock_ ? clock_->Peek() : 0) << 9);
    if (identity_ == Identity::ExtT) {
        // Peek does not clear the alarms, so reading a summary leaves its sources latched. With
        // global 0x4000 and autoneg 0x1 pending, 30.0xFC01 shows 0x1004.
        const u16 global = Peek(30, 0xCC00), autoneg = Peek(7, 0xCC01);
        if (device == 30 && reg == 0xFC00)
            return (u16)((Peek(device, reg) & ~1u) | ((global || autoneg) ? 1 : 0));
        if (device == 30 && reg == 0xFC01)
            return (u16)((Peek(device, reg) & ~0x1004u) | (global ? 0x4 : 0) | (autoneg ? 0x1000 : 0));
        if (device == 7 && reg == 0xFC00)
            return (u16)((Peek(device, reg) & ~0x200u) | (autoneg ? 0x200 : 0));
        if ((device == 30 && reg == 0xCC00) || (device == 7 && reg == 0xCC01)) {
            // The value must be saved before the register is zeroed, or the reader would lose the
            // alarm.
            const u16 value = Peek(device, reg);
            regs_[{device, reg}] = 0;
            return value;
        }
    }
    if (identity_ == Identity::Nl && device == 1 && (reg == kNlLinkStatus || reg == kNlLinkFault)) {
        // Without a probe the link counts as down. The fault register carries the inverse of the
        // link bit.
        const bool up = link_probe_ && link_probe_();
        const u16 stored = Peek(device, reg);
        return reg == kNlLinkStatus ? (u16)((stored & ~1u) | (up ? 1 : 0)) : (u16)((stored & ~1u) | (up ? 0 : 1));
    }
    return Peek(device, reg);
}

void DulmePhy::BridgeCommand(u16 command)
{
    if (!(command & kNlI2cRead))
        return;
    regs_[{1, kNlI2cStatus}] = kNlInProgress;
    // The command is captured by value because this may run after BridgeCommand has returned.
    auto done = [this, command] {
        bridge_reads_++;
        // The read flag 0x100 is also bit 0 of the address byte: command 0xA114 passes address
        // 0xA1 and offset 0x14. A missing bridge counts as a failed transfer, which leaves the old
        // data byte in place.
        const int byte = bridge_ ? bridge_((u8)(command >> 8), (u8)command) : -1;
        if (byte >= 0)
            regs_[{1, kNlI2cData}] = (u16)(byte << 8);
        regs_[{1, kNlI2cStatus}] = byte >= 0 ? kNlPassed : kNlFailed;
    };
    if (clock_ && bridge_ns_)
        clock_->ScheduleAfter(bridge_ns_, done);
    else
        done();
}

void DulmePhy::WriteRegister(u32 device, u32 reg, u16 value)
{
    // The restart bit is stripped before storing, so it reads back clear at once: 0x3200 is kept
    // as 0x3000.
    const bool restart = device == 7 && reg == 0 && (value & 0x200);
    if (restart)
        value = (u16)(value & ~0x200);
    regs_[{device, reg}] = value;
    if (identity_ == Identity::Nl && device == 1 && reg == kNlI2cCommand)
        BridgeCommand(value);
    if (device == 1 && reg == kExternalLoopback) {
        // The PHY's state machine enters external loopback (4) or returns to
        // autonegotiation (2) some time after the bit changes.
        const u16 state = (value & 0x8000) ? 4 : 2;
        // Only bits 13:9 change, to 0x0800 for state 4 or 0x0400 for state 2. The register is read
        // when the event runs, so other bits written meanwhile survive.
        auto move = [this, state] { regs_[{7, kPhyState}] = (u16)((regs_[{7, kPhyState}] & ~0x3E00) | state << 9); };
        if (clock_)
            clock_->ScheduleAfter(kStateChangeNs, move);
        else
            move();
    }
    if (restart) {
        autoneg_restarts_++;
        // Runs after the register is stored, so the callback sees the new value.
        if (on_restart_)
            on_restart_();
    }
    if (device == 4 && reg == 0 && (value & 0x8000)) {
        resets_++;
        if (identity_ == Identity::ExtT)
            regs_[{1, 0xCC02}] = 0;
        // A stuck reset is still counted, but bit 15 stays set and the ext_t alarm bits stay 0.
        if (reset_stuck_)
            return;
        // Completion clears bit 15 alone; the rest of 4.0 and the other registers keep their
        // values through a reset.
        auto done = [this] {
            regs_[{4, 0}] = (u16)(regs_[{4, 0}] & ~0x8000);
            if (identity_ == Identity::ExtT)
                regs_[{1, 0xCC02}] = 0x3;
        };
        if (clock_)
            clock_->ScheduleAfter(reset_ns_, done);
        else
            done();
    }
}

} // namespace zkt::sim
