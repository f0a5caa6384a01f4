// LinkStatusOSML: the MAC link register getters, autonegotiation and FEC
// advertisement, link partner abilities, PCS state and the link mode with
// the decoding tables the QLLN variant shares.
#include "link_status_osml.h"

#include <iterator>

#include "adapter.h"
#include "json_writer.h"
#include "mac_link_status.h"
#include "phy.h"
#include "phy_quillon.h"

namespace {

// Reads the port's MAC registers and the PHY's management registers and adds decoded keys to the
// writer that Out finds. The methods that take a register base or a Site hold the decoding, and
// the plain getters call them with base 0 or a default Site. For the link mode, the
// autonegotiation enable bit is read first: if it is set, the resolved technology is decoded,
// otherwise the configured mode selection. The speed code follows the same two paths. A failed
// read mostly ends the getter with its status, and keys added before it stay.
constexpr u32 kMacLinkStatus = 0x1E2420;
constexpr u32 kPcsStatus = 0x8C200;

using NamedBit = LinkStatusOSML::NamedBit;

// Advertisement and link partner technologies, from bit 15 down.
const NamedBit kTechnologies[] = {
    {15, "25GBASE-KRCR"}, {14, "25GBASE-KRCR-S"}, {13, "100GBASE-CR4"}, {12, "100GBASE-KR4"},
    {11, "100GBASE-KP4"}, {10, "100GBASE-CR10"},  {9, "40GBASE-CR4"},   {8, "40GBASE-KR4"},
    {7, "10GBASE-KR"},    {6, "10GBASE-KX4"},     {5, "1000BASE-KX"},
};
const NamedBit kConsortiumAbilities[] = {
    {4, "25G-KR1-CONSORTIUM"}, {5, "25G-CR1-CONSORTIUM"}, {8, "50G-KR2-CONSORTIUM"}, {9, "50G-CR2-CONSORTIUM"}};

// The code is an index into kSpeedField, for example 4 for "25G" and 7 for "100G". SpeedCodeAt
// returns either this code or the raw register field, so the two numberings must stay equal.
struct Resolved {
    unsigned bit;
    const char *mode, *speed;
    u32 code;
};
// The order is a priority, since the first entry whose bit is set wins. Bits 7 and 4 are left out
// because ResolvedFec reads them from the same register value.
const Resolved kResolved[] = {
    {13, "25GBASE-KR-CR", "25G", 4},  {12, "25GBASE-KR-CR-S", "25G", 4}, {11, "100GBASE-CR4", "100G", 7},
    {10, "100GBASE-KR4", "100G", 7},  {9, "100GBASE-KP4", "100G", 7},    {8, "100GBASE-CR10", "100G", 7},
    {6, "40GBASE-CR4", "40G", 5},     {5, "40GBASE-KR4", "40G", 5},      {3, "10GBASE-KR", "10G", 3},
    {2, "10GBASE-KX4", "10G", 3},     {1, "1000BASE-KX", "1G", 0},
};

const char *const kMacSpeeds[] = {"100M", "1G", "10G", "40G", "20G"};
// Eight names for the three-bit field, so DecodeModeSelection needs no range check. Index 6 is the
// reserved one that GetCurrentPhySpeed filters out.
const char *const kSpeedField[] = {"1G", "2.5G", "5G", "10G", "25G", "40G", "RSV", "100G"};
const char *const kFecField[] = {"OFF", "BASE-R", "RS", "NA"};
const char *const k25GModes[] = {"25GBASE-CR", "25GBASE-KR", "25GBASE-CR-CONSORTIUM", "25GBASE-KR-CONSORTIUM"};
const char *const k1GModes[] = {"1000BASE-X", "Invalid", "SGMII-PHY", "SGMII-SYSTEM"};

bool Bit(u32 value, unsigned bit) { return (value >> bit & 1) != 0; }

} // namespace

LinkStatusOSML::LinkStatusOSML(CAdapter *adapter) : LinkStatus(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    for (const char *tag : {"LINK-STATUS", "INTERRUPT-STATUS", "PACKET-STATUS"}) {
        // After the loop tag_ holds the last tag, "PACKET-STATUS", so the order of the list
        // matters.
        tag_ = tag;
        adapter->addJsonObj(new JSONWriter(tag_));
    }
}

