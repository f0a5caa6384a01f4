// LinkStatusRavesk73 and its variants: the link status of the Ravesk SerDes
// PHYs from the port's TESK registers (link block 0x4200, MAC ready 0x4204,
// autonegotiation control 0x420C, FEC 0x4294, training 0x4B4C) into
// "LINK-STATUS" and "LANE-STATUS": single getters, the line-side link and
// lane aggregates, and the autonegotiation and training histories (25
// entries, newest first). LinkStatusRavesk (over a virtual base) reports the
// current states without history and its own mode table; the internal
// variants add flex, init-FSM and ERRP/ERRN read-outs.
#ifndef AGENT_PHY_LINK_STATUS_RAVESK73_H
#define AGENT_PHY_LINK_STATUS_RAVESK73_H

#include <boost/circular_buffer.hpp>
#include <initializer_list>
#include <string>

#include "json_writer.h"
#include "link_status.h"
#include "mac_link_status.h"

class LinkStatusRavesk73 : public LinkStatus {
public:
    // The LinkStatus tags, then "LINK-STATUS" and "LANE-STATUS"; empty histories.
    explicit LinkStatusRavesk73(CAdapter *adapter);
    virtual ~LinkStatusRavesk73() = default;

    void initClassMembers() override;
    u32 GetANCapabilities() override;
    u32 GetANEnable() override;
    u32 GetFECRequested() override;
    u32 GetFECAbility() override;
    u32 GetANStates() override;
    u32 GetTRNState() override;
    u32 GetFlexState() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetERRPValue() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetERRNValue() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetPcsLinkState() override;
    u32 GetPcsReadyState() override;
    u32 GetMacReadyState() override;
    u32 GetForceLinkUp() override;
    u32 GetLinkSpeed() override;
    u32 GetLinkMode() override;
    u32 LinkGetStatusLineSide() override;
    u32 LinkGetStatusHostSide() override { return ZEL_NOT_IMPLEMENTED; }
    u32 LaneGetStatusLineSide() override;
    u32 LaneGetStatusHostSide() override { return ZEL_NOT_IMPLEMENTED; }

    static constexpr size_t kHistory = 25;

protected:
    // No adapter, port 0, no writers, no histories: the step of the
    // internal variants, which attach themselves.
    LinkStatusRavesk73() = default;
    // Stores the adapter and port, registers "LINK-STATUS" and "LANE-STATUS".
    void Attach(CAdapter *adapter);
    // The whole register from an image of 0; 0 or the read's status.
    u32 Read(u32 reg, u32 &value, u32 port);
    u32 Read(u32 reg, u32 &value) { return Read(reg, value, port_); }
    // Reads the register and adds key = make(value) to "LANE-STATUS" (lane)
    // or "LINK-STATUS"; 0 or the read's status (nothing added).
    template <typename Make>
    u32 Put(u32 reg, bool lane, const char *key, Make make)
    {
        u32 value = 0;
        if (u32 status = Read(reg, value))
            return status;
        if (JSONWriter *out = lane ? Lane() : Link())
            out->AddKeyValue(key, make(value));
        return 0;
    }
    // One bit of a register as a bool key of "LINK-STATUS".
    u32 Flag(u32 reg, unsigned bit, const char *key);
    // A field as a text of a table; "LINK-STATUS".
    u32 Named(u32 reg, unsigned low, unsigned width, const char *const *names, const char *key);
    u32 Abilities(bool eee);
    // Puts an entry in front of a history and writes it under key of "LANE-STATUS".
    void Record(boost::circular_buffer<std::string> &history, const std::string &entry, const char *key);
    JSONWriter *Link();
    JSONWriter *Lane();
    // The MAC component's steps of the current PHY, then the link-status
    // steps on the current PHY's link status (this one when it has none).
    void RunLineSide(std::initializer_list<u32 (MacLinkStatus::*)()> macSteps,
                     std::initializer_list<u32 (LinkStatus::*)()> steps);

    CAdapter *adapter_ = nullptr;
    u32 port_ = 0;
    std::string tag_;
    boost::circular_buffer<std::string> anStates_, trnStates_;
};

class LinkStatusRavesk : public virtual LinkStatusRavesk73 {
public:
    explicit LinkStatusRavesk(CAdapter *adapter);

    u32 LinkGetStatusLineSide() override;
    u32 LinkGetStatusHostSide() override { return ZEL_NOT_IMPLEMENTED; }
    u32 LaneGetStatusLineSide() override;
    u32 LaneGetStatusHostSide() override { return ZEL_NOT_IMPLEMENTED; }
    u32 GetLinkMode() override;
    u32 GetANCapabilities() override;
    // The current state only, without history.
    u32 GetANStates() override;
    u32 GetTRNState() override;
    u32 GetANComplete() override;
    u32 GetFECState() override;
    u32 GetSGMIIAN() override;
    u32 GetCL37AN() override;

protected:
    LinkStatusRavesk() = default;
};

class LinkStatusRavesk73MLW : public virtual LinkStatusRavesk73 {
public:
    explicit LinkStatusRavesk73MLW(CAdapter *adapter);

protected:
    LinkStatusRavesk73MLW() = default;
};

// Internal variants; no PHY creates them.
class LinkStatusRavesk73Int : public virtual LinkStatusRavesk73 {
public:
    explicit LinkStatusRavesk73Int(CAdapter *adapter);
    // The two histories and a flex-state history.
    void initClassMembers() override;
    // Bits 17..13 of 0x4B4C into the flex history, "FLEX-STATE".
    u32 GetFlexState() override;
    // "INIT-FSM-STATE" (0x0508 bits 15..12) and "INIT-FSM-STATUS" (all of
    // 0x0508), both of port 0, as "0x" hexadecimal texts.
    u32 GetInitFSMState() override;

protected:
    LinkStatusRavesk73Int() = default;
    boost::circular_buffer<std::string> flexStates_;
};

class LinkStatusRavesk73MLWInt : public LinkStatusRavesk73Int, public LinkStatusRavesk73MLW {
public:
    explicit LinkStatusRavesk73MLWInt(CAdapter *adapter);
};

class LinkStatusRaveskInt : public LinkStatusRavesk73Int, public LinkStatusRavesk {
public:
    explicit LinkStatusRaveskInt(CAdapter *adapter);
    // Bits 17..13 of 0x4B4C as a number, no history.
    u32 GetFlexState() override;
    u32 GetInitFSMState() override { return ZEL_NOT_IMPLEMENTED; }
    // 0x4548 bits 18..10 and 0x454C bits 8..0 as "0x" texts.
    u32 GetERRPValue() override;
    u32 GetERRNValue() override;
};

#endif
