// The clause-45 PHY behind the 10-gigabit controller model's MDIO master.
#include "sim/dulme/dulme_phy.h"

#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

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
};

} // namespace

bool DulmePhy::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = true;
    unsigned long number = 0;
    if (key == "phy") {
        for (const IdentityRow &row : kIdentities) {
            if (value == row.name) {
                SetIdentity(row.identity);
                configured_ = true;
                return true;
            }
        }
        return RefuseSetting(error, "phy is none, tn, aq, nl, ext_t, cu_unknown or generic");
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
    regs_.clear();
    for (const IdentityRow &row : kIdentities) {
        if (row.identity != identity)
            continue;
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
    regs_[{30, 1}] = (u16)((up ? 0x8 : 0) | (up && gigabit ? 0x10 : 0));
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
    const u32 reg = command & 0xFFFF, device = (command >> 16) & 0x1F, phy = (command >> 21) & 0x1F,
              op = (command >> 26) & 0x3;
    const bool present = identity_ != Identity::None && phy == address_;
    u32 data = registers_->Peek(kMsrwd);
    if (op == 0 && present) {
        address_cycle_[device] = reg;
    } else if (op == 1 && present) {
        WriteRegister(device, address_cycle_[device], (u16)data);
    } else if (op == 3) {
        const u16 value = present ? Peek(device, address_cycle_[device]) : 0xFFFF;
        data = (data & 0xFFFF) | (u32)value << 16;
        registers_->Poke(kMsrwd, data);
    }
    registers_->Poke(kMsca, command & ~kBusy);
}

void DulmePhy::WriteRegister(u32 device, u32 reg, u16 value)
{
    const bool restart = device == 7 && reg == 0 && (value & 0x200);
    if (restart)
        value = (u16)(value & ~0x200);
    regs_[{device, reg}] = value;
    if (restart) {
        autoneg_restarts_++;
        if (on_restart_)
            on_restart_();
    }
    if (device == 4 && reg == 0 && (value & 0x8000)) {
        resets_++;
        if (identity_ == Identity::ExtT)
            regs_[{1, 0xCC02}] = 0;
        if (reset_stuck_)
            return;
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
