// The link side of a 10-gigabit controller model: AN control 0x42A0 (link
// mode bits 15:13, restart bit 12, KR 0x10000, KX 0x40000000, KX4
// 0x80000000, pause bits 28/29), AN control 2 0x42A8 (10G serial field),
// LINKS 0x42A4 (bit 30 up, bits 29:28 speed 3 10G / 2 1G, on ZV58 2 10G / 0 1G, bit 31 KX/KR
// autonegotiation complete), the AN state and partner register 0x42B0 (state
// bits 19:16, partner pause bits 10/11), link status 2 0x4324 (bit 6: the
// partner negotiates) and the SDP register 0x20 (pin 2 the cage's module
// present on ZV59, pin 1 the shared QSFP bus grant following the pin 0
// request, late or never). A write of AN control settles the link after the
// autonegotiation time against the link partner: the partner's speeds, its
// pause abilities and whether it autonegotiates; a fibre link (1G or 10G
// serial mode) needs a module in the cage, a backplane link the partner's
// KR/KX4 for 10G or KX for 1G; the speed is the best both offer. A copper
// PHY's restart of autonegotiation settles the link the same way. A 1G link
// with autonegotiation (mode 0x4000) completes the 1G PCS's autonegotiation:
// PCS link status 0x420C bit 16 and the partner's pause bits 7/8 in 0x421C.
//
// Ports on one cable are each other's link partner: a port offers the speeds
// its AN control's mode allows (fibre modes only with a module in its cage),
// autonegotiates in the autonegotiating modes and advertises the pause bits
// of its AN control (backplane) or of its 1G PCS advertisement 0x4218
// (fibre). A write of AN control at either end settles both ends after the
// autonegotiation time; the link-partner settings apply while the other end
// is missing.
//
// A backplane link passes through training (LINKS bit 31 alone) for the
// training time before it is up; LINKS bits 27:26 tell the link's kind as
// the SerDes sees it (01 10G parallel, 10 10G serial, 00 1G). A link can be
// made to drop once, a set time after it came up, and negotiate again.
//
// Settings: link-partner none | 10g | 1g | 10g-1g (default none: no link),
// link-partner-pause none | symmetric | asymmetric | both (default both),
// link-partner-autoneg on | off (default on), cable NAME (ports of this
// kind with the same cable name are connected to each other),
// link-autoneg-time, link-train-time and link-drop-after in microseconds
// (defaults 20000, 0 and 0: no training phase, no drop), link-up-delay the
// autonegotiation time in milliseconds instead, link-at-start on | off
// (default off: the link stays down until AN control is first written; on:
// it is up against the partner from the start, as after the power-on
// negotiation).
#ifndef ZKT_SIM_DULME_LINK_H
#define ZKT_SIM_DULME_LINK_H

#include <functional>
#include <string>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class VirtualClock;

class DulmeLink {
public:
    static constexpr const char *kSettings[] = {"link-partner",      "link-partner-pause", "link-partner-autoneg",
                                                "cable",             "link-autoneg-time",  "link-train-time",
                                                "link-drop-after",   "link-up-delay",      "link-at-start"};
    static constexpr u32 kEsdp = 0x20, kPcs1gLsts = 0x420C, kPcs1gAnAdv = 0x4218, kPcs1gAnLp = 0x421C,
                         kAutoc = 0x42A0, kLinks = 0x42A4, kAutoc2 = 0x42A8, kAnlp1 = 0x42B0, kLinks2 = 0x4324;

    DulmeLink() = default;
    ~DulmeLink();
    DulmeLink(const DulmeLink &) = delete;
    DulmeLink &operator=(const DulmeLink &) = delete;

    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    // module_present tells whether the cage holds a module.
    void Install(RegisterFile *registers, VirtualClock *clock, std::function<bool()> module_present);

    // A reset of the MAC: a link that is up from the start negotiates again
    // (down for the autonegotiation time).
    void Reset();
    bool link_at_start() const { return link_at_start_; }
    // The link is a copper PHY's (its restarts settle it, not AN control).
    void SetCopper(bool copper) { copper_ = copper; }
    // Knobs.
    void SetPartnerSpeeds(bool ten_g, bool one_g);
    void SetAutonegTimeNs(u64 nanoseconds) { autoneg_ns_ = nanoseconds; }
    // The LINKS speed field (bits 29:28) for 10G and 1G: 3 and 2, on the
    // ZV58 2 and 0 (bit 29 alone tells 10G).
    void SetSpeedCodes(u32 ten_g, u32 one_g)
    {
        speed_10g_ = ten_g;
        speed_1g_ = one_g;
    }
    // The shared QSFP bus grant: after this time once requested, or never (~0).
    void SetGrantDelayNs(u64 nanoseconds) { grant_ns_ = nanoseconds; }
    u32 settles() const { return settles_; }
    // A copper PHY restarted autonegotiation advertising these speeds: the
    // link settles at the best both sides offer after the autonegotiation time.
    void SettleCopper(bool ten_g, bool one_g);

    // The port at the other end of the cable (null: none, or not there yet).
    DulmeLink *CablePeer();
    // Another device on the SDP pins: told every write of the SDP register,
    // and asked to drive its input pins on every read.
    void SetPinDevice(std::function<void(u32, u32)> written, std::function<u32(u32)> read)
    {
        pins_written_ = std::move(written);
        pins_read_ = std::move(read);
    }
    // Whether the link is up at this end (LINKS bit 30).
    bool up() const;
    // Whether the partner (the cable's other end, or the settings) offers 10G.
    bool PartnerTenG() { return PartnerOffer().ten_g; }

private:
    // What one end offers the other: speeds, autonegotiation and pause bits
    // in the AN state register's form (0x400 symmetric, 0x800 asymmetric).
    struct Offer {
        bool ten_g = false, one_g = false, autoneg = false;
        u32 pause = 0;
    };
    Offer OwnOffer() const;
    Offer PartnerOffer();
    void ScheduleSettle();
    void Settle();

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    std::function<bool()> module_present_;
    bool partner_10g_ = false, partner_1g_ = false;
    u32 partner_pause_ = 0xC00;
    bool partner_autoneg_ = true;
    u64 autoneg_ns_ = 20000000; // 20 ms
    u64 train_ns_ = 0;          // the training phase of a backplane link
    u64 drop_after_ns_ = 0;     // a link that drops once this long after it came up; 0 never
    bool link_at_start_ = false; // the link is up against the partner from the start
    bool copper_ = false;
    u64 generation_ = 0;        // of the autonegotiation now running
    bool dropped_ = false;      // the drop of this autonegotiation happened
    void LinkUp(u32 links, u64 generation);
    u64 grant_ns_ = 0;
    u32 settles_ = 0;
    u32 speed_10g_ = 3, speed_1g_ = 2;
    std::string cable_;
    std::function<void(u32, u32)> pins_written_;
    std::function<u32(u32)> pins_read_;
};

} // namespace zkt::sim

#endif