JSONWriter *LinkStatusOSML::Out(const char *tag)
{
    // Being static, this one writer is shared by all objects of the class. Callers never get null
    // and must not delete what they get.
    static JSONWriter discard;  // an adapter without the writer loses the keys
    JSONWriter *writer = adapter_->selectJsonObj(std::string(tag));
    if (writer)
        return writer;
    // Cleared at each use, so the dropped keys do not pile up.
    discard.clear();
    return &discard;
}

// The first value is thrown away on purpose: a latching status bit holds a past event until it is
// read, and only the second read shows the present state. A failure of the first read ends the
// call at once.
u32 LinkStatusOSML::ReadLatched(u32 mmd, u32 reg, u16 &value)
{
    if (u32 status = adapter_->ReadPhy(mmd, reg, &value))
        return status;
    return adapter_->ReadPhy(mmd, reg, &value);
}

u32 LinkStatusOSML::ReadMacPort(u32 base, u32 &value) { return adapter_->ReadMac(base + 4 * port_, &value); }

u32 LinkStatusOSML::SelectQuillonPhy()
{
    u32 status = 0;
    // The leading :: calls the free function; without it the name would find this member.
    PhyQuillonDriven *phy = ::SelectQuillonPhy(adapter_, &status);
    // The pointer leads into the PHY object and is valid only as long as that object lives. If no
    // PHY is found, the old pointer stays and the status tells the caller.
    if (phy)
        qxdDev_ = &phy->qxdDev;
    return status;
}

u32 LinkStatusOSML::WriteMacBit(u32 base, unsigned bit, const char *key)
{
    u32 value = 0;
    if (u32 status = ReadMacPort(base, value))
        return status;
    Out()->AddKeyValue(key, Bit(value, bit));
    return 0;
}

u32 LinkStatusOSML::WritePhyBit(u32 mmd, u32 reg, bool latched, unsigned bit, const char *key)
{
    u16 value = 0;
    // With latched set, the register is read twice and the second value is used. Pass it for
    // registers whose bits hold past events, or an old link drop is reported as current.
    if (u32 status = latched ? ReadLatched(mmd, reg, value) : adapter_->ReadPhy(mmd, reg, &value))
        return status;
    Out()->AddKeyValue(key, Bit(value, bit));
    return 0;
}

u32 LinkStatusOSML::GetLinkState()
{
    u32 value = 0;
    // A link that is down starts the FEC totals afresh, while a failed read leaves them alone.
    // WriteMacBit reads the register again, so the reset and the "LINK-UP" key rest on two
    // separate reads.
    if (ReadMacPort(kMacLinkStatus, value) == 0 && !Bit(value, 30))
        fec_ = FecTotals{};
    return WriteMacBit(kMacLinkStatus, 30, "LINK-UP");
}

u32 LinkStatusOSML::GetLocalFault() { return WriteMacBit(kMacLinkStatus, 3, "MAC-LOCAL-FAULT"); }

u32 LinkStatusOSML::GetRemoteFault()
{
    // The MAC side comes first, and its failure skips the PHY side. If only the PHY read fails,
    // "MAC-REMOTE-FAULT" has already been added.
    if (u32 status = WriteMacBit(kMacLinkStatus, 2, "MAC-REMOTE-FAULT"))
        return status;
    return WritePhyBit(7, 0x0001, true, 4, "PHY-REMOTE-FAULT");
}

u32 LinkStatusOSML::GetMacReadyState() { return WriteMacBit(kPcsStatus, 30, "MAC-READY"); }
u32 LinkStatusOSML::GetPcsReadyState() { return WriteMacBit(kPcsStatus, 29, "PCS-READY"); }

u32 LinkStatusOSML::GetMacLinkSpeed()
{
    u32 value = 0;
    if (u32 status = ReadMacPort(kMacLinkStatus, value))
        return status;
    // 0x18000000 shifted right by 27 is 3, "40G". The field can reach 7 but the table ends at 4,
    // hence the check.
    const u32 field = value >> 27 & 7;
    Out()->AddKeyValue("CURRENT-MAC-LINK-SPEED", field < 5 ? kMacSpeeds[field] : "Invalid speed");
    return 0;
}

u32 LinkStatusOSML::WriteANEnable(u32 anBase) { return WritePhyBit(7, anBase, false, 12, "AUTO-NEG-ENABLED"); }

