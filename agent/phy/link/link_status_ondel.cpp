// The Ondel PHY's link status: register getters, PMD and ability names, the
// lane summary and the admin queue's link status.
#include "link_status_ondel.h"

#include <cstring>
#include <iterator>

#include "adapter.h"
#include "hss_base.h"
#include "json_writer.h"
#include "zel_firmware_calls.h"
#include "zel_status.h"

namespace {

// Decodes the MAC link, PCS and configuration registers of one port into keys of the adapter's
// writers. Read turns a Reg and the port into an address, Flag adds one bit as a key, and the
// other register getters decode wider fields through the tables here. Lane states come from the
// adapter's current HSS object, and the link speed and mode from the adapter itself. AQLinkStatus
// asks the firmware instead and writes several of the same keys, such as "LINK-UP" and
// "CURRENT-LINK-SPEED". The constructor must have registered the writers before a getter runs.
constexpr u32 kMacLinkStatus = 0x1E2420, kPcsStatus = 0x8C200, kLinkConfig = 0x8C260;
constexpr u32 kFirmwareError = 0xC86A0A02;

// Ability bits with their two names, in the "LOCAL-AN-ABILITIES" order;
// the "CAPABILITIES" order by bit below.
struct Ability {
    u32 bit;
    const char *name;
    const char *improved;
};
constexpr Ability kAbilities[] = {
    {16, "1G-KX", "1GBASE-KX"},       {17, "10G-KX4", "10GBASE-KX4"},   {18, "10G-KR", "10GBASE-KR"},
    {19, "40G-KR4", "40GBASE-KR4"},   {20, "40G-CR4", "40GBASE-CR4"},   {21, "20G-KR2", "20GBASE-KR2"},
    {24, "1G-KX-EEE", "1GBASE-KX-EEE"}, {25, "10G-KX4-EEE", "10GBASE-KX4-EEE"}, {26, "10G-KR-EEE", "10GBASE-KR-EEE"},
};
// Each bit here needs an entry in kAbilities, and a new ability belongs in both tables. If it is
// missing here it shows up only under "LOCAL-AN-ABILITIES".
constexpr u32 kCapabilitiesOrder[] = {21, 19, 20, 18, 26, 17, 25, 16, 24};

// Five names for a three-bit field, so the lookup needs its bounds check. The mode tables below
// have four names for two-bit fields and need none.
constexpr const char *kMacSpeeds[] = {"100M", "1G", "10G", "40G", "20G"};
constexpr const char *k10GpModes[] = {"XAUI", "KX4", "CX4", "Reserved"};
constexpr const char *k10GsModes[] = {"KR", "DA", "SFI", "CR1"};
constexpr const char *k40GModes[] = {"XLAUI", "XLPPI", "KR4", "CR4"};

// The position is the error code of the firmware's reply, so entries may only be appended: 3 is
// "BAD-OPCODE", 22 the last name, and 23 reads as "UNKNOWN-ERROR".
constexpr const char *kErrors[] = {
    "NONE", "OPERATION-NOT-PERMITTED", "NO-SUCH-ELEMENT", "BAD-OPCODE", "OPERATION-INTERRUPTED", "I/O-ERROR",
    "NO-SUCH-RESOURCE", "ARG-TOO-LONG", "TRY-AGAIN", "OUT-OF-MEMORY", "PERMISSION-DENIED", "BAD-ADDRESS",
    "DEVICE-OR-RESOURCE-BUSY", "ATTEMPT-TO-CREATE-SOMETHING-THAT-EXISTS", "INVALID-ARGUMENT", "NOT-A-TYPEWRITER",
    "NO-SPACE-LEFT-OR-ALLOCATION-FAILURE", "FUNCTION-NOT-IMPLEMENTED", "PARAMETER-OUT-OF-RANGE",
    "COMMAND-FLUSHED-BECAUSE-A-PREVIOUS-COMMAND-COMPLETED-IN-ERROR",
    "INTERNAL-ERROR-DESCRIPTOR-CONTAINS-A-BAD-POINTER", "OPERATION-NOT-ALLOWED-IN-CURRENT-DEVICE-MODE", "FILE-TOO-BIG",
};
// The position is the type code. "40GBASE-CR4" stands at 10 and 24 and "10GBASE-CR1" at 11 and 23;
// removing a repeat would shift the codes after it.
constexpr const char *kPhyTypes[] = {
    "SGMII", "1GBASE-KX", "10GBASE-KX4", "10GBASE-KR", "40GBASE-KR4", "XAUI", "XFI", "SFI", "XLAUI", "XLPPI",
    "40GBASE-CR4", "10GBASE-CR1", "SFP-OPTICAL", "QSFP-OPTICAL", "UNRECOGNIZED-MODULE",
    "UNSUPPORTED-LINK-FORCED-DOWN", "UNKNOWN", "100BASE-TX", "1GBASE-T", "10GBASE-T", "10GBASE-SR", "10GBASE-LR",
    "10GBASE-SFP", "10GBASE-CR1", "40GBASE-CR4", "40GBASE-SR4", "40GBASE-LR4", "1GBASE-SX", "1GBASE-LX",
    "1GBASE-T-OPTICAL", "20GBASE-KR2", "25GBASE-KR", "25GBASE-CR", "25GBASE-SR", "25GBASE-LR", "SFP28-25G-OPTICAL",
    "SFP-25G-OPTICAL",
};
// Stops the build when a name is lost or added, but cannot notice two names that were swapped.
static_assert(std::size(kPhyTypes) == 37, "PHY types 0 to 36");

const char *PhyTypeName(u8 type)
{
    // The three high codes lie far outside the table and are matched first. Codes 37 to 252 fall
    // to "UNKNOWN", the same text that code 16 has in the table.
    switch (type) {
    case 253: return "UNSUPPORTED-TEMP-REQ";
    case 254: return "EMPTY-CAGE";
    case 255: return "UNIDENTIFIED";
    default: return type < std::size(kPhyTypes) ? kPhyTypes[type] : "UNKNOWN";
    }
}

// The first speed the reply's speed bytes name.
const char *ReplySpeed(u8 speed, u8 extended)
{
    // The order decides when several bits are set: 0x18 has bits 3 and 4 and answers "10G". The
    // extended byte counts only if none of bits 1 to 6 is set.
    static const std::pair<u32, const char *> kBits[] = {{1, "100M"}, {2, "1G"}, {3, "10G"}, {4, "40G"}, {5, "20G"},
                                                         {6, "25G"}};
    for (const auto &[bit, name] : kBits) {
        if (speed >> bit & 1)
            return name;
    }
    if (extended & 1)
        return "2.5G";
    if (extended & 0x80)
        return "5G";
    return "UNIDENTIFIED";
}

} // namespace

