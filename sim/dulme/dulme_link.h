// The link side of a 10-gigabit controller model: AN control 0x42A0 (link
// mode bits 15:13, restart bit 12, KR 0x10000, KX 0x40000000, KX4
// 0x80000000, pause bits 28/29), AN control 2 0x42A8 (10G serial field),
// LINKS 0x42A4 (bit 30 up, bits 29:28 speed 3 10G / 2 1G, bit 31 KX/KR
// autonegotiation complete), the AN state and partner register 0x42B0 (state
// bits 19:16, partner pause bits 10/11), link status 2 0x4324 (bit 6: the
// partner negotiates) and the SDP register 0x20 (pin 2 the cage's module
// present on ZV59, pin 1 the shared QSFP bus grant following the pin 0
// request, late or never). A write of AN control settles the link after the
// autonegotiation time against the link partner: the partner's speeds, its
// pause abilities and whether it autonegotiates; a fibre link (1G or 10G
// serial mode) needs a module in the cage, a backplane link the partner's
// KR/KX4 for 10G or KX for 1G; the speed is the best both offer. A copper
// PHY's restart of autonegotiation settles the link the same way.
//
// Settings: link-partner none | 10g | 1g | 10g-1g (default none: no link),
// link-partner-pause none | symmetric | asymmetric | both (default both),
// link-partner-autoneg on | off (default on).
#ifndef ZKT_SIM_DULME_LINK_H
#define ZKT_SIM_DULME_LINK_H

#include <functional>
#include <string>

#include "sim/blocks/register_file.h"

namespace zkt::sim {

class VirtualClock;

class DulmeLink {
public:
    static constexpr const char *kSettings[] = {"link-partner", "link-partner-pause", "link-partner-autoneg"};
    static constexpr u32 kEsdp = 0x20, kAutoc = 0x42A0, kLinks = 0x42A4, kAutoc2 = 0x42A8, kAnlp1 = 0x42B0,
                         kLinks2 = 0x4324;

    bool Configure(const std::string &key, const std::string &value, std::string *error, bool *handled);
    // module_present tells whether the cage holds a module.
    void Install(RegisterFile *registers, VirtualClock *clock, std::function<bool()> module_present);

    // Knobs.
    void SetPartnerSpeeds(bool ten_g, bool one_g);
    void SetAutonegTimeNs(u64 nanoseconds) { autoneg_ns_ = nanoseconds; }
    // The shared QSFP bus grant: after this time once requested, or never (~0).
    void SetGrantDelayNs(u64 nanoseconds) { grant_ns_ = nanoseconds; }
    u32 settles() const { return settles_; }
    // A copper PHY restarted autonegotiation advertising these speeds: the
    // link settles at the best both sides offer after the autonegotiation time.
    void SettleCopper(bool ten_g, bool one_g);

private:
    void Settle();

    RegisterFile *registers_ = nullptr;
    VirtualClock *clock_ = nullptr;
    std::function<bool()> module_present_;
    bool partner_10g_ = false, partner_1g_ = false;
    u32 partner_pause_ = 0xC00;
    bool partner_autoneg_ = true;
    u64 autoneg_ns_ = 20000000; // 20 ms
    u64 grant_ns_ = 0;
    u32 settles_ = 0;
};

} // namespace zkt::sim

#endif
