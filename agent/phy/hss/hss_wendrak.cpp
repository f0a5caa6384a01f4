// HSS_Wendrak's link side: the link and ability queries, link-mode
// read-back from the control words and forcing (through the access layer,
// or over the registers on a board reached by a JTAG cable, where forced
// words build on the last ones written), autonegotiation restart, link
// reset, lane selection and the register helpers of the class.
#include "hss_wendrak.h"

#include "adapter.h"
#include "vtcl.h"
#include "zel_link_calls.h"
#include "zel_link_mode.h"
#include "zel_os.h"

namespace {

constexpr u32 kRestartAn = 1u << 12;
constexpr u32 kLinkModeSelect = 0xE000;

u32 WendrakBits(u32 word, u32 high, u32 low)
{
    return (word >> low) & ((1u << (high - low + 1)) - 1);
}

// Read-back: the first row whose fields match gives the link mode. A field
// of -1 is not looked at.
struct ReadBackRow {
    u32 lms;
    int g, p, s;
    u32 linkMode;
    const char *name;
};
constexpr ReadBackRow kReadBack[] = {
    {0, 1, -1, -1, 24, "KX/BX 1gb"},
    {0, 0, -1, -1, 14, "SFI 1gb"},
    {1, -1, 2, -1, 7, "CX4 10gb No AN"},
    {1, -1, 0, -1, 6, "XAUI 10gb No AN"},
    {1, -1, 1, -1, 12, "KX4 10gb No AN"},
    {2, 1, -1, -1, 25, "KX/BX 1gb with Clause 37 AN"},
    {2, 0, -1, -1, 15, "SFI 1gb with Clause 37 AN"},
    {3, -1, -1, 2, 16, "SFI 10gb Serial No Backplane AN"},
    {3, -1, -1, 1, 18, "XFI 10gb Serial No Backplane AN"},
    {3, -1, -1, 0, 17, "KR 10gb Serial No Backplane AN"},
    {4, 1, 1, 0, 19, "KR/KX4/KX 1gb/10gb No 1gb AN"},
    {5, 1, -1, -1, 22, "SGMII KX 100mb/1gb"},
    {5, 0, -1, -1, 23, "SGMII SFI 100mb/1gb"},
    {6, 1, 1, 0, 20, "KR/KX4/KX with Clause 37 1gb AN"},
    {7, 1, 1, 0, 21, "KR/KX4/KX/SGMII 100mb/1gb/10gb"},
};

// Forcing: the row of a link-mode value clears and sets bits of the
// control word and, where it has one, sets control 2's serial PMA field.
struct ForceRow {
    u32 linkMode;
    const char *name;
    u32 clear, set;
    int serialPma; // bits 17:16 of control 2; -1 leaves it
};
constexpr ForceRow kForce[] = {
    {6, "XAUI 10gb No AN", 0x180, 0x2000, -1},
    {7, "CX4 10gb No AN", 0x180, 0x2100, -1},
    {12, "KX4 10gb No AN", 0x180, 0x2080, -1},
    {8, "KX/KX4 1gb/10gb", 0x380, 0x8280, -1},
    {9, "KX/KX4 1g/10g with Clause 37 1gb AN ", 0x380, 0xC280, -1},
    {13, "KX 1gb", 0, 0x200, -1},
    {10, "BX 1gb", 0x200, 0, -1},
    {11, "BX 1gb with Clause 37 AN", 0x200, 0x4000, -1},
    {14, "SFI 1gb", 0x200, 0, -1},
    {15, "SFI 1gb with Clause 37 AN", 0x200, 0x4000, -1},
    {16, "SFI 10gb Serial No Backplane AN", 0, 0x6000, 2},
    {17, "KR 10gb Serial No Backplane AN", 0, 0x6000, 0},
    {18, "XFI 10gb Serial No Backplane AN", 0, 0x6000, 1},
    {19, "KR/KX4/KX 1gb/10gb No 1gb AN", 0x380, 0x8280, 0},
    {20, "KR/KX4/KX with Clause 37 1gb AN", 0x380, 0xC280, 0},
    {21, "KR/KX4/KX/SGMII 100mb/1gb/10gb", 0x380, 0xE280, 0},
    {22, "SGMII KX 100mb/1gb", 0, 0xA200, -1},
    {23, "SGMII SFI 100mb/1gb", 0x200, 0xA000, -1},
    {24, "KX/BX 1gb", 0, 0x200, -1},
    {25, "KX/BX 1gb with Clause 37 AN", 0, 0x4200, -1},
};

bool Matches(int wanted, u32 field)
{
    return wanted < 0 || (u32)wanted == field;
}

} // namespace