LinkStatusOndel::LinkStatusOndel(CAdapter *adapter) : LinkStatus(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    // Link and GetLaneStatus look these writers up by tag, so the spelling must stay the same in
    // both places.
    for (const char *tag : {"PACKET-STATUS", "LANE-STATUS", "INTERRUPT-STATUS", "LINK-STATUS"})
        adapter->addJsonObj(new JSONWriter(tag));
}

JSONWriter &LinkStatusOndel::Link()
{
    // The result is dereferenced without a check, which holds only while the constructor registers
    // this tag and the adapter still has it.
    return *adapter_->selectJsonObj(std::string("LINK-STATUS"));
}

u32 LinkStatusOndel::Read(Reg reg, u32 &value)
{
    // A Reg value added later would fall through to the configuration register unless this chain
    // gets a case for it. The ports' registers are four bytes apart, so port 2 reads its
    // configuration at 0x8C260 + 8 = 0x8C268.
    const u32 base = reg == Reg::MacLink ? kMacLinkStatus : reg == Reg::Pcs ? kPcsStatus : kLinkConfig;
    return adapter_->ReadMac(base + 4 * port_, &value);
}

u32 LinkStatusOndel::Flag(Reg reg, u32 bit, const char *key, bool inverted)
{
    u32 value = 0;
    if (const u32 status = Read(reg, value))
        return status;
    // The comparison with inverted flips the bit when asked: a set bit with inverted true gives
    // true != true, which is false.
    Link().AddKeyValue(key, ((value >> bit & 1) != 0) != inverted);
    return 0;
}

u32 LinkStatusOndel::GetLinkState()
{
    u32 value = 0;
    if (const u32 status = Read(Reg::MacLink, value))
        return status;
    // One read feeds both keys, so they always agree with each other.
    Link().AddKeyValue("LINK-UP", (value >> 30 & 1) != 0);
    Link().AddKeyValue("MAC-LINK-UP", (value >> 30 & 1) != 0);
    return 0;
}

