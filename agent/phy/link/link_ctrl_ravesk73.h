// LinkCtrlRavesk73 and its variants: the link control of the Ravesk SerDes
// PHYs, single bits of the port's autonegotiation control register (TESK
// 0x420C) by read-modify-write: restart, forced link, FEC request and
// ability, the advertised abilities by name; the forced-link image with
// the follow-up bit 22 of 0x4224. LinkCtrlRavesk knows no EEE abilities
// and adds SGMII and clause-37 autonegotiation.
#ifndef AGENT_PHY_LINK_CTRL_RAVESK73_H
#define AGENT_PHY_LINK_CTRL_RAVESK73_H

#include <string>

#include "link_ctrl.h"

class LinkCtrlRavesk73 : public LinkCtrl {
public:
    explicit LinkCtrlRavesk73(CAdapter *adapter);

    // Sets bit 31; a failed read writes nothing and answers its status.
    u32 restartAn() override;
    // 0x40048400 into 0x420C, then bit 22 of 0x4224; the second write's status.
    u32 forceLinkUp() override;
    u32 SetANCapabilities(std::string name) override;
    u32 ResetANCapabilities(std::string name) override;
    // Bit 31 whatever the flag.
    u32 SetANRestart(bool) override;
    u32 SetFECRequested(bool on) override;
    u32 SetFECAbility(bool on) override;
    u32 SetForceLinkUp(bool on) override;
    using LinkCtrl::SetFECRequested;

    // One ability name and its bit of 0x420C.
    struct Ability {
        const char *name;
        u32 bit;
    };

protected:
    // No adapter, port 0: the internal variant's empty form.
    LinkCtrlRavesk73() = default;
    // Reads 0x420C, sets or clears bits, writes it back.
    u32 Change(u32 bits, bool set);
    // The ability's bit set or cleared; 1 (after the read) for a name
    // outside the table.
    u32 ChangeAbility(const Ability *table, size_t count, const std::string &name, bool set);

    CAdapter *adapter_ = nullptr;
    u32 port_ = 0;
};

class LinkCtrlRavesk : public LinkCtrlRavesk73 {
public:
    explicit LinkCtrlRavesk(CAdapter *adapter);
    // "1G-KX" and "10G-KR" only.
    u32 SetANCapabilities(std::string name) override;
    u32 ResetANCapabilities(std::string name) override;
    u32 SetSGMIIAN(bool on) override;
    u32 SetCL37AN(bool on) override;
};

class LinkCtrlRavesk73MLW : public LinkCtrlRavesk73 {
public:
    explicit LinkCtrlRavesk73MLW(CAdapter *adapter);
};

// No PHY creates it.
class LinkCtrlRavesk73Int : public LinkCtrlRavesk73 {
public:
    LinkCtrlRavesk73Int() = default;
    explicit LinkCtrlRavesk73Int(CAdapter *adapter) : LinkCtrlRavesk73(adapter) {}
};

#endif
