// HSS_Brenmoor: construction and the lane table, the link-mode read-back
// and forcing, CAP, the SetHSS report and dispatch, the IEEE pattern, and
// I2C devices on the bus lines of MAC register 0x881B8.
#include "hss_brenmoor.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "adapter.h"
#include "i2c_bitbang.h"
#include "io_controller.h"
#include "sim/brenmoor/brenmoor_serdes_config.h"
#include "traffic_library.h"
#include "zel_link_calls.h"
#include "zel_link_mode.h"
#include "zel_os.h"

namespace bs = brenmoor_serdes;

namespace {

void Send(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Send(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    vexasend(text, PRI_SILENT);
}

// The link-mode read-back of each admin-queue PHY type: HSS mode and name.
struct PhyTypeRow {
    u8 phyType;
    _tdHSSMode mode;
    const char *name;
};
constexpr PhyTypeRow kPhyTypes[] = {
    {0, HSS_MODE_SGMII, "SGMII"},  {1, HSS_MODE_KX, "KX"},         {2, HSS_MODE_KX4, "KX4"},
    {3, HSS_MODE_KR, "KR"},        {4, HSS_MODE_KR4, "KR4"},       {5, HSS_MODE_XAUI, "XAUI"},
    {6, HSS_MODE_XFI, "XFI"},      {8, HSS_MODE_XLAUI, "XLAUI"},   {9, HSS_MODE_XLPPI, "XLPPI"},
    {10, HSS_MODE_CR4CU, "CR4CU"}, {11, HSS_MODE_CR1CU, "CR1CU"},  {17, HSS_MODE_HUNDRED, "HUNDRED"},
    {18, HSS_MODE_GIG, "GIG"},     {19, HSS_MODE_TENGB, "TENGB"},  {20, HSS_MODE_SR, "SR"},
    {21, HSS_MODE_LR, "LR"},       {22, HSS_MODE_SFPCU, "SFPCU"},  {23, HSS_MODE_CR1, "CR1"},
    {24, HSS_MODE_CR4, "CR4"},     {25, HSS_MODE_SR4, "SR4"},      {26, HSS_MODE_LR4, "LR4"},
    {27, HSS_MODE_SFI1G, "SFI1G"}, {30, HSS_MODE_KR2, "KR2"},
};
// The admin queue's speed code and the cache's speed code.
constexpr std::pair<u8, u32> kSpeeds[] = {{2, 1}, {4, 2}, {8, 3}, {0x20, 9}, {0x10, 6}};

// A registered link mode: value and name.
struct LinkModeName {
    u32 value;
    const char *name;
};
constexpr LinkModeName kNoLinkMode = {0, nullptr};

// How a lane's mode register decodes: group (bits 11:9), the sub-field and
// per sub-field value the mode and the link mode it registers.
struct SubMode {
    _tdHSSMode mode;
    LinkModeName link;
};
struct GroupRow {
    int hi, lo;          // sub-field; hi < 0: none (sub[0] holds the mode)
    SubMode sub[4];
};
constexpr GroupRow kGroups[8] = {
    {18, 18, {{HSS_MODE_SFI1G, kNoLinkMode}, {HSS_MODE_KX, kNoLinkMode}}},
    {15, 14,
     {{HSS_MODE_XAUI, {6, "XAUI 10gb No AN"}},
      {HSS_MODE_KX4, {12, "KX4 10gb No AN"}},
      {HSS_MODE_CX4, {7, "CX4 10gb No AN"}},
      {HSS_MODE_UNDEFINED, kNoLinkMode}}},
    {13, 12,
     {{HSS_MODE_KR, {17, "KR 10gb Serial No Backplane AN"}},
      {HSS_MODE_XFI, {18, "XFI 10gb Serial No Backplane AN"}},
      {HSS_MODE_SFI10G, {16, "SFI 10gb Serial No Backplane AN"}},
      {HSS_MODE_UNDEFINED, kNoLinkMode}}},
    {-1, -1, {{HSS_MODE_UNDEFINED, kNoLinkMode}}},
    {-1, -1, {{HSS_MODE_KR4, kNoLinkMode}}},
    {-1, -1, {{HSS_MODE_CR4, kNoLinkMode}}},
    {17, 16,
     {{HSS_MODE_XLAUI, kNoLinkMode},
      {HSS_MODE_XLPPI, kNoLinkMode},
      {HSS_MODE_KR4, kNoLinkMode},
      {HSS_MODE_CR4, kNoLinkMode}}},
    {-1, -1, {{HSS_MODE_UNDEFINED, kNoLinkMode}}},
};

// The port configuration register's fields per forced mode: bits 10:8, the
// mode field and what else is set.
struct PortModeRow {
    _tdHSSMode mode;
    u32 group;       // bits 10:8
    u32 fieldMask;   // the mode field's bits
    u32 fieldValue;  // its value, in place
    u32 also;        // further bits set
};
constexpr PortModeRow kPortModes[] = {
    {HSS_MODE_XAUI, 3, 0x30, 0x00, 0},
    {HSS_MODE_CX4, 3, 0x30, 0x20, 0},
    {HSS_MODE_KX4, 3, 0x30, 0x10, 1u << 17 | 1u << 25},
    {HSS_MODE_KX, 2, 1u << 6 | 1u << 12, 1u << 6, 1u << 16 | 1u << 24},
    {HSS_MODE_BX, 2, 1u << 6 | 1u << 12, 0, 0},
    {HSS_MODE_SGMII, 2, 1u << 6 | 1u << 12, 1u << 12, 0},
    {HSS_MODE_SFI10G, 4, 0x0C, 0x08, 0},
    {HSS_MODE_XFI, 4, 0x0C, 0x04, 0},
    {HSS_MODE_KR, 4, 0x0C, 0x00, 1u << 18 | 1u << 26},
    {HSS_MODE_SFPCU, 4, 0x0C, 0x08, 0},
    {HSS_MODE_CR4, 5, 0x03, 0x03, 1u << 20},
    {HSS_MODE_KR4, 5, 0x03, 0x02, 1u << 19},
    {HSS_MODE_XLPPI, 5, 0x03, 0x01, 0},
    {HSS_MODE_XLAUI, 5, 0x03, 0x00, 0},
};

// Forcing a mode: the link mode it registers, whether it can be forced,
// the lane mode register's value and whether its lanes are enabled.
struct ForceRow {
    LinkModeName link;
    bool forced;
    u32 laneMode;
    bool enableLanes;
};
constexpr ForceRow kForce[HSS_MODE_SKIP + 1] = {
    /* 0 */ {kNoLinkMode, false, 0, false},
    /* 1 XAUI */ {{6, "XAUI 10gb No AN"}, true, 0x248, false},
    /* 2 CX4 */ {{7, "CX4 10gb No AN"}, true, 0x8248, false},
    /* 3 KX */ {{13, "KX 1gb"}, true, 0x40020, false},
    /* 4 KX4 */ {{12, "KX4 10gb No AN"}, true, 0x4248, false},
    /* 5 KR4AN */ {{28, "KR4 40gb Serial No Backplane AN"}, false, 0, false},
    /* 6 BX */ {{10, "BX 1gb"}, false, 0, false},
    /* 7 BXAN */ {{11, "BX 1gb with Clause 37 AN"}, false, 0, false},
    /* 8 SFI1G */ {{14, "SFI 1gb"}, true, 0x20, false},
    /* 9 SFI1GAN */ {{15, "SFI 1gb with Clause 37 AN"}, false, 0, false},
    /* 10 SFI10G */ {{16, "SFI 10gb Serial No Backplane AN"}, true, 0x2484, true},
    /* 11 KR */ {{17, "KR 10gb Serial No Backplane AN"}, true, 0x484, true},
    /* 12 XFI */ {{18, "XFI 10gb Serial No Backplane AN"}, true, 0x1484, false},
    /* 13 KX4BP */ {{12, "KX4 10gb No AN"}, false, 0, false},
    /* 14 KX4BPAN */ {{9, "KX/KX4 1g/10g with Clause 37 1gb AN "}, false, 0, false},
    /* 15 KX4BPSGMII */ {{21, "KR/KX4/KX/SGMII 100mb/1gb/10gb"}, false, 0, false},
    /* 16 SGMIIKXBX */ {{22, "SGMII KX 100mb/1gb"}, false, 0, false},
    /* 17 SGMIISFI */ {{23, "SGMII SFI 100mb/1gb"}, false, 0, false},
    /* 18 KXBX */ {{24, "KX/BX 1gb"}, false, 0, false},
    /* 19 KXBXAN */ {{25, "KX/BX 1gb with Clause 37 AN"}, false, 0, false},
    /* 20 SERDES */ {{4, "SerDes"}, false, 0, false},
    /* 21 CR4 */ {{32, "CR4 40gb"}, true, 0x20B50, false},
    /* 22 KR4 */ {{28, "KR4 40gb Serial No Backplane AN"}, true, 0x20910, false},
    /* 23 XLAUI */ {{29, "XLAUI"}, true, 0xD90, true},
    /* 24 XLPPI */ {{30, "XLPPI"}, true, 0x10D90, true},
    /* 25 XGMIISFI */ {{16, "SFI 10gb Serial No Backplane AN"}, false, 0, false},
};
constexpr LinkModeName kDefaultForcedLink = {16, "SFI 10gb Serial No Backplane AN"};

// The name a forced mode is reported under: its own up to 25 and 39, else "NONE".
const char *ForceName(u32 mode)
{
    return mode <= HSS_MODE_XGMIISFI || mode == HSS_MODE_SKIP ? HssModeName(mode) : "NONE";
}

// CAP bit of lane register 0x878 by mode; -1 without one.
int CapBit(u32 mode)
{
    switch (mode) {
    case HSS_MODE_KR: return 0;
    case HSS_MODE_SFI10G: return 1;
    case HSS_MODE_XAUI: return 2;
    case HSS_MODE_KR4: return 5;
    case HSS_MODE_CR4: return 6;
    case HSS_MODE_XLAUI: return 7;
    case HSS_MODE_XLPPI: return 8;
    default: return -1;
    }
}

// The name of a mode in the CAP messages.
const char *CapModeName(u32 mode)
{
    static const _tdHSSMode kNamed[] = {HSS_MODE_XAUI, HSS_MODE_CX4, HSS_MODE_KX,  HSS_MODE_KX4,
                                        HSS_MODE_SFI1G, HSS_MODE_SFI10G, HSS_MODE_KR, HSS_MODE_XFI,
                                        HSS_MODE_CR4, HSS_MODE_KR4, HSS_MODE_XLAUI, HSS_MODE_XLPPI};
    for (_tdHSSMode named : kNamed) {
        if (named == mode)
            return HssModeName(mode);
    }
    return "NONE";
}

u32 Register(const LinkModeName &link)
{
    return link.name ? _ZelMakeLinkMode(link.value, link.name) : 0;
}

} // namespace

HSS_Brenmoor::HSS_Brenmoor(CAdapter *owner) : adapter(owner)
{
    port = adapter->phyPort;
    const PortLaneMap map = GetPortMap();
    const PortLanes &entry = map.ports[port < 4 ? port : 0];
    laneCount = port < 4 ? static_cast<u8>(entry.count) : 0;
    for (u32 j = 0; j < laneCount && j < 4; j++)
        physicalLanes.push_back(static_cast<u8>(entry.lanes[j]));
}

BrenmoorFamilyAccess *HSS_Brenmoor::Family() const
{
    return dynamic_cast<BrenmoorFamilyAccess *>(adapter);
}

u32 HSS_Brenmoor::ReadLane(u32 lane, u32 offset, u32 msb, u32 lsb)
{
    u32 value = 0;
    adapter->ReadTesk(0, lane * bs::kLaneSpan + offset, msb, lsb, &value);
    return value;
}

void HSS_Brenmoor::WriteLane(u32 lane, u32 offset, u32 msb, u32 lsb, u32 value)
{
    adapter->WriteTesk(0, lane * bs::kLaneSpan + offset, msb, lsb, value);
}

PortLaneMap HSS_Brenmoor::GetPortMap()
{
    bool kr2 = false;
    for (u32 id : bs::kKr2DeviceIds)
        kr2 = kr2 || adapter->deviceId == id;
    const u32 own = getPCSAddr(static_cast<int>(port), bs::kLinkConfig);
    // The own port counts as active while the registers are read; a PCS
    // register that could not be read is neither changed nor restored, as
    // either write would put a word never read into it.
    u32 saved = 0;
    const bool ownRead = adapter->ReadTesk(0, own, 31, 0, &saved) == 0;
    if (ownRead)
        adapter->WriteTesk(0, own, 31, 0, saved & ~0x00800000u);
    auto read = [&](u32 address) {
        u32 value = 0;
        adapter->ReadTesk(0, address, 31, 0, &value);
        return value;
    };
    u32 pcs[4];
    for (int p = 0; p < 4; p++)
        pcs[p] = read(getPCSAddr(p, bs::kLinkConfig));
    const u32 mux0 = read(getAddr(0x8C000)), mux1 = read(getAddr(0x8C004));
    const u32 reg2 = read(getAddr(0x8C008)), reg3 = read(getAddr(0x8C00C));
    const u32 ext0 = read(getPCSAddr(0, 0x8C480)), ext1 = read(getPCSAddr(1, 0x8C480));
    const PortLaneMap map = getPortMapping(mux0, mux1, reg2, reg3, pcs[0], pcs[1], pcs[2], pcs[3], ext0, ext1, kr2);
    if (ownRead)
        adapter->WriteTesk(0, own, 31, 0, saved);
    return map;
}

u32 HSS_Brenmoor::GetLinkMode()
{
    BrenmoorLinkStatus reply;
    if (BrenmoorFamilyAccess *family = Family())
        family->GetLinkStatus(reply);
    hssMode = HSS_MODE_SFI10G;
    for (const PhyTypeRow &row : kPhyTypes) {
        if (row.phyType == reply.phyType) {
            hssMode = row.mode;
            linkModeName = row.name;
        }
    }
    if (reply.phyType == 7) {
        hssMode = reply.speed == 4 ? HSS_MODE_SFI1G : HSS_MODE_SFI10G;
        if (reply.speed == 4)
            linkModeName = "SFI1G";
        else if (reply.speed == 8)
            linkModeName = "SFI10G";
    }
    for (const auto &[code, speed] : kSpeeds) {
        if (code == reply.speed)
            speedCode = speed;
    }
    adapter->linkUp = (reply.linkInfo & 1) != 0;
    return 0;
}

HssLaneMode HSS_Brenmoor::GetLinkMode(_tdwLanes lanes)
{
    HssLaneMode result{HSS_MODE_UNDEFINED, "None"};
    linkMode = _ZelMakeLinkMode(0, "Unknown");
    u32 lane = physicalLanes.empty() ? 0 : physicalLanes[0];
    for (u32 j = 0; j < laneCount && j < physicalLanes.size() && j < 32; j++) {
        if (lanes & (1u << j)) {
            lane = physicalLanes[j];
            break;
        }
    }
    const u32 config = ReadLane(lane, bs::kLaneMode, 18, 0);
    if (config == 0) {
        GetLinkMode();
        return {hssMode, linkModeName};
    }
    hssMode = HSS_MODE_UNDEFINED;
    const GroupRow &group = kGroups[(config >> 9) & 7];
    const SubMode &sub = group.hi < 0 ? group.sub[0] : group.sub[getFieldValue(0, group.hi, group.lo, config)];
    hssMode = sub.mode;
    if (sub.link.name)
        linkMode = Register(sub.link);
    result.mode = sub.mode;
    if (sub.mode != HSS_MODE_UNDEFINED)
        result.name = HssModeName(sub.mode);
    return result;
}

u32 HSS_Brenmoor::SetLinkMode(HSS_SETTING setting)
{
    const u32 address = bs::kLinkConfig + 4 * port;
    // A word that could not be read is not rebuilt: the read's status, and
    // the port's configuration as it is.
    u32 value = 0;
    if (const u32 status = adapter->ReadMac(address, &value))
        return status;
    value |= 1u << 31 | 1u << 30;
    value &= ~(1u << 29 | 7u << 24 | 1u << 23 | 0x3Fu << 16 | 1u << 13);
    for (const PortModeRow &row : kPortModes) {
        if (row.mode != setting.hssMode)
            continue;
        value = (value & ~(7u << 8)) | row.group << 8;
        value = (value & ~row.fieldMask) | row.fieldValue | row.also;
    }
    adapter->WriteMac(address, value);
    return 0;
}

u32 HSS_Brenmoor::ForceLinkMode(HSS_SETTING setting)
{
    adapter->AQPhyLinkManage(false);
    SetLinkMode(setting);
    const u32 mode = setting.hssMode;
    const ForceRow row = mode <= HSS_MODE_SKIP ? kForce[mode] : kForce[0];
    const u32 link = Register(row.link.name ? row.link : kDefaultForcedLink);
    ZelSetLinkMode(adapter->adapterNode.AdapterHandle, link);
    if (!row.forced) {
        Send("Warning!!! Link Mode %s is not currently supported!\r\n", ForceName(mode));
    } else {
        for (u32 j = 0; j < laneCount && j < physicalLanes.size(); j++) {
            const u32 lane = physicalLanes[j];
            WriteLane(lane, bs::kLaneOverride, 0, 0, 1);
            if (row.enableLanes) {
                const u32 bit = lane <= 3 ? lane : lane - 4;
                adapter->WriteTesk(0, lane <= 3 ? bs::kMux1 : bs::kLaneReg3, bit, bit, 0);
            }
            WriteLane(lane, bs::kLaneMode, 31, 0, row.laneMode);
        }
    }
    adapter->ieeeSettings.LinkMode = link;
    return 0;
}

u32 HSS_Brenmoor::ClearTestSettings(HSS_SETTING setting)
{
    ForLanes(setting.laneMask, [&](u32, u32 lane) {
        WriteLane(lane, bs::kLaneOverride, 0, 0, 0);
        WriteLane(lane, bs::kLaneMode, 18, 0, 0);
    });
    return 0;
}

u32 HSS_Brenmoor::SetCAP(HSS_SETTING setting)
{
    const HssLaneMode mode = GetLinkMode(setting.laneMask);
    const int bit = CapBit(mode.mode);
    if (bit < 0) {
        Send("Set CAP not available for %s \r\n", CapModeName(mode.mode));
        return 0;
    }
    ForLanes(setting.laneMask, [&](u32, u32 lane) {
        if (setting.cap == 0xFF) {
            WriteLane(lane, bs::kCapOff, bit, bit, 1);
            return;
        }
        WriteLane(lane, bs::kCapOff, bit, bit, 0);
        ZelDelayMilliseconds(100);
        WriteLane(lane, bs::kCapControl, 18, 18, 1);
        ZelDelayMilliseconds(100);
        // The value goes into its 5-bit field only, never into the bits above.
        WriteLane(lane, bs::kCapControl, 23, 19, setting.cap & 0x1F);
    });
    return 0;
}

u32 HSS_Brenmoor::GetCAP(_tdwLanes lanes, u8 *values)
{
    std::memset(values, 255, 8);
    const HssLaneMode mode = GetLinkMode(lanes);
    const int bit = CapBit(mode.mode);
    if (bit < 0) {
        Send("Could not get CAP values for mode %s\r\n", CapModeName(mode.mode));
        return 0;
    }
    ForLanes(lanes & 0xFF, [&](u32 j, u32 lane) {
        values[j] = ReadLane(lane, bs::kCapOff, bit, bit) ? 239 : static_cast<u8>(ReadLane(lane, bs::kCapControl, 23, 19));
    });
    return 0;
}

u32 HSS_Brenmoor::SetHSS(HSS_SETTING setting, HSS_SET_CHK set)
{
    if (!(set & HSS_SET_LANES))
        setting.laneMask = static_cast<u8>((1u << laneCount) - 1);
    if (!(set & kHssActionBits)) {
        Send("PORT: %i\r\n", static_cast<int>(port));
        ForLanes(setting.laneMask, [&](u32 j, u32 lane) {
            u8 caps[8];
            GetCAP(1u << j, caps);
            const HssLaneMode mode = GetLinkMode(1u << j);
            BrenmoorCoefs coefs[8];
            GetTXFFE(1u << j, coefs);
            Send("Lane: %i\r\nPhysicalLane: %i\r\n", static_cast<int>(j), static_cast<int>(lane));
            Send("Mode: %s\r\n", mode.name.c_str());
            Send("Cm1: %i\r\nC0: %i\r\nC1: %i\r\n", coefs[j].cm1, coefs[j].c0, coefs[j].c1);
            if (caps[j] == 239)
                Send("CAP: OFF\r\n");
            else if (caps[j] > 239)
                Send("CAP: NONE\r\n");
            else
                Send("CAP: %i\r\n", caps[j]);
        });
    }
    if (set & HSS_SET_MODE)
        ForceLinkMode(setting);
    if (set & kHssCoefficientBits)
        SetTXFFE(setting, set);
    if (set & HSS_SET_PATTERN)
        SetPattern(setting);
    if (set & HSS_SET_CAP)
        SetCAP(setting);
    return 0;
}

u32 HSS_Brenmoor::SetPattern(HSS_SETTING setting)
{
    IEEE_ADAPTER_SETTINGS &ieee = adapter->ieeeSettings;
    ZelSetLinkMode(adapter->adapterNode.AdapterHandle, ieee.LinkMode);
    ieee.FifoPatternCount = static_cast<s32>(setting.userPattern.size());
    u32 i = 0;
    for (u32 word : setting.userPattern) {
        if (i >= std::size(ieee.FifoPattern))
            break;
        ieee.FifoPattern[i++] = word;
    }
    Traffic().ieeeSetupTest(&adapter->adapterNode, setting.ieeeTest, &ieee);
    return 0;
}

u32 HSS_Brenmoor::ReadI2C(u32 device, u32 reg, u32 *value)
{
    return BitBangI2c(adapter, kBrenmoorI2cLines).ReadI2C(device, reg, value);
}

u32 HSS_Brenmoor::WriteI2C(u32 device, u32 reg, u32 value)
{
    return BitBangI2c(adapter, kBrenmoorI2cLines).WriteI2C(device, reg, value);
}
