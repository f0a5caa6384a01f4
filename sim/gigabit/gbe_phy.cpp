// The clause-22 PHY of the gigabit device model: registers, pages, and the
// link as autonegotiation on the virtual clock resolves it.
#include "sim/gigabit/gbe_phy.h"

#include "sim/blocks/model_log.h"
#include "sim/core/model_settings.h"
#include "sim/core/virtual_clock.h"
#include "zel/adapters/module0/shared/tavo_phy_ids.h"

namespace zkt::sim {

namespace {

// Advertisement bits of register 4 and register 9 by speed and duplex.
constexpr u16 kAdv10Half = 0x0020;
constexpr u16 kAdv10Full = 0x0040;
constexpr u16 kAdv100Half = 0x0080;
constexpr u16 kAdv100Full = 0x0100;
// Same value as kAdv100Full, but in the other register, so each mask must be tested against its
// own register only.
constexpr u16 kAdv1000Half = 0x0100; // register 9
constexpr u16 kAdv1000Full = 0x0200; // register 9

// The modes, best first: bit, speed, duplex.
struct Mode {
    // A bit of this file's own six-bit mode mask, not of a PHY register. OfferedModes and
    // WireModes build such masks, and Resolve intersects them.
    u32 bit;
    u32 speed;
    bool full;
};
// The order is a rule: Resolve takes the first mode that both ends share, so a faster mode must
// stand before a slower one, and full duplex before half.
constexpr Mode kModes[] = {{0x20, 1000, true}, {0x10, 1000, false}, {0x8, 100, true},
                           {0x4, 100, false},  {0x2, 10, true},     {0x1, 10, false}};

// The mode bit of a speed and duplex.
u32 ModeBit(u32 speed, bool full)
{
    for (const Mode &mode : kModes) {
        if (mode.speed == speed && mode.full == full)
            return mode.bit;
    }
    return 0;
}

// The forced speed of a control value: select bits 6 (MSB) and 13 (LSB).
u32 ForcedSpeed(u16 control)
{
    // 0x1140 has bit 6 set and bit 13 clear, so select is 2 and the speed 1000; 0x2100 gives 1 and
    // 100. Both bits set, select 3, falls through to 10.
    const u32 select = ((control >> 6) & 1) << 1 | ((control >> 13) & 1);
    return select == 2 ? 1000 : select == 1 ? 100 : 10;
}

} // namespace

void GbePhy::SetCable(u32 length_m, bool polarity_reversed, bool crossed)
{
    cable_length_m_ = length_m;
    polarity_reversed_ = polarity_reversed;
    crossed_ = crossed;
}

// Lengths are sorted into ranges by their upper bound: 100 m gives 2. Exactly 140 m has a code of
// its own, 4, and anything longer gives 5.
u16 GbePhy::CableCode(u32 length_m)
{
    if (length_m < 50)
        return 0;
    if (length_m < 80)
        return 1;
    if (length_m < 110)
        return 2;
    if (length_m < 140)
        return 3;
    return length_m == 140 ? 4 : 5;
}

u16 GbePhy::SpecificStatus() const
{
    // Speed, duplex, cable length and crossover are reported only with a link; the polarity bit is
    // reported without one too.
    if (!link_up_)
        return polarity_reversed_ ? 0x0002 : 0;
    u16 value = 0x0800 | 0x0400; // resolved, link
    if (speed_ == 1000)
        value |= 0x8000;
    else if (speed_ == 100)
        value |= 0x4000;
    if (full_duplex_)
        value |= 0x2000;
    // The code takes bits 9-7. A 1000 Mb/s full duplex link over 100 m of straight cable with
    // correct polarity reads 0x8000 + 0x2000 + 0x0C00 + (2 << 7) = 0xAD00.
    value |= (u16)(CableCode(cable_length_m_) << 7);
    if (crossed_)
        value |= 0x0040;
    if (downshift_ && speed_ < 1000)
        value |= 0x0020;
    if (polarity_reversed_)
        value |= 0x0002;
    return value;
}

bool GbePhy::IsCableRegister(u32 reg) const
{
    return (regs_[kPageSelect] & 0xFF) == kCablePage && ((reg >= 16 && reg <= 19) || reg == 21);
}

// Carries out one MDI control word: data in bits 15-0, register in 20-16, PHY address in 25-21,
// operation in 27-26. A read of register 1 at address 1 is 0x08210000. The result is the same word
// with the completion bits and, for a read, the data filled in.
u32 GbePhy::Transact(u32 mdic)
{
    constexpr u32 kOpWrite = 0x04000000u, kOpRead = 0x08000000u;
    const u32 op = mdic & (kOpRead | kOpWrite);
    // Neither or both operation bits set is no transaction: the word goes back as it came and is
    // not counted.
    if (op != kOpRead && op != kOpWrite)
        return mdic;
    transactions_++;
    const u32 reg = (mdic >> 16) & 0x1F;
    const u32 address = (mdic >> 21) & 0x1F;
    u32 result = mdic & ~(kMdicReady | kMdicError);
    // An injected fault is taken before the address is looked at and returns early, so the
    // transaction does not reach a register: a write is lost and a read has no side effect. The
    // fault mode ends by itself when its count runs out.
    if (fault_ != MdioFault::None && fault_count_ > 0) {
        fault_count_--;
        const MdioFault fault = fault_;
        if (fault_count_ == 0)
            fault_ = MdioFault::None;
        switch (fault) {
        case MdioFault::NoReady:
            return result;
        case MdioFault::ErrorBit:
            return result | kMdicError | kMdicReady;
        default: // another register's completion
            return (result & ~0x001F0000u) | (((reg + 1) & 0x1F) << 16) | kMdicReady;
        }
    }
    // The PHY's own address has priority if it equals kVendorAddress. In the vendor space register
    // 31 selects the page on its own, apart from the page registers of regs_.
    if (vendor_space_ && address == kVendorAddress && address != address_) {
        if (op == kOpRead)
            return (result & ~0xFFFFu) | (reg == 31 ? vendor_page_ : PeekVendor(vendor_page_, reg)) | kMdicReady;
        if (reg == 31)
            vendor_page_ = (u16)mdic;
        else
            vendor_[(u32)vendor_page_ << 5 | reg] = (u16)mdic;
        return result | kMdicReady;
    }
    if (!AnswersAt(address))
        return result | kMdicError | kMdicReady; // nobody answers at that address
    if (op == kOpRead)
        result = (result & ~0xFFFFu) | Read(reg);
    else
        Write(reg, (u16)mdic);
    return result | kMdicReady;
}

u16 GbePhy::PeekVendor(u32 page, u32 reg) const
{
    // The key is page * 32 + register, as Transact stores it: page 3, register 4 is 100. Looking
    // up with find keeps a read from adding an entry.
    const auto found = vendor_.find((page & 0xFFFF) << 5 | (reg & 0x1F));
    return found == vendor_.end() ? 0 : found->second;
}

void GbePhy::SetId(u32 id)
{
    // Reset calls this with the unchanged id; the test then keeps the thin model in place instead
    // of choosing a new one. A model chosen by the setting is not replaced by an id at all.
    if (!thin_by_setting_ && (id != id_ || !thin_))
        thin_ = ThinCopperPhy::For(id);
    id_ = id;
    regs_[kId1] = (u16)(id >> 16);
    regs_[kId2] = (u16)id;
}

// Restores the registers and pages, but not the surroundings: the wire, the cable, the delays and
// the fault knobs keep their values, as does the content of mmd_, whose address alone returns to
// 0.
void GbePhy::Reset()
{
    tdr_.Clear();
    odrin_page_ = 0;
    odrin_regs_.clear();
    odrin_configured_ = false;
    for (u16 &reg : regs_)
        reg = 0;
    pages_.clear();
    high_pages_.clear();
    mmd_address_ = 0;
    regs_[kControl] = 0x1140;        // autonegotiation on, full duplex, 1000 Mb/s select
    regs_[kStatus] = 0x7949;         // abilities, extended status, no link yet
    regs_[kAdvertisement] = 0x0DE1;  // 10/100 both duplexes, pause and asymmetric pause
    regs_[kGigabitControl] = 0x0300; // 1000 full and half
    SetId(id_);
    // Must come last: without a clock this resolves at once, from the control and advertisement
    // values set above.
    Renegotiate(autoneg_ns_);
}

void GbePhy::SetLink(bool up, u32 speed, bool full_duplex, u16 partner_ability)
{
    // The wire's state is stored even when nothing else happens, since a later Resolve works from
    // it. Otherwise the link takes the given speed at once, without comparing it with what the
    // registers advertise.
    wire_up_ = up;
    wire_speed_ = speed;
    wire_full_duplex_ = full_duplex;
    partner_ability_ = partner_ability;
    if (loopback())
        return; // the PHY talks to itself; the wire's state counts once loopback ends
    generation_++; // a negotiation under way is overtaken by the wire's state
    negotiating_ = false;
    if (!up) {
        LinkDown();
        return;
    }
    SetLinkUp(true);
    speed_ = speed;
    full_duplex_ = full_duplex;
    regs_[kStatus] |= kStatusAutonegComplete;
    regs_[kPartnerAbility] = partner_ability;
    regs_[kGigabitStatus] = speed == 1000 ? 0x3C00 : 0x0000;
}

void GbePhy::Settle()
{
    // Moving the generation on cancels timers already scheduled; Resolve then brings the link up
    // without any delay. Clearing link_dropped_ lets the first status read show that link.
    generation_++;
    LinkDown();
    link_dropped_ = false;
    // The power-on link is no negotiation of a test's: it never flops.
    const u32 flops = flops_left_;
    flops_left_ = 0;
    Resolve();
    flops_left_ = flops;
}

void GbePhy::LinkDown()
{
    // Tested before SetLinkUp clears link_up_. A link that was already down sets no latch, so
    // repeated calls do not record a loss that did not happen.
    if (link_up_)
        link_dropped_ = true;
    SetLinkUp(false);
    regs_[kStatus] &= (u16)~(kStatusLink | kStatusAutonegComplete);
    regs_[kPartnerAbility] = 0;
    regs_[kGigabitStatus] = 0;
}

u32 GbePhy::OfferedModes() const
{
    const u16 control = regs_[kControl];
    if (control & (kControlPowerDown | kControlLoopback))
        return 0;
    // A forced PHY offers exactly one mode, and one that is powered down or in loopback offers
    // none. With autonegotiation the register defaults 0x0DE1 and 0x0300 give all six modes, 0x3F.
    if (!(control & kControlAutoneg))
        return ModeBit(ForcedSpeed(control), (control & 0x0100) != 0);
    const u16 adv = regs_[kAdvertisement], gig = regs_[kGigabitControl];
    return ((adv & kAdv10Half) ? 0x1u : 0) | ((adv & kAdv10Full) ? 0x2u : 0) | ((adv & kAdv100Half) ? 0x4u : 0) |
           ((adv & kAdv100Full) ? 0x8u : 0) | ((gig & kAdv1000Half) ? 0x10u : 0) | ((gig & kAdv1000Full) ? 0x20u : 0);
}

u32 GbePhy::WireModes() const
{
    if (!wire_up_)
        return 0;
    // Downshift caps the wire at 100 Mb/s: a 1000 Mb/s full duplex wire then passes 0xF instead of
    // 0x3F. A 100 Mb/s half duplex wire passes 0x4 | 0x1 = 0x5.
    const u32 wire_speed = downshift_ && wire_speed_ > 100 ? 100 : wire_speed_;
    u32 modes = 0;
    for (const Mode &mode : kModes) {
        if (mode.speed <= wire_speed && (wire_full_duplex_ || !mode.full))
            modes |= mode.bit;
    }
    return modes;
}

void GbePhy::NudgePartner()
{
    GbePhy *other = Partner();
    // A partner in loopback or powered down does not use the wire, so a change at this end gives
    // it nothing to negotiate.
    if (!other || !clock_ || other->loopback() || (other->regs_[kControl] & kControlPowerDown))
        return;
    // Through the clock: the other end belongs to another model, whose lock
    // this one must not take while holding its own.
    clock_->ScheduleAfter(0, [other] {
        other->Renegotiate((other->regs_[kControl] & kControlAutoneg) ? other->autoneg_ns_ : other->forced_ns_, true);
    });
}

// Takes the link down now and resolves it after the delay. The scheduled call carries the
// generation it was made for, so if a second restart moves generation_ from 5 to 6 in the
// meantime, the first timer finds 5 and does nothing. A call with from_partner set does not nudge
// back; otherwise two connected PHYs would restart each other endlessly.
void GbePhy::Renegotiate(u64 delay_ns, bool from_partner)
{
    LinkDown();
    if (!from_partner)
        NudgePartner();
    const u64 generation = ++generation_;
    negotiating_ = true;
    if (!clock_) {
        Resolve();
        return;
    }
    clock_->ScheduleAfter(delay_ns, [this, generation] {
        if (generation == generation_)
            Resolve();
    });
}

void GbePhy::Resolve()
{
    negotiating_ = false;
    const u16 control = regs_[kControl];
    // The link was taken down by whoever set the power-down bit, and it stays so.
    if (control & kControlPowerDown)
        return;
    u32 speed = 0;
    bool full = false;
    if (control & kControlLoopback) {
        // Looped inside the PHY: up at the forced speed, without the wire.
        speed_ = ForcedSpeed(control);
        full_duplex_ = (control & 0x0100) != 0;
        // Forgets the loss of the wire link, so the first status read in loopback can already show
        // the link.
        link_dropped_ = false;
        SetLinkUp(true);
        return;
    }
    // What the other end offers: the cable partner's offer within what the
    // wire lets through, or the wire alone.
    u32 partner = WireModes();
    u16 partner_ability = partner_ability_;
    if (GbePhy *other = Partner()) {
        // Both the wire and the other PHY limit the offer. A forced partner sends no
        // advertisement, so its ability word is 0, although its single mode still counts.
        partner &= other->OfferedModes();
        partner_ability = (other->regs_[kControl] & kControlAutoneg) ? other->regs_[kAdvertisement] : 0;
    }
    if (control & kControlAutoneg) {
        // The best mode both ends can do.
        const u32 common = OfferedModes() & partner;
        const Mode *best = nullptr;
        for (const Mode &mode : kModes) {
            if (!best && (common & mode.bit))
                best = &mode;
        }
        // A best mode at the blocked speed ends the attempt; there is no fallback to the next
        // slower mode. The value 0, for no blocked speed, equals no mode's speed.
        if (!best || best->speed == no_link_speed_)
            return; // nothing in common, or a speed that never links
        speed = best->speed, full = best->full;
        regs_[kStatus] |= kStatusAutonegComplete;
        regs_[kPartnerAbility] = partner_ability;
        regs_[kGigabitStatus] = speed == 1000 ? 0x3C00 : 0x0000;
    } else {
        // Forced: the partner must offer the speed (in either duplex).
        speed = ForcedSpeed(control);
        full = (control & 0x0100) != 0;
        // The partner's duplex is not compared, so this end forced to 100 half also links with a
        // partner that offers only 100 full; each end then keeps its own duplex.
        if (!(partner & (ModeBit(speed, true) | ModeBit(speed, false))) || speed == no_link_speed_)
            return;
    }
    // Speed and duplex are stored before SetLinkUp, so a link-change callback that asks for them
    // gets the new values.
    speed_ = speed;
    full_duplex_ = full;
    SetLinkUp(true);
    MaybeFlop();
    MaybeDrop();
}

void GbePhy::MaybeDrop()
{
    if (!drop_armed_ || !clock_)
        return;
    // One armed restart causes one drop: the Resolve that ends the drop comes back here and finds
    // the flag cleared.
    drop_armed_ = false;
    const u64 generation = generation_;
    clock_->ScheduleAfter(drop_after_ns_, [this, generation] {
        if (generation != generation_ || !link_up_)
            return;
        // The new generation stops other timers, such as a pending flop, from acting during the
        // drop, and it is also what the inner timer checks before it brings the link back.
        const u64 dropped = ++generation_;
        LinkDown();
        clock_->ScheduleAfter(drop_length_ns_, [this, dropped] {
            if (dropped == generation_)
                Resolve();
        });
    });
}

u16 GbePhy::GigabitStatus() const
{
    u16 value = regs_[kGigabitStatus];
    if (value == 0)
        return 0; // no link at 1000 Mb/s
    // Bit 14 reports master and is clear only for a manual choice of slave. With register 9 at
    // 0x0300 a stored 0x3C00 reads 0x7C00; with 0x1000 it stays 0x3C00. Bit 15 is the injected
    // master/slave fault.
    value &= 0x3FFF;
    const u16 control = regs_[kGigabitControl];
    const bool manual = (control & 0x1000) != 0;
    if (!manual || (control & 0x0800))
        value |= 0x4000;
    if (ms_fault_)
        value |= 0x8000;
    return value;
}

void GbePhy::MaybeFlop()
{
    if (flops_left_ == 0 || !clock_)
        return;
    flops_left_--;
    const u64 generation = generation_;
    // The renegotiation ends in Resolve, which calls this method again, so a count of 2 gives two
    // losses before the link stays up. A flop is spent when it is scheduled, even if a newer
    // generation then overtakes it.
    clock_->ScheduleAfter(kFlopUpNs, [this, generation] {
        if (generation == generation_ && link_up_)
            Renegotiate(autoneg_ns_);
    });
}

bool GbePhy::Configure(const std::string &key, const std::string &value, std::string *error, bool *mine)
{
    // The cable test gets the first look at each key. A key that belongs to neither returns true
    // with *mine unset, which is not an error.
    if (const bool ok = tdr_.Configure(key, value, error, mine); *mine)
        return ok;
    for (const char *name : kSettings)
        *mine = *mine || key == name;
    if (!*mine)
        return true;
    unsigned long number = 0;
    if (key == "thin-copper") {
        // "none" does not switch the thin model off for good: it returns the choice to the PHY id.
        thin_by_setting_ = value != "none";
        thin_ = thin_by_setting_ ? ThinCopperPhy::Named(value) : ThinCopperPhy::For(id_);
        if (thin_by_setting_ && !thin_) {
            thin_by_setting_ = false;
            return RefuseSetting(error, "thin-copper must be hesrak, stavenor, calderwyn or none");
        }
        return true;
    }
    if (key == "m46k") {
        if (value != "on" && value != "off")
            return RefuseSetting(error, "m46k is on or off");
        // A new object replaces an existing one, so its log target has to be set again after "on".
        m46k_.reset(value == "on" ? new M46kPhyModel() : nullptr);
        if (m46k_)
            m46k_->SetClock(clock_);
        return true;
    }
    if (key == "m46k-log") {
        if (!m46k_)
            return RefuseSetting(error, "m46k-log needs the m46k setting first");
        m46k_->LogTo(value);
        return true;
    }
    if (key == "phy-stuck-bits") {
        std::uint64_t n[2] = {};
        if (!SplitSettingNumbers(value, n, 2) || n[0] > 31 || n[1] > 0xFFFF)
            return RefuseSetting(error, "phy-stuck-bits must be <register 0-31>:<16-bit mask>");
        SetStuckBits((u32)n[0], (u16)n[1]);
        return true;
    }
    if (key == "remote-fault" || key == "ms-fault") {
        if (value != "on" && value != "off")
            return RefuseSetting(error, key + " must be on or off");
        (key == "remote-fault" ? remote_fault_ : ms_fault_) = value == "on";
        return true;
    }
    if (key == "link-drop-after-ms" || key == "link-drop-ms") {
        // An after time of 0 is allowed and means no drop, because Write then does not arm one. A
        // drop of length 0 is refused.
        if (!ParseSettingNumber(value, 3600000ul, &number) || (key == "link-drop-ms" && number == 0))
            return RefuseSetting(error, key + (key == "link-drop-ms" ? " must be 1 to 3600000 milliseconds"
                                                                     : " must be 0 to 3600000 milliseconds"));
        (key == "link-drop-ms" ? drop_length_ns_ : drop_after_ns_) = (u64)number * 1000000ull;
        return true;
    }
    if (key == "no-link-at") {
        if (value == "none") {
            no_link_speed_ = 0;
            return true;
        }
        if (!ParseSettingNumber(value, 1000ul, &number) || (number != 10 && number != 100 && number != 1000))
            return RefuseSetting(error, "no-link-at must be 10, 100, 1000 or none");
        no_link_speed_ = (u32)number;
        return true;
    }
    if (key == "link-up-delay") {
        if (!ParseSettingNumber(value, kMaxLinkUpDelayMs, &number))
            return RefuseSetting(error, "link-up-delay must be 0 to 600000 milliseconds");
        // Sets both delays, while autoneg-ms sets just the first; if both settings are given, the
        // later one decides the autonegotiation time.
        autoneg_ns_ = forced_ns_ = (u64)number * 1000000ull;
        return true;
    }
    if (key == "autoneg-ms") {
        if (!ParseSettingNumber(value, 3600000ul, &number) || number == 0)
            return RefuseSetting(error, "autoneg-ms must be 1 to 3600000 milliseconds");
        autoneg_ns_ = (u64)number * 1000000ull;
        return true;
    }
    // Whatever key is left is taken for link-flops, so a new name in kSettings needs a branch
    // above this line.
    if (!ParseSettingNumber(value, 1000ul, &number))
        return RefuseSetting(error, "link-flops must be 0 to 1000");
    flops_left_ = (u32)number;
    return true;
}

void GbePhy::SetLinkUp(bool up)
{
    // The callback runs on a real change only, and after link_up_ holds the new state.
    const bool changed = link_up_ != up;
    link_up_ = up;
    if (changed && on_link_change_)
        on_link_change_();
}

// Finds the storage of a register under the pages now selected. Registers 30 and 31 follow the
// high page select, the others the normal one; page 0 lives in regs_, and the two selects are the
// same on every page. Another page is created, filled with zeros, on first use, even by a read.
u16 &GbePhy::Cell(u32 reg)
{
    reg &= 31;
    if (reg == kPageSelect || reg == kHighPageSelect)
        return regs_[reg];
    if (reg >= 30) {
        const u32 page = regs_[kHighPageSelect] & 0x3F;
        if (page == 0)
            return regs_[reg];
        auto it = high_pages_.try_emplace(page).first;
        return it->second[reg - 30];
    }
    const u32 page = regs_[kPageSelect] & 0xFF;
    if (page == 0)
        return regs_[reg];
    auto it = pages_.try_emplace(page).first;
    return it->second[reg];
}

// Takes the page as an argument, so the selects stay as they are and none of Read's side effects,
// such as releasing the link latch, occur.
u16 GbePhy::PeekPage(u32 page, u32 reg)
{
    reg &= 31;
    if (page == 0 || reg == kPageSelect || reg == kHighPageSelect)
        return regs_[reg];
    if (reg >= 30)
        return high_pages_.try_emplace(page & 0x3F).first->second[reg - 30];
    return pages_.try_emplace(page & 0xFF).first->second[reg];
}

u16 GbePhy::PeekMmd(u32 device, u32 reg) const
{
    const auto it = mmd_.find(Key(device, reg));
    return it == mmd_.end() ? 0 : it->second;
}

// Register 13: bits 15-14 the function (0 address, 1 data, 2 data with
// post-increment on reads and writes, 3 on writes only), bits 4-0 the device.
u16 GbePhy::ReadMmdData()
{
    const u16 control = regs_[kMmdControl];
    const u32 function = control >> 14;
    if (function == 0)
        return mmd_address_;
    u16 value = 0;
    // On this PHY the device number of the cable page leads to the cable test's registers first;
    // the plain map answers what they do not.
    if (!(id_ == TAVO_PHY_ID_JQ63 && (control & 0x1F) == kCablePage && CablePageRead(mmd_address_, &value)))
        value = PeekMmd(control & 0x1F, mmd_address_);
    // The increment comes after the value is fetched. With control 0x8007 (function 2, device 7)
    // and address 60, two reads return registers 60 and 61.
    if (function == 2)
        mmd_address_++;
    return value;
}

void GbePhy::WriteMmdData(u16 value)
{
    const u16 control = regs_[kMmdControl];
    const u32 function = control >> 14;
    if (function == 0) {
        mmd_address_ = value;
        return;
    }
    // The extra model and the cable page only see a copy; the value is stored in mmd_ as well, so
    // it can be read back.
    if (m46k_ && (control & 0x1F) == 1 && mmd_address_ == 132)
        m46k_->Write(1, 132, value);
    if (id_ == TAVO_PHY_ID_JQ63 && (control & 0x1F) == kCablePage)
        CablePageWrite(mmd_address_, value);
    mmd_[Key(control & 0x1F, mmd_address_)] = value;
    if (function >= 2)
        mmd_address_++;
}

u16 GbePhy::Read(u32 reg)
{
    reg &= 31;
    if (mac_power_down_)
        return 0;
    if (u16 value = 0; LodricTdrRead(reg, &value))
        return value;
    if (u16 value = 0; thin_ && thin_->Read(reg, crossed_, polarity_reversed_, &value))
        return value;
    // True when the register belongs to page 0, where the special registers live. On other pages
    // the same number is plain storage, unless the overlays or the cable page answer it.
    const bool base = reg == kPageSelect || reg == kHighPageSelect ||
                      (reg >= 30 ? (regs_[kHighPageSelect] & 0x3F) == 0 : (regs_[kPageSelect] & 0xFF) == 0);
    if (u16 value = 0; TdrRead(reg, &value))
        return value;
    if (base && reg == kMmdData)
        return ReadMmdData();
    if (base && reg == kSpecificStatus)
        return SpecificStatus() | YorskmanStatusBits();
    if (base && reg == kGigabitStatus)
        return GigabitStatus();
    if (IsCableRegister(reg))
        return reg == 21 ? 0x0400 : (u16)cable_length_m_;
    if (!base || reg != kStatus)
        return Cell(reg);
    // The link bit latches low: after a loss and recovery the first read shows the link down and
    // the second shows it up. The stored bit is ignored, and the link_held_ hook can hide a link
    // for as long as it returns true.
    u16 value = regs_[kStatus] & (u16)~kStatusLink;
    if (link_up_ && !link_dropped_ && !(link_held_ && link_held_()))
        value |= kStatusLink;
    if (link_up_ && remote_fault_)
        value |= 0x0010;
    link_dropped_ = false; // reading releases the latch
    return value;
}

void GbePhy::Write(u32 reg, u16 value)
{
    reg &= 31;
    if (mac_power_down_)
        return;
    // A write the thin model takes ends here: it is not logged and does not change regs_.
    if (thin_ && thin_->Write(reg, value))
        return;
    AppendToLog(write_log_, {reg >= 30 ? regs_[kHighPageSelect] : (reg == kHighPageSelect ? 0u : regs_[kPageSelect]),
                             reg, value});
    if (TdrWrite(reg, value))
        return;
    if (reg == kPageSelect) {
        regs_[reg] = value & 0xFF;
        return;
    }
    if (reg == kHighPageSelect) {
        regs_[reg] = value & 0x3F;
        return;
    }
    const bool base = reg >= 30 ? (regs_[kHighPageSelect] & 0x3F) == 0 : (regs_[kPageSelect] & 0xFF) == 0;
    // Other pages have no control semantics: writing register 0 there stores a value and neither
    // resets nor restarts anything.
    if (!base) {
        Cell(reg) = value;
        return;
    }
    // With mask 0x0300 on register 9 holding 0x0300, writing 0 leaves 0x0300. This comes before
    // the switch and the copy to m46k_, so both see the value with its stuck bits.
    if (stuck_mask_ && reg == stuck_reg_)
        value = (u16)((value & ~stuck_mask_) | (regs_[reg] & stuck_mask_));
    if (m46k_ && (reg == kControl || reg == kGigabitControl))
        m46k_->Write(0, reg, value);
    switch (reg) {
    case kMmdData:
        WriteMmdData(value);
        return;
    case kControl: {
        // The reset bit with otherwise unchanged control bits commits the settings and keeps the
        // other registers; with changed bits it is a full reset. From 0x1140, writing 0x9140 is a
        // commit, while 0x8000 resets everything.
        if ((value & kControlReset) &&
            (value & (u16)~(kControlReset | kControlRestart)) == (regs_[kControl] & (u16)~kControlRestart)) {
            // A commit: the PHY restarts with the control value written.
            regs_[kControl] = value & (u16)~(kControlReset | kControlRestart);
            generation_++;
            negotiating_ = false;
            if (value & kControlPowerDown) {
                LinkDown();
                NudgePartner();
            } else if (value & kControlLoopback)
                Resolve();
            else
                Renegotiate((value & kControlAutoneg) ? autoneg_ns_ : forced_ns_);
            return;
        }
        if (value & kControlReset) {
            const u16 page = regs_[kPageSelect], high = regs_[kHighPageSelect];
            Reset(); // the reset bit clears itself; the page selects stay
            regs_[kPageSelect] = page;
            regs_[kHighPageSelect] = high;
            return;
        }
        // The old value is needed below to tell a real change from a rewrite of the same mode. The
        // restart bit clears itself and is not stored.
        const u16 before = regs_[kControl];
        regs_[kControl] = value & (u16)~kControlRestart;
        if (value & kControlPowerDown) {
            // Power-down wins over loopback and autonegotiation. Timers under way are cancelled,
            // and the partner is told so that it resolves again against an end that offers
            // nothing.
            generation_++;
            negotiating_ = false;
            LinkDown();
            NudgePartner();
        } else if (value & kControlLoopback) {
            generation_++; // a negotiation under way ends: the PHY loops at once
            // Resolves only when loopback begins or the speed or duplex bits (0x2140: bits 13, 8
            // and 6) change; a plain rewrite leaves the looped link undisturbed.
            if ((before ^ value) & (kControlLoopback | 0x2140))
                Resolve();
        } else if (before & kControlLoopback) {
            // Leaving loopback always negotiates again, because the link so far said nothing about
            // the wire.
            Renegotiate((value & kControlAutoneg) ? autoneg_ns_ : forced_ns_);
        } else if ((value & kControlAutoneg) && ((value & kControlRestart) || (before & kControlPowerDown) ||
                                                 !(before & kControlAutoneg))) {
            // Only an explicit restart arms the drop, not power-up or switching autonegotiation
            // on.
            drop_armed_ = (value & kControlRestart) && drop_after_ns_ != 0;
            Renegotiate(autoneg_ns_);
        } else if (!(value & kControlAutoneg) && ((before ^ value) & 0x3140)) {
            // Reached when autonegotiation was switched off or the forced speed or duplex changed;
            // writing the same forced mode again does not interrupt the link.
            Renegotiate(forced_ns_);
        }
        return;
    }
    case kStatus:
    case kId1:
    case kId2:
    case kPartnerAbility:
    case kGigabitStatus:
        return; // read-only
    default:
        // New advertisements in registers 4 and 9 are merely stored; they count from the next
        // Resolve, so software has to restart autonegotiation to apply them.
        regs_[reg] = value;
        return;
    }
}

} // namespace zkt::sim
