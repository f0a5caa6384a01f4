// Adapter_KestrolmDE's link operations on the TESK and MAC registers: the
// link-speed names, the forced link speed and its read-back, mode forcing
// by the HSS mode table, the PMD names, and the MAC link-status report with
// its two fault queries.
#include <cstdio>
#include <iterator>
#include <memory>
#include <new>

#include "adapter_kestrolm_de.h"
#include "function_info.h"
#include "hss_base.h"
#include "io_controller.h"
#include "zel_link_mode.h"

namespace {

// Addresses of the port 0 copy. The second port's copy lies 0x4000 higher, so link status 0x4200
// becomes 0x8200.
constexpr u32 kLinkStatus = 0x4200, kLinkControl = 0x420C, kLinkControl2 = 0x4224;
constexpr u32 kForceSpeedMsb = 10, kForceSpeedLsb = 8;
// Far more than the warning text needs; at this size the buffer is taken from the heap rather than
// the stack.
constexpr size_t kTextBuffer = 65535;

// One row of the mode table: the registered link mode, the speed name and
// the control word of a supported mode (0 for the others).
struct ModeRow {
    u32 linkMode;
    const char *linkModeText;
    // Null leaves the forced speed alone. This is independent of the control word: "SFI 1gb" has a
    // speed but control 0, so its speed is written and then the warning is given.
    const char *speed;
    // Bits 10..8 hold the same code as the speed name's E_LINK_SPEED value: 0x408 carries 4, which
    // is Speed10GBS, and 0x240 carries 2, which is Speed1G. Keep the two in step when adding a
    // row.
    u32 control;
};

constexpr const char *kSfi10g = "SFI 10gb Serial No Backplane AN";
constexpr ModeRow kDefaultRow = {16, kSfi10g, nullptr, 0};

// By HSS mode 0 to 25; 26 to 39 and beyond are the default row.
constexpr ModeRow kModeRows[] = {
    kDefaultRow,
    {6, "XAUI 10gb No AN", "10GBP", 0x300},
    {7, "CX4 10gb No AN", "10GBP", 0x320},
    {13, "KX 1gb", "1G", 0x240},
    {12, "KX4 10gb No AN", "10GBP", 0x310},
    {28, "KR4 40gb Serial No Backplane AN", nullptr, 0},
    {10, "BX 1gb", nullptr, 0},
    {11, "BX 1gb with Clause 37 AN", nullptr, 0},
    {14, "SFI 1gb", "1G", 0},
    {15, "SFI 1gb with Clause 37 AN", nullptr, 0},
    {16, kSfi10g, "10GBS", 0x408},
    {17, "KR 10gb Serial No Backplane AN", "10GBS", 0x400},
    {18, "XFI 10gb Serial No Backplane AN", "10GBS", 0x404},
    {12, "KX4 10gb No AN", nullptr, 0},
    {9, "KX/KX4 1g/10g with Clause 37 1gb AN ", nullptr, 0},
    {21, "KR/KX4/KX/SGMII 100mb/1gb/10gb", nullptr, 0},
    {22, "SGMII KX 100mb/1gb", nullptr, 0},
    {23, "SGMII SFI 100mb/1gb", nullptr, 0},
    {24, "KX/BX 1gb", nullptr, 0},
    {25, "KX/BX 1gb with Clause 37 AN", nullptr, 0},
    {4, "SerDes", nullptr, 0},
    {32, "CR4 40gb", "40GBP", 0x503},
    {28, "KR4 40gb Serial No Backplane AN", "40GBP", 0x502},
    {29, "XLAUI", "40GBP", 0x500},
    {30, "XLPPI", "40GBP", 0x501},
    {16, kSfi10g, nullptr, 0},
};

// In the order they are tried; a later match wins.
struct PmdName {
    const char *name;
    _tdHSSMode mode;
};
// The whole name is compared, so "KX" does not match the "KX4" row.
constexpr PmdName kPmdNames[] = {{"KX", HSS_MODE_KX},   {"KX4", HSS_MODE_KX4}, {"XAUI", HSS_MODE_XAUI},
                                 {"KR", HSS_MODE_KR},   {"CR4", HSS_MODE_CR4}, {"KR4", HSS_MODE_KR4},
                                 {"XLPPI", HSS_MODE_XLPPI}, {"XLAUI", HSS_MODE_XLAUI}};

} // namespace

// Indexed by E_LINK_SPEED, so the order must follow the enum: "10GBS" stands at 4, the value of
// Speed10GBS.
const std::vector<std::string> Adapter_KestrolmDE::s_LinkSpeeds = {"Invalid_Speed", "100M", "1G",
                                                                    "10GBP",         "10GBS", "40GBP"};
