// The link side of the 10-gigabit controller model.
#include "sim/dulme/dulme_link.h"

#include "sim/core/virtual_clock.h"

namespace zkt::sim {

bool DulmeLink::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = true;
    auto refuse = [error](const char *reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (key == "link-partner") {
        if (value != "none" && value != "10g" && value != "1g" && value != "10g-1g")
            return refuse("link-partner is none, 10g, 1g or 10g-1g");
        SetPartnerSpeeds(value == "10g" || value == "10g-1g", value == "1g" || value == "10g-1g");
        return true;
    }
    if (key == "link-partner-pause") {
        const struct {
            const char *name;
            u32 bits;
        } kPause[] = {{"none", 0}, {"symmetric", 0x400}, {"asymmetric", 0x800}, {"both", 0xC00}};
        for (const auto &p : kPause) {
            if (value == p.name) {
                partner_pause_ = p.bits;
                return true;
            }
        }
        return refuse("link-partner-pause is none, symmetric, asymmetric or both");
    }
    if (key == "link-partner-autoneg") {
        if (value != "on" && value != "off")
            return refuse("link-partner-autoneg is on or off");
        partner_autoneg_ = value == "on";
        return true;
    }
    *handled = false;
    return false;
}

void DulmeLink::SetPartnerSpeeds(bool ten_g, bool one_g)
{
    partner_10g_ = ten_g;
    partner_1g_ = one_g;
}

void DulmeLink::Install(RegisterFile *registers, VirtualClock *clock, std::function<bool()> module_present)
{
    registers_ = registers;
    clock_ = clock;
    module_present_ = std::move(module_present);
    registers_->OnWrite(kAutoc, [this](u64, u32, u32) {
        // The link drops while it negotiates again.
        registers_->Poke(kLinks, 0);
        registers_->Poke(kAnlp1, registers_->Peek(kAnlp1) & ~0xF0000u);
        if (clock_)
            clock_->ScheduleAfter(autoneg_ns_, [this] { Settle(); });
        else
            Settle();
        // The autonegotiation state machine leaves its idle state at once.
        registers_->Poke(kAnlp1, registers_->Peek(kAnlp1) | 0x10000u);
    });
    registers_->OnRead(kEsdp, [this](u64, u32 value) {
        const bool present = module_present_ && module_present_();
        value = present ? value | 0x4 : value & ~0x4u;
        return value;
    });
    registers_->OnWrite(kEsdp, [this](u64, u32 before, u32 after) {
        if ((after & 0x1) && !(before & 0x1) && grant_ns_ != ~0ull) {
            auto grant = [this] {
                if (registers_->Peek(kEsdp) & 0x1)
                    registers_->Poke(kEsdp, registers_->Peek(kEsdp) | 0x2);
            };
            if (grant_ns_ && clock_)
                clock_->ScheduleAfter(grant_ns_, grant);
            else
                grant();
        }
        if (!(after & 0x1))
            registers_->Poke(kEsdp, registers_->Peek(kEsdp) & ~0x2u);
    });
}

void DulmeLink::SettleCopper(bool ten_g, bool one_g)
{
    registers_->Poke(kLinks, 0);
    auto settle = [this, ten_g, one_g] {
        settles_++;
        const bool at_10g = ten_g && partner_10g_, at_1g = one_g && partner_1g_;
        registers_->Poke(kLinks, (at_10g || at_1g) ? 0x40000000u | (at_10g ? 3u : 2u) << 28 : 0);
    };
    if (clock_)
        clock_->ScheduleAfter(autoneg_ns_, settle);
    else
        settle();
}

void DulmeLink::Settle()
{
    settles_++;
    const u32 autoc = registers_->Peek(kAutoc), autoc2 = registers_->Peek(kAutoc2);
    const u32 mode = autoc & 0xE000;
    bool ten_g = false, one_g = false, backplane = false;
    switch (mode) {
    case 0x0000:
    case 0x4000:
        one_g = partner_1g_ && (mode == 0x0000 || partner_autoneg_);
        break;
    case 0x2000:
    case 0x6000:
        ten_g = partner_10g_;
        break;
    case 0x8000:
    case 0xC000:
    case 0xE000:
        backplane = true;
        ten_g = partner_10g_ && partner_autoneg_ && (autoc & (0x10000 | 0x80000000u));
        one_g = partner_1g_ && partner_autoneg_ && (autoc & 0x40000000u);
        break;
    default:
        break;
    }
    const bool serial_fibre = (mode == 0x6000 && (autoc2 & 0x30000) == 0x20000) || mode == 0x0000 || mode == 0x4000;
    const bool cage_ok = !serial_fibre || (module_present_ && module_present_());
    u32 links = 0;
    if (cage_ok && (ten_g || one_g)) {
        links = 0x40000000u | (ten_g ? 3u : 2u) << 28;
        if (backplane)
            links |= 0x80000000u;
    }
    registers_->Poke(kLinks, links);
    registers_->Poke(kAnlp1, (registers_->Peek(kAnlp1) & ~0xC00u) | (links ? partner_pause_ : 0));
    registers_->Poke(kLinks2, partner_autoneg_ && links ? 0x40 : 0);
}

} // namespace zkt::sim
