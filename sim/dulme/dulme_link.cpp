// The link side of the 10-gigabit controller model.
#include "sim/dulme/dulme_link.h"

#include "sim/blocks/link_retrain.h"

#include <cstdlib>

#include "sim/blocks/cable_registry.h"
#include "sim/core/virtual_clock.h"

namespace zkt::sim {

namespace {

// Ports joined by a cable name.
CableRegistry<DulmeLink> &DulmeCables()
{
    return CableRegistry<DulmeLink>::Instance();
}

// Pause abilities have three encodings: bits 28/29 in AN control, 7/8 in the 1G PCS registers,
// 10/11 in the AN state register. An Offer carries the last, so OwnOffer translates into it and
// Settle translates back for the PCS.
constexpr u32 kAutocKr = 0x10000, kAutocKx = 0x40000000u, kAutocKx4 = 0x80000000u, kAutocSym = 0x10000000,
              kAutocAsym = 0x20000000, kPcsSym = 0x80, kPcsAsym = 0x100, kAnlpSym = 0x400, kAnlpAsym = 0x800;

// Whether a link mode runs over the module cage (1G fibre, 10G serial SFI).
bool DulmeOverTheCage(u32 mode, u32 autoc2)
{
    // Mode 0x6000 counts only with the value 2 in bits 17:16 of AN control 2: 0x20000 needs a
    // module, 0x30000 does not.
    return mode == 0x0000 || mode == 0x4000 || (mode == 0x6000 && (autoc2 & 0x30000) == 0x20000);
}

} // namespace

DulmeLink::~DulmeLink()
{
    // The registry is handed raw pointers to ports, so a port has to leave it before its storage
    // goes.
    DulmeCables().Unplug(this);
}

DulmeLink *DulmeLink::CablePeer()
{
    if (cable_.empty())
        return nullptr;
    // A peer counts only once Install has given it registers, because OwnOffer and ScheduleSettle
    // use them without a check.
    return DulmeCables().PeerOf(this, cable_, [](DulmeLink *peer) { return peer->registers_ != nullptr; });
}

bool DulmeLink::up() const
{
    return registers_ && (registers_->Peek(kLinks) & 0x40000000u);
}

bool DulmeLink::Configure(const std::string &key, const std::string &value, std::string *error, bool *handled)
{
    *handled = true;
    // A refused value returns false with handled still true, which sets it apart from a key that
    // is no link setting: that one ends with handled false and no error text.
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
    const struct {
        const char *key;
        u64 *target;
    } kTimes[] = {{"link-autoneg-time", &autoneg_ns_}, {"link-train-time", &train_ns_},
                  {"link-drop-after", &drop_after_ns_}};
    for (const auto &time : kTimes) {
        if (key != time.key)
            continue;
        char *end = nullptr;
        // Base 0 also takes hexadecimal and octal, so 0x10 is 16 and 010 is 8; link-up-delay below
        // reads decimal only. The end check refuses trailing text such as 20ms, and the empty
        // check is needed because an empty string would pass as 0.
        const unsigned long long us = strtoull(value.c_str(), &end, 0);
        if (value.empty() || *end || us > 60000000ull)
            return refuse("the link times are 0 to 60000000 microseconds");
        *time.target = us * 1000;
        return true;
    }
    if (key == "link-up-delay") {
        char *end = nullptr;
        const unsigned long long ms = strtoull(value.c_str(), &end, 10);
        if (value.empty() || *end || ms > kMaxLinkUpDelayMs)
            return refuse("link-up-delay is 0 to 600000 milliseconds");
        // This is the same field link-autoneg-time sets, so the later of the two settings wins.
        autoneg_ns_ = ms * 1000000ull;
        return true;
    }
    if (key == "link-at-start") {
        if (value != "on" && value != "off")
            return refuse("link-at-start is on or off");
        link_at_start_ = value == "on";
        return true;
    }
    if (key == "cable") {
        if (value.empty())
            return refuse("cable needs a name");
        cable_ = value;
        DulmeCables().Plug(this, value);
        return true;
    }
    *handled = false;
    return false;
}

void DulmeLink::Reset()
{
    // A copper link is left out because SettleCopper brings it up, not AN control.
    if (link_at_start_ && !copper_ && registers_)
        ScheduleSettle();
}

void DulmeLink::SetPartnerSpeeds(bool ten_g, bool one_g)
{
    // LINKS stays as it is here; the new speeds count from the next settling on.
    partner_10g_ = ten_g;
    partner_1g_ = one_g;
}

void DulmeLink::Install(RegisterFile *registers, VirtualClock *clock, std::function<bool()> module_present)
{
    registers_ = registers;
    clock_ = clock;
    module_present_ = std::move(module_present);
    // Settle is called directly, so no autonegotiation time passes, though a training time still
    // applies to a backplane link. The settings must be in place before Install for this to see
    // them.
    if (link_at_start_)
        Settle(); // the power-on negotiation with the partner is over
    registers_->OnWrite(kAutoc, [this](u64, u32, u32) {
        ScheduleSettle();
        // The other end of the cable sees this end's new offer.
        if (DulmeLink *peer = CablePeer())
            peer->ScheduleSettle();
    });
    registers_->OnRead(kEsdp, [this](u64, u32 value) {
        // The module pin is worked out afresh at every read, so a module put in or pulled shows
        // without an event. The pin device gets the value afterwards and has the last word on it.
        const bool present = module_present_ && module_present_();
        value = present ? value | 0x4 : value & ~0x4u;
        return pins_read_ ? pins_read_(value) : value;
    });
    registers_->OnWrite(kEsdp, [this](u64, u32 before, u32 after) {
        if (pins_written_)
            pins_written_(before, after);
        // Only pin 0 going from 0 to 1 is a request; writing it again while it is set starts no
        // second grant.
        if ((after & 0x1) && !(before & 0x1) && grant_ns_ != ~0ull) {
            auto grant = [this] {
                // The request is looked at again when the delay is over: one withdrawn in the
                // meantime gets no grant.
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
        // 10G wins when both speeds match. With the codes 3 and 2 the result is 0x70000000 for 10G
        // and 0x60000000 for 1G; with the ZV58 codes 2 and 0 it is 0x60000000 and 0x40000000.
        registers_->Poke(kLinks, (at_10g || at_1g) ? 0x40000000u | (at_10g ? speed_10g_ : speed_1g_) << 28 : 0);
    };
    if (clock_)
        clock_->ScheduleAfter(autoneg_ns_, settle);
    else
        settle();
}

// Starts a new autonegotiation. Raising generation_ makes training and drop callbacks still
// waiting from an earlier one return without effect, and clearing dropped_ lets the new link drop
// once again.
void DulmeLink::ScheduleSettle()
{
    // The link drops while it negotiates again.
    generation_++;
    dropped_ = false;
    registers_->Poke(kLinks, 0);
    registers_->Poke(kAnlp1, registers_->Peek(kAnlp1) & ~0xF0000u);
    registers_->Poke(kPcs1gLsts, registers_->Peek(kPcs1gLsts) & ~0x10000u);
    if (clock_)
        clock_->ScheduleAfter(autoneg_ns_, [this] { Settle(); });
    else
        Settle();
    // The autonegotiation state machine leaves its idle state at once.
    registers_->Poke(kAnlp1, registers_->Peek(kAnlp1) | 0x10000u);
}

DulmeLink::Offer DulmeLink::OwnOffer() const
{
    Offer offer;
    const u32 autoc = registers_->Peek(kAutoc), autoc2 = registers_->Peek(kAutoc2), mode = autoc & 0xE000;
    // An empty cage gives an empty offer, so the port at the other end finds no speed to link at.
    if (DulmeOverTheCage(mode, autoc2) && !(module_present_ && module_present_()))
        return offer;
    switch (mode) {
    case 0x0000:
    case 0x4000: {
        offer.one_g = true;
        offer.autoneg = mode == 0x4000;
        const u32 pcs = registers_->Peek(kPcs1gAnAdv);
        offer.pause = (pcs & kPcsSym ? kAnlpSym : 0) | (pcs & kPcsAsym ? kAnlpAsym : 0);
        break;
    }
    case 0x2000:
    // The 10G-only modes offer no autonegotiation and no pause. A backplane port at the other end,
    // which insists on autonegotiation, therefore gets no link with them.
    case 0x6000:
        offer.ten_g = true;
        break;
    case 0x8000:
    case 0xC000:
    case 0xE000:
        offer.autoneg = true;
        offer.ten_g = (autoc & (kAutocKr | kAutocKx4)) != 0;
        offer.one_g = (autoc & kAutocKx) != 0;
        offer.pause = (autoc & kAutocSym ? kAnlpSym : 0) | (autoc & kAutocAsym ? kAnlpAsym : 0);
        break;
    default:
        break;
    }
    return offer;
}

DulmeLink::Offer DulmeLink::PartnerOffer()
{
    // The peer's registers are read at this moment, not remembered, so each settling sees the
    // peer's latest AN control and cage.
    if (DulmeLink *peer = CablePeer())
        return peer->OwnOffer();
    Offer offer;
    offer.ten_g = partner_10g_;
    offer.one_g = partner_1g_;
    offer.autoneg = partner_autoneg_;
    offer.pause = partner_pause_;
    return offer;
}

void DulmeLink::Settle()
{
    settles_++;
    const Offer partner = PartnerOffer();
    const u32 autoc = registers_->Peek(kAutoc), autoc2 = registers_->Peek(kAutoc2);
    const u32 mode = autoc & 0xE000;
    bool ten_g = false, one_g = false, backplane = false;
    switch (mode) {
    case 0x0000:
    case 0x4000:
        // Mode 0x0000 links without regard to the partner's autonegotiation; mode 0x4000 stays
        // down against a partner that does not negotiate.
        one_g = partner.one_g && (mode == 0x0000 || partner.autoneg);
        break;
    case 0x2000:
    case 0x6000:
        ten_g = partner.ten_g;
        break;
    case 0x8000:
    case 0xC000:
    case 0xE000:
        backplane = true;
        ten_g = partner.ten_g && partner.autoneg && (autoc & (kAutocKr | kAutocKx4));
        one_g = partner.one_g && partner.autoneg && (autoc & kAutocKx);
        break;
    default:
        break;
    }
    // PartnerOffer speaks for the far end only, so this end's own cage has to be checked here.
    const bool cage_ok = !DulmeOverTheCage(mode, autoc2) || (module_present_ && module_present_());
    u32 links = 0;
    if (cage_ok && (ten_g || one_g)) {
        // Traced for a KR link at 10G with speed code 3: 0x70000000 here, 0xF0000000 with the
        // backplane bit, 0xF8000000 with the serial kind below. A 1G fibre link with code 2 stays
        // at 0x60000000.
        links = 0x40000000u | (ten_g ? speed_10g_ : speed_1g_) << 28;
        if (backplane)
            links |= 0x80000000u;
    }
    if (links && ten_g) {
        // The parallel kind is what remains: mode 0x2000, or a backplane with KX4 and no KR. With
        // both bits set KR decides.
        const bool serial = mode == 0x6000 || (backplane && (autoc & kAutocKr));
        links |= serial ? 0x08000000u : 0x04000000u;
    }
    const u32 pause = links ? partner.pause : 0;
    const u64 generation = generation_;
    if (links && backplane && train_ns_ && clock_) {
        registers_->Poke(kLinks, 0x80000000u);
        clock_->ScheduleAfter(train_ns_, [this, links, generation] { LinkUp(links, generation); });
    } else {
        LinkUp(links, generation);
    }
    // Only the partner's pause bits are replaced; the state bits 19:16 belong to ScheduleSettle
    // and must survive.
    registers_->Poke(kAnlp1, (registers_->Peek(kAnlp1) & ~0xC00u) | pause);
    registers_->Poke(kLinks2, partner.autoneg && links ? 0x40 : 0);
    // The 1G PCS's own autonegotiation completes on a 1G link in mode 0x4000.
    const bool pcs_an = links && mode == 0x4000 && partner.autoneg;
    registers_->Poke(kPcs1gLsts, (registers_->Peek(kPcs1gLsts) & ~0x10000u) | (pcs_an ? 0x10000u : 0));
    // Both pause bits, 0xC00 in the offer, become 0x180 here; without a completed PCS
    // autonegotiation the register reads 0.
    registers_->Poke(kPcs1gAnLp, pcs_an ? (pause & kAnlpSym ? kPcsSym : 0) | (pause & kAnlpAsym ? kPcsAsym : 0) : 0);
}

void DulmeLink::LinkUp(u32 links, u64 generation)
{
    if (generation != generation_)
        return; // a newer autonegotiation runs
    registers_->Poke(kLinks, links);
    // A link that is down has nothing to drop, dropped_ holds the drop to one for each
    // autonegotiation, and without a clock there is no later time to drop at.
    if (!links || !drop_after_ns_ || dropped_ || !clock_)
        return;
    clock_->ScheduleAfter(drop_after_ns_, [this, generation] {
        if (generation != generation_)
            return;
        // The drop: the link goes down and negotiates again, once.
        dropped_ = true;
        registers_->Poke(kLinks, 0);
        // Settle is scheduled directly because ScheduleSettle would clear dropped_, and the link
        // would then drop again after every recovery.
        clock_->ScheduleAfter(autoneg_ns_, [this, generation] {
            if (generation == generation_)
                Settle();
        });
    });
}

} // namespace zkt::sim
