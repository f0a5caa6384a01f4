// LinkStatusRavesk73 and its variants: fields of the port's TESK registers
// as keys of "LINK-STATUS" and "LANE-STATUS".
#include "link_status_ravesk73.h"

#include <cstdio>

#include "adapter.h"
#include "json_writer.h"
#include "mac_link_status.h"
#include "phy.h"

namespace {

// Reads TESK registers, cuts bit fields out of them and writes each as a flag, a name, a number or
// hex text. Simple getters share Flag, Named and Put, while the state getters of
// LinkStatusRavesk73 go through Record, which keeps a history and writes all of it. Constructors
// must attach the writers and size the histories before a getter runs. RunLineSide drives the link
// getters, first on the current PHY's MAC object and then on its link status, whereas the lane
// sequences call their getters on this object.
constexpr u32 kLink = 0x4200, kMacReady = 0x4204, kControl = 0x420C, kFec = 0x4294, kTraining = 0x4B4C;
constexpr u32 kInitFsm = 0x0508, kErrp = 0x4548, kErrn = 0x454C;

// Shifts first, then masks: low 24 and width 3 turn 0x03000000 into 3. The width must stay below
// 32, or the mask's shift is undefined.
u32 Field(u32 value, unsigned low, unsigned width) { return value >> low & ((1u << width) - 1); }

// Indexed directly by a four-bit field, so all 16 entries must exist; states 11 to 15 give an
// empty text.
const char *const kAnStates[16] = {"CHANGE_SPEED_ENTRY", "CHANGE_SPEED_EXIT", "ABILITY_DETECT_1G",
                                   "ABILITY_DETECT_10G", "ABILITY_DETECT_AN", "ACKNOWLEDGE_DETECT",
                                   "COMPLETE_ACKNOWLEDGE", "LINK_STATUS_CHECK", "AN_GOOD_CHECK", "AN_GOOD",
                                   "NEXT_PAGE_WAIT", "", "", "", "", ""};
const char *const kSpeeds[8] = {"RESERVED", "100M", "1G", "10G", "40G", "Invalid speed", "Invalid speed",
                                "Invalid speed"};
const char *const kModes[4] = {"1G", "10G-P", "10G-S", "AN"};

struct AbilityBit {
    unsigned bit;
    const char *name;
    bool eee;
};
// The bits belong to kControl, and names are listed in this order. The last member marks entries
// that Abilities can leave out.
const AbilityBit kAbilities[] = {{16, "1G-KX", false}, {18, "10G-KR", false}, {24, "1G-KX-EEE", true},
                                 {26, "10G-KR-EEE", true}};

std::string Hex(u32 value)
{
    // The longest result, 0x and eight digits, takes 11 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// The Ravesk mode from m (bits 23..22) and s (bits 26..24).
const char *RaveskMode(u32 m, u32 s)
{
    // This test comes first because m = 3 means AN whatever s holds. Below it, m matters only for
    // s = 2 and s = 3: m = 2 with s = 3 is KR, but m = 0 with s = 3 is Invalid.
    if (m == 3)
        return "AN";
    switch (s) {
    case 0: return "10M";
    case 1: return "100M";
    case 2: return m == 0 ? "KX" : "Invalid";
    case 3: return m == 1 ? "KX4" : m == 2 ? "KR" : "Invalid";
    case 7: return "2.5G";
    default: return "Invalid";
    }
}

} // namespace

// ---- LinkStatusRavesk73 ----

LinkStatusRavesk73::LinkStatusRavesk73(CAdapter *adapter) : LinkStatus(adapter)
{
    Attach(adapter);
    // A constructor runs its own class's version even when a derived class defines another, so a
    // class with more histories has to call its own again.
    initClassMembers();
}

// Every call adds a new pair of writers, and constructors down the hierarchy call it again. tag_
// is left at the last tag, which is why Link and Lane name theirs explicitly.
void LinkStatusRavesk73::Attach(CAdapter *adapter)
{
    adapter_ = adapter;
    port_ = adapter->phyPort;
    for (const char *tag : {"LINK-STATUS", "LANE-STATUS"}) {
        tag_ = tag;
        adapter->addJsonObj(new JSONWriter(tag_));
    }
}

// Assigning new buffers empties the histories as well as setting their capacity. Without a
// capacity a circular buffer drops whatever is pushed into it.
void LinkStatusRavesk73::initClassMembers()
{
    anStates_ = boost::circular_buffer<std::string>(kHistory);
    trnStates_ = boost::circular_buffer<std::string>(kHistory);
}

JSONWriter *LinkStatusRavesk73::Link() { return adapter_->selectJsonObj(std::string("LINK-STATUS")); }
JSONWriter *LinkStatusRavesk73::Lane() { return adapter_->selectJsonObj(std::string("LANE-STATUS")); }

u32 LinkStatusRavesk73::Read(u32 reg, u32 &value, u32 port)
{
    value = 0;
    return adapter_->ReadTeskByPort(port, reg, 31, 0, &value);
}

u32 LinkStatusRavesk73::Flag(u32 reg, unsigned bit, const char *key)
{
    return Put(reg, false, key, [&](u32 value) { return Field(value, bit, 1) != 0; });
}

// The field indexes the table unchecked, so names needs 2 to the power of width entries: eight for
// the speeds, four for the modes.
u32 LinkStatusRavesk73::Named(u32 reg, unsigned low, unsigned width, const char *const *names, const char *key)
{
    return Put(reg, false, key, [&](u32 value) { return names[Field(value, low, width)]; });
}

// With bits 18 and 26 set, true lists 10G-KR and 10G-KR-EEE, false only 10G-KR. With no bit set an
// empty list is still written.
u32 LinkStatusRavesk73::Abilities(bool eee)
{
    u32 value = 0;
    if (u32 status = Read(kControl, value))
        return status;
    std::vector<std::string> names;
    for (const AbilityBit &a : kAbilities) {
        if ((eee || !a.eee) && Field(value, a.bit, 1))
            names.emplace_back(a.name);
    }
    if (JSONWriter *out = Link())
        out->AddKeyValue("CAPABILITIES", names);
    return 0;
}

// The newest entry goes in front, and once the buffer is full the oldest falls off the back. The
// history grows even when there is no lane writer to show it.
void LinkStatusRavesk73::Record(boost::circular_buffer<std::string> &history, const std::string &entry,
                                const char *key)
{
    history.push_front(entry);
    if (JSONWriter *out = Lane())
        out->AddKeyValue(key, history);
}

u32 LinkStatusRavesk73::GetMacReadyState() { return Flag(kMacReady, 0, "MAC-READY"); }
u32 LinkStatusRavesk73::GetPcsLinkState() { return Flag(kLink, 27, "PCS-LINK-UP"); }
u32 LinkStatusRavesk73::GetPcsReadyState() { return Flag(kLink, 29, "PCS-READY"); }
u32 LinkStatusRavesk73::GetForceLinkUp() { return Flag(kControl, 30, "FORCE-LINK-UP"); }
u32 LinkStatusRavesk73::GetFECAbility() { return Flag(kControl, 15, "FEC-CAPABILITY"); }
u32 LinkStatusRavesk73::GetFECRequested() { return Flag(kControl, 14, "FEC-REQUEST"); }
u32 LinkStatusRavesk73::GetANEnable() { return Flag(kControl, 29, "AUTO-NEG-ENABLED"); }
u32 LinkStatusRavesk73::GetLinkSpeed() { return Named(kLink, 24, 3, kSpeeds, "CURRENT-LINK-SPEED"); }
u32 LinkStatusRavesk73::GetLinkMode() { return Named(kLink, 22, 2, kModes, "CURRENT-LINK-MODE"); }
u32 LinkStatusRavesk73::GetANCapabilities() { return Abilities(true); }

u32 LinkStatusRavesk73::GetANStates()
{
    u32 value = 0;
    if (u32 status = Read(kLink, value))
        return status;
    Record(anStates_, kAnStates[Field(value, 0, 4)], "AN-STATE");
    return 0;
}

u32 LinkStatusRavesk73::GetTRNState()
{
    u32 value = 0;
    if (u32 status = Read(kTraining, value))
        return status;
    Record(trnStates_, std::to_string(Field(value, 10, 3)), "TRN-STATE");
    return 0;
}

// Without a current PHY or its MAC object the MAC steps are skipped, while the link steps fall
// back to this object. Results are dropped, so one failing getter does not stop those after it.
// The calls dispatch on the object's real class, which need not be this one.
void LinkStatusRavesk73::RunLineSide(std::initializer_list<u32 (MacLinkStatus::*)()> macSteps,
                                     std::initializer_list<u32 (LinkStatus::*)()> steps)
{
    Phy *current = adapter_->getCurrentPhy();
    if (MacLinkStatus *mac = current ? current->getMacLinkStatusObj() : nullptr) {
        for (auto step : macSteps)
            (mac->*step)();
    }
    LinkStatus *self = current && current->getLinkStatusObj() ? current->getLinkStatusObj() : this;
    for (auto step : steps)
        (self->*step)();
}

u32 LinkStatusRavesk73::LinkGetStatusLineSide()
{
    RunLineSide({&MacLinkStatus::GetRemoteFault, &MacLinkStatus::GetLocalFault, &MacLinkStatus::GetLinkState,
                 &MacLinkStatus::GetMacLinkSpeed},
                {&LinkStatus::GetPcsReadyState, &LinkStatus::GetPcsLinkState, &LinkStatus::GetANCapabilities,
                 &LinkStatus::GetANEnable, &LinkStatus::GetFECRequested, &LinkStatus::GetFECAbility,
                 &LinkStatus::GetForceLinkUp, &LinkStatus::GetLinkSpeed, &LinkStatus::GetLinkMode,
                 &LinkStatus::GetANComplete});
    return 0;
}

// Return values are ignored, so a failed read costs only its own keys and the sequence still
// reports 0.
u32 LinkStatusRavesk73::LaneGetStatusLineSide()
{
    GetANStates();
    GetTRNState();
    GetFlexState();
    GetInitFSMState();
    return 0;
}

// ---- LinkStatusRavesk ----

LinkStatusRavesk::LinkStatusRavesk(CAdapter *adapter) : LinkStatusRavesk73(adapter)
{
    // A second pair of writers; lookups by tag keep finding the first.
    Attach(adapter);
    initClassMembers();
}

// The name depends on two fields of one register value, so a single-field table lookup through
// Named cannot serve here.
u32 LinkStatusRavesk::GetLinkMode()
{
    return Put(kLink, false, "CURRENT-LINK-MODE",
               [](u32 value) { return RaveskMode(Field(value, 22, 2), Field(value, 24, 3)); });
}

u32 LinkStatusRavesk::GetANCapabilities() { return Abilities(false); }

// Writes just the present state, where the base class's getter writes its history.
u32 LinkStatusRavesk::GetANStates()
{
    return Put(kLink, true, "AN-STATE", [](u32 value) { return kAnStates[Field(value, 0, 4)]; });
}

u32 LinkStatusRavesk::GetTRNState()
{
    return Put(kTraining, true, "TRN-STATE", [](u32 value) { return Field(value, 10, 3); });
}

u32 LinkStatusRavesk::GetANComplete() { return Flag(kLink, 28, "AUTO-NEG-COMPLETE"); }
u32 LinkStatusRavesk::GetFECState() { return Flag(kFec, 8, "FEC-ENABLED"); }
u32 LinkStatusRavesk::GetSGMIIAN() { return Flag(kControl, 12, "SGMII-ENABLED"); }
u32 LinkStatusRavesk::GetCL37AN() { return Flag(kControl, 13, "CLAUSE-37-ENABLED"); }

u32 LinkStatusRavesk::LinkGetStatusLineSide()
{
    RunLineSide({&MacLinkStatus::GetLinkState, &MacLinkStatus::GetRemoteFault, &MacLinkStatus::GetLocalFault,
                 &MacLinkStatus::GetMacLinkSpeed},
                {&LinkStatus::GetPcsLinkState, &LinkStatus::GetPcsReadyState, &LinkStatus::GetLinkSpeed,
                 &LinkStatus::GetLinkMode, &LinkStatus::GetANCapabilities, &LinkStatus::GetANEnable,
                 &LinkStatus::GetFECRequested, &LinkStatus::GetFECAbility, &LinkStatus::GetForceLinkUp,
                 &LinkStatus::GetANComplete, &LinkStatus::GetFECState, &LinkStatus::GetCL37AN});
    return 0;
}

u32 LinkStatusRavesk::LaneGetStatusLineSide()
{
    GetANStates();
    GetTRNState();
    GetFlexState();
    GetERRPValue();
    GetERRNValue();
    return 0;
}

// ---- LinkStatusRavesk73MLW ----

LinkStatusRavesk73MLW::LinkStatusRavesk73MLW(CAdapter *adapter) : LinkStatusRavesk73(adapter)
{
    Attach(adapter);
    initClassMembers();
}

// ---- internal variants ----

LinkStatusRavesk73Int::LinkStatusRavesk73Int(CAdapter *adapter)
{
    initTags(adapter, {"LINKSTATUS", "LINKSTATUS-getANCapabilities", "LINKSTATUS-getForcedSpeed"});
    Attach(adapter);
    // The base constructor could not size flexStates_, which did not exist yet, so the full set is
    // initialised here.
    LinkStatusRavesk73Int::initClassMembers();
}

void LinkStatusRavesk73Int::initClassMembers()
{
    LinkStatusRavesk73::initClassMembers();
    flexStates_ = boost::circular_buffer<std::string>(kHistory);
}

// Shares its register with the training state, whose bits 10 to 12 lie just below: 0x2C00 holds
// training state 3 and flex state 1.
u32 LinkStatusRavesk73Int::GetFlexState()
{
    u32 value = 0;
    if (u32 status = Read(kTraining, value))
        return status;
    Record(flexStates_, std::to_string(Field(value, 13, 5)), "FLEX-STATE");
    return 0;
}

u32 LinkStatusRavesk73Int::GetInitFSMState()
{
    u32 value = 0;
    // Reads port 0 explicitly, whichever port this object serves.
    if (u32 status = Read(kInitFsm, value, 0))
        return status;
    JSONWriter *out = Lane();
    if (out)
        out->AddKeyValue("INIT-FSM-STATE", Hex(Field(value, 12, 4)));
    // The register is read afresh, so the status may show a later moment than the state above. If
    // this read fails, the state key has already been written.
    if (u32 status = Read(kInitFsm, value, 0))
        return status;
    if (out)
        out->AddKeyValue("INIT-FSM-STATUS", Hex(value));
    return 0;
}

LinkStatusRavesk73MLWInt::LinkStatusRavesk73MLWInt(CAdapter *adapter) : LinkStatusRavesk73Int(adapter) {}

// Derives from LinkStatusRavesk73Int and not from LinkStatusRavesk, so overrides made in the
// latter do not apply here.
LinkStatusRaveskInt::LinkStatusRaveskInt(CAdapter *adapter) : LinkStatusRavesk73Int(adapter) {}

u32 LinkStatusRaveskInt::GetFlexState()
{
    return Put(kTraining, true, "FLEX-STATE", [](u32 value) { return Field(value, 13, 5); });
}

u32 LinkStatusRaveskInt::GetERRPValue()
{
    // ERRP sits in bits 10 to 18 and ERRN in bits 0 to 8 of its own register, so both run from 0x0
    // to 0x1ff; a raw 0x400 here gives 0x1.
    return Put(kErrp, true, "ERRP", [](u32 value) { return Hex(Field(value, 10, 9)); });
}

u32 LinkStatusRaveskInt::GetERRNValue()
{
    return Put(kErrn, true, "ERRN", [](u32 value) { return Hex(Field(value, 0, 9)); });
}