u32 LinkStatusOSML::GetANEnable() { return WriteANEnable(0); }
// The same latched register as "PHY-REMOTE-FAULT", at another bit. The two getters after this one
// read their register only once.
u32 LinkStatusOSML::GetPcsLinkState() { return WritePhyBit(7, 0x0001, true, 2, "PCS-LINK-UP"); }
u32 LinkStatusOSML::GetPCSHighBER() { return WritePhyBit(3, 0xA002, false, 1, "PCS-HIGH-BER"); }
u32 LinkStatusOSML::GetPCSBlockLock() { return WritePhyBit(3, 0xA002, false, 0, "PCS-BLOCK-LOCK"); }

u32 LinkStatusOSML::GetPCSEnabled()
{
    // No register is read: the text is constant, and the caller gets ZEL_NOT_IMPLEMENTED although
    // the key was added.
    Out()->AddKeyValue("PCS-TYPE", "PCS");
    return ZEL_NOT_IMPLEMENTED;
}

u32 LinkStatusOSML::WriteFECRequested(u32 anBase)
{
    u16 value = 0;
    if (u32 status = adapter_->ReadPhy(7, anBase + 0x0012, &value))
        return status;
    Out()->AddKeyValue("10G-BASE-R-FEC-REQUESTED", Bit(value, 15));
    Out()->AddKeyValue("25G-BASE-R-FEC-REQUESTED", Bit(value, 13));
    Out()->AddKeyValue("25G-RS-FEC-REQUESTED", Bit(value, 12));
    // Reuses value, so the three keys of the first register have to be written before this read.
    // They stay if it fails.
    if (u32 status = adapter_->ReadPhy(7, anBase + 0x8015, &value))
        return status;
    Out()->AddKeyValue("25G-CONSORTIUM-RS-FEC-REQUESTED", Bit(value, 10));
    Out()->AddKeyValue("25G-CONSORTIUM-BASE-R-FEC-REQUESTED", Bit(value, 11));
    return 0;
}

// Reads the same two registers as WriteFECRequested but takes the ability bits, which lie next to
// the request bits.
u32 LinkStatusOSML::WriteFECAbility(u32 anBase)
{
    u16 value = 0;
    if (u32 status = adapter_->ReadPhy(7, anBase + 0x0012, &value))
        return status;
    Out()->AddKeyValue("10G-BASE-R-FEC-ABILITY", Bit(value, 14));
    if (u32 status = adapter_->ReadPhy(7, anBase + 0x8015, &value))
        return status;
    Out()->AddKeyValue("25G-CONSORTIUM-RS-FEC-ABILITY", Bit(value, 8));
    Out()->AddKeyValue("25G-CONSORTIUM-BASE-R-FEC-ABILITY", Bit(value, 9));
    return 0;
}

u32 LinkStatusOSML::GetFECRequested() { return WriteFECRequested(0); }
u32 LinkStatusOSML::GetFECAbility() { return WriteFECAbility(0); }

void LinkStatusOSML::AddTechnologies(u16 value, std::vector<std::string> &names)
{
    // Appends in table order, from the highest bit down, and skips bits that have no entry.
    for (const NamedBit &entry : kTechnologies)
        if (Bit(value, entry.bit))
            names.emplace_back(entry.name);
}

u32 LinkStatusOSML::WriteANCapabilities(u32 anBase)
{
    std::vector<std::string> names;
    u16 value = 0;
    if (u32 status = adapter_->ReadPhy(7, anBase + 0x0011, &value))
        return status;
    AddTechnologies(value, names);
    // The key is added only after both reads, so the list is complete or absent. 0x0080 in the
    // first register and 0x0010 in this one give "10GBASE-KR" and "25G-KR1-CONSORTIUM".
    if (u32 status = adapter_->ReadPhy(7, anBase + 0x8014, &value))
        return status;
    for (const NamedBit &entry : kConsortiumAbilities)
        if (Bit(value, entry.bit))
            names.emplace_back(entry.name);
    Out()->AddKeyValue("ADVERTIZED-CAPABILITIES", names);
    return 0;
}

u32 LinkStatusOSML::GetANCapabilities() { return WriteANCapabilities(0); }