u32 LinkStatusOndel::GetLocalFault() { return Flag(Reg::MacLink, 3, "LOCAL-FAULT"); }
u32 LinkStatusOndel::GetRemoteFault() { return Flag(Reg::MacLink, 2, "REMOTE-FAULT"); }
u32 LinkStatusOndel::GetMacReadyState() { return Flag(Reg::Pcs, 30, "MAC-READY"); }
u32 LinkStatusOndel::GetPcsReadyState() { return Flag(Reg::Pcs, 29, "PCS-READY"); }
u32 LinkStatusOndel::GetPcsLinkState() { return Flag(Reg::Pcs, 27, "PCS-LINK-UP"); }
u32 LinkStatusOndel::GetForceLinkUp() { return Flag(Reg::Config, 30, "FORCE-LINK-UP"); }
u32 LinkStatusOndel::GetANEnable() { return Flag(Reg::Config, 29, "AUTO-NEG-ENABLED"); }
// Bit 23 is set when the PCS is off, hence the inversion: a clear bit reports true.
u32 LinkStatusOndel::GetPCSEnabled() { return Flag(Reg::Config, 23, "PCS-ENABLED", true); }
u32 LinkStatusOndel::GetClause37AN() { return Flag(Reg::Config, 13, "CLAUSE-37-ENABLED"); }
u32 LinkStatusOndel::GetFECRequested() { return Flag(Reg::Config, 14, "FEC-REQUEST"); }
u32 LinkStatusOndel::GetFECAbility() { return Flag(Reg::Config, 15, "FEC-CAPABILITY"); }

u32 LinkStatusOndel::GetMacLinkSpeed()
{
    u32 value = 0;
    if (const u32 status = Read(Reg::MacLink, value))
        return status;
    // 0x10000000 shifted right by 27 is 2, "10G". Fields 5 to 7 have no name and give "Invalid
    // speed".
    const u32 speed = value >> 27 & 7;
    Link().AddKeyValue("CURRENT-MAC-LINK-SPEED", speed < std::size(kMacSpeeds) ? kMacSpeeds[speed] : "Invalid speed");
    return 0;
}

u32 LinkStatusOndel::GetPMDSpeed()
{
    u32 value = 0;
    if (const u32 status = Read(Reg::Config, value))
        return status;
    // Eight slots cover the three-bit field, so no range check is needed. 0x0300 gives 3, "10GP".
    // GetValidLinkModes uses the same field to choose its list.
    static const char *const kSpeeds[8] = {"", "", "1G", "10GP", "10GS", "40GP", "", ""};
    Link().AddKeyValue("PMD-FORCED-LINK-SPEED", kSpeeds[value >> 8 & 7]);
    return 0;
}

u32 LinkStatusOndel::GetPMDMode()
{
    u32 value = 0;
    if (const u32 status = Read(Reg::Config, value))
        return status;
    static const char *const k1G[4] = {"BX", "KX", "SGMII", "Reserved"};  // index: bit 12, bit 6
    // Bit 12 is the high and bit 6 the low half of the index: bit 12 alone gives 2, "SGMII", and
    // bit 6 alone gives 1, "KX". All four groups are written, whichever speed the PMD is set to.
    Link().AddKeyValue("PMA-PMD-1G", k1G[(value >> 12 & 1) << 1 | (value >> 6 & 1)]);
    Link().AddKeyValue("PMA-PMD-10GP", k10GpModes[value >> 4 & 3]);
    Link().AddKeyValue("PMA-PMD-10GS", k10GsModes[value >> 2 & 3]);
    Link().AddKeyValue("PMA-PMD-40GP", k40GModes[value & 3]);
    return 0;
}

// One register read serves two lists that differ in names and order. With bits 16 and 18 set, the
// improved list is "1GBASE-KX", "10GBASE-KR", and the other is "10G-KR", "1G-KX".
u32 LinkStatusOndel::Capabilities(const char *key, bool improved)
{
    u32 value = 0;
    if (const u32 status = Read(Reg::Config, value))
        return status;
    std::vector<std::string> names;
    if (improved) {
        for (const Ability &ability : kAbilities) {
            if (value >> ability.bit & 1)
                names.push_back(ability.improved);
        }
    } else {
        for (u32 bit : kCapabilitiesOrder) {
            // The table is not indexed by bit number, so each bit of the order list is searched
            // for.
            for (const Ability &ability : kAbilities) {
                if (ability.bit == bit && (value >> bit & 1))
                    names.push_back(ability.name);
            }
        }
    }
    Link().AddKeyValue(key, names);
    return 0;
}

u32 LinkStatusOndel::GetANCapabilities() { return Capabilities("CAPABILITIES", false); }
u32 LinkStatusOndel::GetANCapabilitiesImproved() { return Capabilities("LOCAL-AN-ABILITIES", true); }

u32 LinkStatusOndel::GetValidLinkModes(std::vector<std::string> &modes)
{
    u32 value = 0;
    if (Read(Reg::Config, value))
        return 1;
    static const std::vector<std::string> kModes[8] = {
        {}, {}, {"KX", "BX", "SGMII"}, {"CX4", "KX4", "XAUI"}, {"SFI", "KR", "DA", "CR1"}, {"CR4", "KR4", "XLPPI", "XLAUI"},
        {}, {}};
    const std::vector<std::string> &valid = kModes[value >> 8 & 7];
    // A speed field without modes also returns 1, like a failed read. The added "NONE" is what
    // tells the two apart.
    if (valid.empty()) {
        modes.push_back("NONE");
        return 1;
    }
    // Appends, so entries the caller already had in the vector stay in front.
    modes.insert(modes.end(), valid.begin(), valid.end());
    return 0;
}