u32 HSS_Wendrak::Mac(u32 reg)
{
    u32 value = 0;
    adapter->ReadMac(reg, &value);
    return value;
}

void HSS_Wendrak::SetMac(u32 reg, u32 value)
{
    adapter->WriteMac(reg, value);
}

u32 HSS_Wendrak::Query(u32 reg, u32 bit, bool &member)
{
    member = (Mac(reg) >> bit) & 1;
    return 0;
}

// An edit of a word that could not be read answers the read's status and
// writes nothing: the word built on the cleared buffer would clear every
// other bit of the register.
u32 HSS_Wendrak::SetBit(u32 reg, u32 bit, u8 on)
{
    u32 word = 0;
    if (const u32 status = adapter->ReadMac(reg, &word))
        return status;
    SetMac(reg, on ? word | (1u << bit) : word & ~(1u << bit));
    return 0;
}

u32 HSS_Wendrak::Tesk(u32 space, u32 reg, u32 high, u32 low)
{
    u32 value = 0;
    adapter->ReadTesk(space, reg, high, low, &value);
    return value;
}

void HSS_Wendrak::SetTesk(u32 space, u32 reg, u32 high, u32 low, u32 value)
{
    adapter->WriteTesk(space, reg, high, low, value);
}

u32 HSS_Wendrak::ChangeTeskByte(u32 space, u32 reg, u32 keep, u32 set)
{
    u32 byte = 0;
    if (const u32 status = adapter->ReadTesk(space, reg, 7, 0, &byte))
        return status;
    ZelDelayMilliseconds(1);
    SetTesk(space, reg, 7, 0, ((byte & keep) | set) & 0xFF);
    return 0;
}

u32 HSS_Wendrak::GetLink() { return Query(kLinkStatus, 30, linkUp); }
u32 HSS_Wendrak::GetAne() { return Query(kLinkStatus, 31, anEnabled); }
u32 HSS_Wendrak::Get1GbAne() { return Query(kLinkStatus, 20, oneGigAnEnabled); }
u32 HSS_Wendrak::GetLPAne() { return Query(kPartnerStatus, 6, partnerAnEnabled); }
u32 HSS_Wendrak::GetFECRequest() { return Query(kAnControl, 17, fecRequested); }
u32 HSS_Wendrak::GetFECAbility() { return Query(kAnControl, 18, fecAbility); }
u32 HSS_Wendrak::GetFECStatus() { return Query(kLinkStatus, 23, fecActive); }
u32 HSS_Wendrak::GetPDD() { return Query(kAnControl2, 30, pdd); }
u32 HSS_Wendrak::Get10GSerialDetect() { return Query(kLinkStatus, 12, serialSignal10G); }
u32 HSS_Wendrak::Get1GSerialDetect() { return Query(kLinkStatus, 0, serialSignal1G); }

u32 HSS_Wendrak::Get10GParallelDetect()
{
    const u32 status = Mac(kLinkStatus);
    for (u32 lane = 0; lane < 4; lane++)
        parallelSignal10G[lane] = (status >> (8 + lane)) & 1;
    return 0;
}

u32 HSS_Wendrak::GetDUTLPAbilities()
{
    dutKx = dutKr = dutKx4 = partnerKx = partnerKx4 = partnerKr = false;
    const u32 control = Mac(kAnControl);
    dutKr = (control >> 16) & 1;
    dutKx = (control >> 30) & 1;
    dutKx4 = (control >> 31) & 1;
    u32 partner = 0;
    adapter->ReadMac(kPartner1, &partner);
    adapter->ReadMac(kPartner2, &partner);
    partnerKr = (partner >> 7) & 1;
    partnerKx = (partner >> 5) & 1;
    partnerKx4 = (partner >> 6) & 1;
    return 0;
}