// The caller supplies the consortium names with their count, as the array's length is lost in the
// pointer.
u32 LinkStatusOSML::WritePartnerAbilities(u32 anBase, const NamedBit *consortium, size_t count)
{
    u16 value = 0;
    if (u32 status = adapter_->ReadPhy(7, anBase + 0x0013, &value))
        return status;
    Out()->AddKeyValue("LP-REMOTE-FAULT", Bit(value, 13));
    if (u32 status = adapter_->ReadPhy(7, anBase + 0x0014, &value))
        return status;
    std::vector<std::string> names;
    AddTechnologies(value, names);
    // A failed consortium read adds no consortium name; the list stands.
    u16 technologies = 0;
    if (adapter_->ReadPhy(7, anBase + 0x801A, &technologies) == 0)
        for (size_t i = 0; i < count; ++i)
            if (Bit(technologies, consortium[i].bit))
                names.emplace_back(consortium[i].name);
    Out()->AddKeyValue("LP-ADVERTIZED-CAPABILITIES", names);
    value = 0;
    if (u32 status = adapter_->ReadPhy(7, anBase + 0x0015, &value))
        return status;
    Out()->AddKeyValue("LP-REQUESTING-FEC-ENABLE", Bit(value, 15));
    Out()->AddKeyValue("LP-FEC-ABILITY", Bit(value, 14));
    Out()->AddKeyValue("LP-25GBASE-R-FEC-REQUESTED", Bit(value, 13));
    Out()->AddKeyValue("LP-25G-RS-FEC-REQUESTED", Bit(value, 12));
    // Without this, a failed read could leave the bits of the previous register in value, and they
    // would be written as consortium flags. The four keys below are added whether or not the read
    // succeeds, and its status is returned after them.
    value = 0;
    const u32 status = adapter_->ReadPhy(7, anBase + 0x801B, &value);
    Out()->AddKeyValue("LP-25GBASE-BASE-R-CONSORTIUM-FEC-REQUESTED", Bit(value, 11));
    Out()->AddKeyValue("LP-25GBASE-RS-CONSORTIUM-FEC-REQUESTED", Bit(value, 10));
    Out()->AddKeyValue("LP-25GBASE-BASE-R-CONSORTIUM-FEC-ABILITY", Bit(value, 9));
    Out()->AddKeyValue("LP-25GBASE-RS-CONSORTIUM-FEC-ABILITY", Bit(value, 8));
    return status;
}

u32 LinkStatusOSML::GetLinkPartnerAbilities()
{
    static const NamedBit kPartner25G[] = {{5, "25GBASE-CR1-CONSORTIUM"}, {4, "25GBASE-KR1-CONSORTIUM"}};
    return WritePartnerAbilities(0, kPartner25G, std::size(kPartner25G));
}

bool LinkStatusOSML::DecodeResolved(u16 value, std::string &speed, std::string &mode)
{
    // 0x0048 has bits 6 and 3 set and gives "40GBASE-CR4" at "40G", because bit 6 comes earlier in
    // the table. Without a match the two strings are left as they were.
    for (const Resolved &entry : kResolved)
        if (Bit(value, entry.bit)) {
            speed = entry.speed;
            mode = entry.mode;
            return true;
        }
    return false;
}

std::string LinkStatusOSML::ResolvedFec(u16 value)
{
    // Bit 4 is tested first, so "BASE-R" wins if both bits are set.
    return Bit(value, 4) ? "BASE-R" : Bit(value, 7) ? "RS" : "OFF";
}

u32 LinkStatusOSML::ResolvedSpeedCode(u16 value)
{
    for (const Resolved &entry : kResolved)
        if (Bit(value, entry.bit))
            return entry.code;
    // The speed field has three bits, 0 to 7, so 8 can never be a real code and stands for no
    // speed.
    return 8;
}

void LinkStatusOSML::DecodeModeSelection(u16 value, std::string &speed, std::string &mode, std::string &fec)
{
    // 0x0154 as an example: the field is 4, "25G"; sub is 1; bits 7 and 6 give 1, "BASE-R"; and
    // bit 4 is set, so the mode is "25GBASE-KR".
    const unsigned field = value & 7, sub = value >> 8 & 3;
    fec = kFecField[value >> 6 & 3];
    speed = kSpeedField[field];
    // Bit 4 matters only for 10G and 25G, and sub only for 1G and for 25G with bit 4 set. The
    // other speeds keep their name from the table but get the mode "NA".
    if (field == 3)
        mode = Bit(value, 4) ? "10G-KR" : "10G-SFI";
    else if (field == 4)
        mode = Bit(value, 4) ? k25GModes[sub] : "25G-AUI";
    else if (field == 0)
        mode = k1GModes[sub];
    else
        mode = "NA";
}