u32 LinkStatusOndel::LinkSpeedAnswer(u32 status, const std::string &speed, const std::string &mode)
{
    // Any failure becomes 1, whatever the adapter's own status was, and neither key is added.
    if (status)
        return 1;
    Link().AddKeyValue("CURRENT-LINK-SPEED", speed);
    Link().AddKeyValue("CURRENT-LINK-MODE", mode);
    return 0;
}

u32 LinkStatusOndel::GetLinkSpeed()
{
    std::string speed, mode;
    // The argument's type picks the overload: a std::string here, a u16 in GetLinkSpeedImproved.
    // Keep the explicit types, since that is the only difference between the two calls.
    const u32 status = adapter_->GetCurrentLinkMode(std::string("0"), speed, mode);
    return LinkSpeedAnswer(status, speed, mode);
}

u32 LinkStatusOndel::GetLinkSpeedImproved()
{
    std::string speed, mode;
    const u32 status = adapter_->GetCurrentLinkMode(u16{0}, speed, mode);
    return LinkSpeedAnswer(status, speed, mode);
}

u32 LinkStatusOndel::GetLaneStatus()
{
    JSONWriter summary;
    HSS_Base *hss = adapter_->currentHss;
    // Without an HSS object the loop does not run and an empty summary is still written. Both
    // limits are needed because physicalLanes is indexed by i: a laneCount of 4 with two physical
    // lanes gives two entries.
    for (u32 i = 0; hss && i < hss->laneCount && i < hss->physicalLanes.size(); i++) {
        JSONWriter lane;
        lane.AddKeyValue("PHYSICAL-LANE", static_cast<int32_t>(hss->physicalLanes[i]));
        std::string an, tfl;
        // This call takes no lane index, unlike GetTFLState below, so nothing in it tells the
        // lanes apart.
        hss->GetANState(an);
        lane.AddKeyValue("AN-STATE", an);
        hss->GetTFLState(static_cast<u8>(i), tfl);
        lane.AddKeyValue("TFL-STATE", tfl);
        summary.AddKeyValue(std::to_string(i), lane);
    }
    adapter_->selectJsonObj(std::string("LANE-STATUS"))->AddKeyValue("SUMMARY", summary);
    return 0;
}

// Taking the array by reference keeps its length in the type, so sizeof is 32 here and not the
// size of a pointer. The completed descriptor is expected back in the same array.
u32 LinkStatusOndel::SendAdminCommand(u8 (&descriptor)[32])
{
    return ZelSendAdminQCmd(adapter_->adapterNode.AdapterHandle, descriptor, sizeof(descriptor), nullptr, 0, 0);
}

// The keys come only from a descriptor the firmware completed (also with an
// error return value); after a time-out or a failed send the descriptor is
// the untouched command and would read as a healthy "NONE" with the link down.
u32 LinkStatusOndel::AQLinkStatus()
{
    u8 d[32];
    std::memset(d, 0, sizeof(d));
    // These are the only non-zero bytes of the command. They have to be set before sending, as the
    // same bytes are read as the reply afterwards.
    d[2] = 0x07;
    d[3] = 0x06;
    const u32 status = SendAdminCommand(d);
    // The firmware's error value is let through because the descriptor then carries the reason in
    // byte 6.
    if (status != 0 && status != kFirmwareError)
        return status;
    JSONWriter &link = Link();
    link.AddKeyValue("ERROR", d[6] < std::size(kErrors) ? kErrors[d[6]] : "UNKNOWN-ERROR");
    link.AddKeyValue("MAC-LINK-UP", (d[20] & 1) != 0);
    link.AddKeyValue("LINK-UP", (d[20] & 1) != 0);
    // The mask covers two bits, and either one alone, 0x04 or 0x08, reports the fault.
    link.AddKeyValue("LOCAL-FAULT", (d[20] & 0x0C) != 0);
    link.AddKeyValue("REMOTE-FAULT", (d[20] & 0x10) != 0);
    link.AddKeyValue("CURRENT-LINK-SPEED", ReplySpeed(d[19], d[22]));
    link.AddKeyValue("CURRENT-LINK-MODE", PhyTypeName(d[18]));
    // Not a plain 0: after a firmware error the keys are written, and the caller still gets the
    // error value.
    return status;
}