std::map<std::string, Adapter_KestrolmDE::E_LINK_SPEED> Adapter_KestrolmDE::s_LinkSpeedHash;

void Adapter_KestrolmDE::LoadLinkSpeedHash()
{
    // The map is shared by all adapters and both constructors call this, so only the first call
    // fills it.
    if (!s_LinkSpeedHash.empty())
        return;
    // Starting at Speed100M keeps "Invalid_Speed" out of the map, so SetCurrentLinkSpeed refuses
    // that name.
    for (u32 speed = Speed100M; speed <= Speed40GBP; speed++)
        s_LinkSpeedHash[s_LinkSpeeds[speed]] = static_cast<E_LINK_SPEED>(speed);
}

u32 Adapter_KestrolmDE::GetSupportedLinkSpeeds(std::vector<std::string> &speeds)
{
    // Appends the five real speeds after whatever the caller's vector already holds, skipping the
    // placeholder at index 0.
    speeds.insert(speeds.end(), s_LinkSpeeds.begin() + 1, s_LinkSpeeds.end());
    return 0;
}

// A combination not listed below leaves the name as the caller passed it and still answers 0, so
// preset it to recognise that case. Apart from "100M", the names are not ones SetCurrentLinkSpeed
// accepts.
u32 Adapter_KestrolmDE::GetCurrentLinkSpeed(std::string &name)
{
    u32 status = 0;
    if (const u32 failure = ReadTesk(0, CopyOf(phyPort, kLinkStatus), 31, 0, &status))
        return failure;
    // For a status of 0x03400000, bits 26..24 give speed 3 and bits 23..22 give interface 1, which
    // is "KR".
    const u32 speed = (status >> 24) & 7, interface = (status >> 22) & 3;
    if (speed == 1)
        name = "100M";
    else if (speed == 2 && interface == 0)
        name = "KX";
    else if (speed == 3 && interface == 2)
        name = "KX4";
    else if (speed == 3 && interface == 1)
        name = "KR";
    else if (speed == 4 && interface == 3)
        name = "KR4";
    return 0;
}

// A failed read of the control register is answered with its status and
// nothing is written (the word it left would be written back whole).
u32 Adapter_KestrolmDE::SetCurrentLinkSpeed(std::string name)
{
    const auto found = s_LinkSpeedHash.find(name);
    if (found == s_LinkSpeedHash.end())
        return 1;
    const u32 reg = CopyOf(phyPort, kLinkControl);
    u32 control = 0;
    if (const u32 status = ReadTesk(0, reg, 31, 0, &control))
        return status;
    // Only bits 10..8 change. With "10GBS" (4), a control word of 0x340 becomes 0x440.
    control = (control & ~(7u << kForceSpeedLsb)) | static_cast<u32>(found->second) << kForceSpeedLsb;
    // Ties the mask 7 above to the field's bounds, so changing one without the other stops the
    // build.
    static_assert(kForceSpeedMsb - kForceSpeedLsb == 2, "three bits of speed");
    return WriteTesk(0, reg, 31, 0, control);
}

// Sets the speed, records the link mode, then writes the row's control word in two steps. The
// answer is 0 on every path, so it does not tell a supported mode from an unsupported one.
u32 Adapter_KestrolmDE::ForceLinkMode(HSS_SETTING setting)
{
    // As an unsigned number, a negative mode becomes very large and takes the default row instead
    // of indexing before the table.
    const u32 mode = static_cast<u32>(setting.hssMode);
    const ModeRow &row = mode < std::size(kModeRows) ? kModeRows[mode] : kDefaultRow;
    _ZelMakeLinkMode(kDefaultRow.linkMode, kDefaultRow.linkModeText);
    const u32 linkModeValue = _ZelMakeLinkMode(row.linkMode, row.linkModeText);
    if (row.speed)
        SetCurrentLinkSpeed(row.speed);
    // Recorded before the support check, so an unsupported mode is stored as well.
    ieeeSettings.LinkMode = linkModeValue;
    if (row.control == 0) {
        // If the allocation fails, only the warning is lost.
        std::unique_ptr<char[]> text(new (std::nothrow) char[kTextBuffer]);
        if (text) {
            // The mode's name is looked up only for modes within the table or HSS_MODE_SKIP;
            // others are printed as "NONE".
            std::snprintf(text.get(), kTextBuffer, "Warning!!! Link Mode %s is not currently supported!\r\n",
                          mode < std::size(kModeRows) || mode == HSS_MODE_SKIP ? HssModeName(mode) : "NONE");
            vexasend(text.get(), PRI_SILENT);
        }
        return 0;
    }
    // Without a current HSS object the port 0 registers are used. Only port 1 selects the second
    // copy here, while CopyOf selects it for any nonzero port.
    const u32 port = currentHss ? currentHss->port : 0;
    const u32 control = port == 1 ? kLinkControl + kSecondPortOffset : kLinkControl;
    const u32 second = port == 1 ? kLinkControl2 + kSecondPortOffset : kLinkControl2;
    // Replaces the whole control register, including the speed field set above, with the row's
    // word and bit 30. The later write adds bit 31: for 0x408 the register gets 0x40000408, then
    // 0xC0000408, with bit 22 of the second register written after each.
    WriteTesk(0, control, 31, 0, row.control | 0x40000000u);
    WriteTesk(0, second, 22, 22, 1);
    WriteTesk(0, control, 31, 0, row.control | 0xC0000000u);
    WriteTesk(0, second, 22, 22, 1);
    return 0;
}