u32 LinkStatusOSML::LinkModeAt(const Site &site, bool macFallback, std::string &speed, std::string &mode,
                               std::string &fec)
{
    // Results are collected in locals, so a read that fails halfway leaves the caller's strings
    // untouched and adds no key.
    std::string s, m, f;
    u16 control = 0;
    if (u32 status = adapter_->ReadPhy(7, site.anBase, &control))
        return status;
    u16 value = 0;
    // Bit 12 is the one WriteANEnable reports as "AUTO-NEG-ENABLED". It decides which register
    // describes the link.
    if (Bit(control, 12)) {
        if (u32 status = adapter_->ReadPhy(7, site.anBase + 0x0030, &value))
            return status;
        f = ResolvedFec(value);
        if (!DecodeResolved(value, s, m)) {
            s = m = "NA";
            // Nothing resolved: a 25G consortium link of a MAC that is up.
            Phy *first = macFallback ? adapter_->selectPhy(0u) : nullptr;
            // Null if macFallback is false or there is no PHY 0; the speed and mode then stay
            // "NA", while the FEC mode decoded above is kept.
            MacLinkStatus *mac = first ? first->getMacLinkStatusObj() : nullptr;
            if (mac && mac->getMacLinkUpStatus()) {
                u16 consortium = 0;
                if (u32 status = adapter_->ReadPhy(7, site.anBase + 0x8014, &consortium))
                    return status;
                // Bit 4 wins if both are set, and with neither the answer stays "NA". This is the
                // register WriteANCapabilities lists as advertised. The comma joins both
                // assignments into the one statement the if controls.
                if (Bit(consortium, 4))
                    s = "25G", m = "25GBASE-KR1";
                else if (Bit(consortium, 5))
                    s = "25G", m = "25GBASE-CR1";
            }
        }
    } else {
        // Each lane has its own mode selection register, counted up from 0xF000.
        if (u32 status = adapter_->ReadPhy(site.pcs, 0xF000 + site.lane, &value))
            return status;
        DecodeModeSelection(value, s, m, f);
    }
    speed = s, mode = m, fec = f;
    Out()->AddKeyValue("CURRENT-LINK-SPEED", s);
    Out()->AddKeyValue("FEC-MODE", f);
    Out()->AddKeyValue("CURRENT-LINK-MODE", m);
    return 0;
}

u32 LinkStatusOSML::GetLinkMode(std::string &speed, std::string &mode, std::string &fec)
{
    return LinkModeAt(Site{}, true, speed, mode, fec);
}

// Through the virtual table: the QLLN variant's lane and side.
u32 LinkStatusOSML::GetLinkSpeed()
{
    // The strings exist only to satisfy the signature; the result the caller sees is the keys
    // added on the way.
    std::string speed, mode, fec;
    return GetLinkMode(speed, mode, fec);
}

// Takes the same two paths as LinkModeAt but returns a number and adds no key. A failed read gives
// 8, just like a link with nothing resolved, so the caller cannot tell them apart. There is no
// consortium step here.
u32 LinkStatusOSML::SpeedCodeAt(const Site &site)
{
    u16 control = 0, value = 0;
    if (adapter_->ReadPhy(7, site.anBase, &control))
        return 8;
    if (Bit(control, 12))
        return adapter_->ReadPhy(7, site.anBase + 0x0030, &value) ? 8 : ResolvedSpeedCode(value);
    if (adapter_->ReadPhy(site.pcs, 0xF000 + site.lane, &value))
        return 8;
    return value & 7;
}

// The reserved speed field reads as no speed here.
u32 LinkStatusOSML::GetCurrentPhySpeed(u16)
{
    const u32 code = SpeedCodeAt(Site{});
    // Only the mode selection path can produce 6, because no entry of kResolved has that code.
    return code == 6 ? 8 : code;
}

u32 LinkStatusOSML::GetValidLinkModes(std::vector<std::string> &modes)
{
    // A fixed list that depends on no register. It is appended to whatever the caller's vector
    // already holds.
    for (const char *name : {"P100CR-P100CR", "P100KR-P100KR", "P100LN-P100LR", "P100LR-P100LR", "P40KN-P25CN",
                             "P40KN-P25CF", "P40KN-P25CR", "P40KN-P25BN", "P40KN-P25BF", "P40KN-P25BR",
                             "P40KN-P25LR", "P10KN-P10LN", "P1X-P1P"})
        modes.emplace_back(name);
    return 0;
}

u32 LinkStatusOSML::ExecuteANLogger(u16) { return 0; }