u32 HSS_Wendrak::GetLinkMode()
{
    const u32 control = Mac(kAnControl), control2 = Mac(kAnControl2);
    const u32 lms = WendrakBits(control, 15, 13), p = WendrakBits(control, 8, 7), g = WendrakBits(control, 9, 9),
              s = WendrakBits(control2, 17, 16);
    for (const ReadBackRow &row : kReadBack) {
        if (row.lms == lms && Matches(row.g, g) && Matches(row.p, p) && Matches(row.s, s)) {
            linkMode = _ZelMakeLinkMode(row.linkMode, row.name);
            break;
        }
    }
    const u32 status = Mac(kLinkStatus);
    switch (WendrakBits(status, 27, 26)) {
    case 1: speedCode = 5; break;
    case 2:
    case 3: speedCode = 4; break;
    default:
        if (status != 0)
            speedCode = 2;
        break;
    }
    oneGigPmd = g ? HSS_MODE_KX : HSS_MODE_SFI1G;
    if (speedCode == 5) {
        if (p == 2)
            tenGigPmd = HSS_MODE_CX4;
        else if (p == 1)
            tenGigPmd = HSS_MODE_KX4;
        else if (p == 0)
            tenGigPmd = HSS_MODE_XAUI;
    } else if (speedCode == 4) {
        if (s == 0)
            tenGigPmd = HSS_MODE_KR;
        else if (s == 1)
            tenGigPmd = HSS_MODE_XFI;
        else if (s == 2)
            tenGigPmd = HSS_MODE_SFI10G;
    }
    linkModeSelect = lms;
    return 0;
}

u32 HSS_Wendrak::SetLinkMode(u32 mode)
{
    if (!adapter->isJtag) {
        ZelSetLinkMode(adapter->adapterNode.AdapterHandle, mode);
        return 0;
    }
    u32 control = savedControl, control2 = savedControl2;
    if (!controlSaved) {
        if (const u32 status = adapter->ReadMac(kAnControl, &control))
            return status;
        if (const u32 status = adapter->ReadMac(kAnControl2, &control2))
            return status;
    }
    control &= ~kLinkModeSelect;
    for (const ForceRow &row : kForce) {
        if (_ZelMakeLinkMode(row.linkMode, row.name) != mode)
            continue;
        control = (control & ~row.clear) | row.set;
        if (row.serialPma >= 0)
            control2 = (control2 & ~0x30000u) | ((u32)row.serialPma << 16);
        break;
    }
    SetMac(kAnControl2, control2);
    savedControl2 = control2;
    SetMac(kAnControl, control | kRestartAn);
    savedControl = control & ~kRestartAn;
    controlSaved = true;
    return 0;
}

u32 HSS_Wendrak::ResetAutoNegotiation()
{
    // A failed read leaves nothing worth writing back.
    u32 control = 0;
    const u32 status = adapter->ReadMac(kAnControl, &control);
    if (status != 0)
        return status;
    SetMac(kAnControl, control | kRestartAn);
    return 0;
}

u32 HSS_Wendrak::resetLink()
{
    DisablePrintOutput(1);
    u32 control = 0;
    u32 status = adapter->ReadMac(kDeviceControl, &control);
    if (status == 0)
        status = adapter->WriteMac(kDeviceControl, control | 0x8);
    DisablePrintOutput(0);
    return status;
}

u32 HSS_Wendrak::SetLanes(_DORV_IEEE_HSS_LANES lanes)
{
    u32 control = 0;
    if (const u32 status = adapter->ReadMac(kLaneControl, &control))
        return status;
    for (u32 lane = 0; lane < 4; lane++) {
        const u32 bit = 1u << (25 + lane);
        control = lanes.lane[lane] ? control | bit : control & ~bit;
    }
    return adapter->WriteMac(kLaneControl, control);
}

u32 HSS_Wendrak::SetFunctions() { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Wendrak::SetDirectAttach() { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Wendrak::SetSRLRAttach() { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Wendrak::SetDefaultAttach() { return ZEL_NOT_IMPLEMENTED; }

u32 HSS_Wendrak::SetFECRequest(u8 on) { return SetBit(kAnControl, 17, on); }
u32 HSS_Wendrak::SetFECAbility(u8 on) { return SetBit(kAnControl, 18, on); }
u32 HSS_Wendrak::SetPDD(u8 on) { return SetBit(kAnControl2, 30, on); }

u32 HSS_Wendrak::SetDUTLPAbilities(u32 mode, u8 on)
{
    const u32 bit = mode == 17 ? 16 : mode == 13 ? 30 : mode == 12 ? 31 : 32;
    if (bit == 32) {
        u32 control = 0;
        if (const u32 status = adapter->ReadMac(kAnControl, &control))
            return status;
        SetMac(kAnControl, control);
        return 0;
    }
    return SetBit(kAnControl, bit, on);
}