u32 Adapter_KestrolmDE::SetPMD(std::string name)
{
    HSS_SETTING setting;
    // Stays in place when no name matches, and is still passed on to ForceLinkMode.
    setting.hssMode = HSS_MODE_UNDEFINED;
    for (const PmdName &pmd : kPmdNames) {
        if (name == pmd.name)
            setting.hssMode = pmd.mode;
    }
    ForceLinkMode(setting);
    return 0;
}

// A failed read of the register reports nothing: its status is answered
// and no result is added (bits of a word the read did not fill would be
// reported as the port's state).
u32 Adapter_KestrolmDE::GetMACLinkStatus(CFunctionInfo *info, std::list<Linkstatusreq> requests)
{
    // One read serves all requests, so the reported values belong to the same moment. It comes
    // before the null check on info, so a failed read is answered even without an info object.
    u32 value = 0;
    if (const u32 status = ReadMac(kMacLinkStatus, &value))
        return status;
    auto flag = [&](const char *key, u32 bit, const char *on, const char *off) {
        info->AddResult(key, (value >> bit) & 1 ? on : off);
    };
    auto speed = [&] {
        // Bit 27 picks the set of speeds and bits 29..28 the speed within it: 0x30000000 gives
        // "10000" and 0x38000000 gives "2500". Code 0, or code 2 with bit 27 set, has no text and
        // adds an error instead.
        const u32 code = (value >> 28) & 3;
        const bool second = (value >> 27) & 1;
        const char *text = second ? (code == 1 ? "5000" : code == 3 ? "2500" : nullptr)
                                  : (code == 1 ? "100" : code == 2 ? "1000" : code == 3 ? "10000" : nullptr);
        if (text)
            info->AddResult("SPEED", text);
        else
            info->AddError("Speed Value Unknown");
    };
    auto one = [&](u32 request) {
        switch (request) {
        case 3: flag("REMOTEFAULT", 2, "TRUE", "FALSE"); break;
        case 4: flag("LOCALFAULT", 3, "TRUE", "FALSE"); break;
        case 1: flag("FIFO_UNDERRUN", 0, "TRUE", "FALSE"); break;
        case 2: flag("FIFO_OVERRUN", 1, "TRUE", "FALSE"); break;
        case 7: flag("LINK", 30, "UP", "DOWN"); break;
        case 5: flag("LINKSTATUS", 7, "UP", "DOWN"); break;
        case 6: speed(); break;
        default: break;
        }
    };
    // The lambdas above use info unchecked, so this test must come before the first of them runs.
    if (!info)
        return 0;
    for (const Linkstatusreq &request : requests) {
        if (request.request != 0) {
            one(request.request);
            continue;
        }
        // Request 0 stands for all seven reports, added in this order. Other numbers without a
        // case add nothing.
        for (u32 each : {3u, 4u, 1u, 2u, 7u, 5u, 6u})
            one(each);
    }
    return 0;
}

// Answers 0 even when the register read fails; info then simply has no LOCALFAULT result.
u32 Adapter_KestrolmDE::getLocalFault(CFunctionInfo *info)
{
    Linkstatusreq request;
    request.request = 4;
    GetMACLinkStatus(info, {request});
    return 0;
}

u32 Adapter_KestrolmDE::getRemoteFault(CFunctionInfo *info)
{
    Linkstatusreq request;
    // Request 3 reports bit 2 of the link-status word as REMOTEFAULT.
    request.request = 3;
    GetMACLinkStatus(info, {request});
    return 0;
}
