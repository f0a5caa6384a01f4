// The shared Ondel PCIe core operations on the PCIe link: state, width,
// speed, advertised speeds, link number and ASPM from the core's LCB
// registers and the function's PCI Express capability (Link Status at
// 0xB2, capability 0xA0); speed, advertisement, width and ASPM changes,
// retraining, the equalisation results, and the link and summary reports.
#include <array>

#include "json_writer.h"
#include "ondel_pcie_ops.h"
#include "zel_pciexp.h"

namespace {

// Reports and changes the state of the PCIe link. Readings come from the core's registers through
// Lcb and from the PCI Express capability; changes read a core register, replace one field and
// write it back, and stop at the first failing access. Speed, speed limit and retraining share one
// register, so each of those changes must keep the other fields. The link and summary reports call
// the adapter's own virtual methods, which lead back to the operations here unless a family
// overrides them.
constexpr u32 kLinkState = 0x7068, kLinkWidth = 0x70B8, kLinkSpeed = 0x7160;
constexpr u32 kAspmSupport = 0x304C, kAspmControl = 0x3050;
constexpr u32 kLinkControlDword = 0xB0; // Link Control (15:0) and Link Status (31:16) at capability 0xA0
// Counted in dwords: 0xD0 / 4 = 52. The dword holds Link Control 2 in its low half and Link Status
// 2 in its high half.
constexpr u32 kLinkControl2Index = 0xD0 / 4;
// Sits in the kLinkSpeed register, beside the target speed in bits 19:16 and the limit in bits
// 29:28.
constexpr u32 kRetrain = 1u << 20;

// The index is the speed code of the registers; code 0 has an empty name.
constexpr std::array<const char *, 4> kSpeedNames = {"", "2.5", "5.0", "8.0"};
// The index is the two-bit register code, used in both directions, so the order must not change.
constexpr std::array<const char *, 4> kAspmNames = {"DISABLED", "L0S", "L1", "L0S-AND-L1"};

u32 SpeedLimit(u32 control)
{
    return (control >> 28) & 0x3;
}

// The target code a requested speed gets under the register's speed limit;
// 0 for a text that is not one of the three speeds.
u32 TargetCode(const std::string &speed, u32 control)
{
    // Set for the limits 1 and 3, the two that leave out 5.0.
    const bool bit28 = (control >> 28) & 1;
    // "8.0" yields code 3 with limit 0, code 2 with limit 2, and code 1 with limit 1 or 3: the
    // request is lowered, not refused.
    if (speed == "8.0")
        return SpeedLimit(control) == 0 ? 3 : bit28 ? 1 : 2;
    if (speed == "5.0")
        return bit28 ? 1 : 2;
    if (speed == "2.5")
        return 1;
    return 0;
}

} // namespace

u32 OndelPcieOps::LinkUp(bool &up)
{
    u32 value = 0;
    const u32 status = Lcb(kLinkState, value, false);
    // The result is written only after a good read; on failure the caller's value stays.
    if (status == 0)
        up = value & 1;
    return status;
}

u32 OndelPcieOps::LinkReversed(bool &reversed)
{
    reversed = false;
    u32 value = 0;
    return Lcb(kLinkState, value, false);
}

u32 OndelPcieOps::LinkWidth(u32 &width)
{
    width = 0;
    u32 value = 0;
    const u32 status = adapter_.ReadPCIe(kLinkControlDword + 2, &value);
    // The shift counts from the dword at 0xB0, although the read names 0xB2: the status half
    // starts at bit 16 and the width at its bit 4, hence 20. An x8 link shows 8 there.
    if (status == 0)
        width = (value >> 20) & 0x3F;
    return status;
}

u32 OndelPcieOps::LinkTraining(bool &training)
{
    u32 value = 0;
    const u32 status = adapter_.ReadPCIe(kLinkControlDword + 2, &value);
    // Bit 11 of Link Status, again counted from the start of the dword.
    if (status == 0)
        training = (value >> 27) & 1;
    return status;
}

u32 OndelPcieOps::CurrentSpeed(std::string &speed)
{
    u32 value = 0;
    const u32 status = adapter_.ReadPCIe(kLinkControlDword, &value);
    // Appends to the string; code 0 adds nothing.
    if (status == 0)
        speed += kSpeedNames[(value >> 16) & 0x3];
    return status;
}

u32 OndelPcieOps::LinkNumber(std::string &number)
{
    u32 value = 0;
    const u32 status = Lcb(kLinkState, value, false);
    // Shares its register with the link-up bit: 0x21 means number 1 with the link up.
    if (status == 0)
        number = std::to_string((value >> 5) & 0xFF);
    return status;
}

u32 OndelPcieOps::AdvertizedSpeeds(std::vector<std::string> &speeds)
{
    u32 value = 0;
    if (const u32 status = Lcb(kLinkSpeed, value, false))
        return status;
    // Speeds allowed by the limit, slowest first: 0 all, 2 up to 5.0, 3 only 2.5, 1 none.
    static const u32 kAllowed[4] = {3, 0, 2, 1};
    // Limit 2 allows up to code 2 and so lists 2.5 and 5.0; limit 1 allows 0 and the loop does not
    // run.
    for (u32 code = 1; code <= kAllowed[SpeedLimit(value)]; code++)
        speeds.push_back(kSpeedNames[code]);
    return 0;
}

u32 OndelPcieOps::AspmState(std::string &current, std::string &capability)
{
    u32 value = 0;
    if (const u32 status = Lcb(kAspmSupport, value, false))
        return status;
    // Set before the second read, so the capability may be filled even when the call fails.
    capability = kAspmNames[(value >> 10) & 0x3];
    if (const u32 status = Lcb(kAspmControl, value, false))
        return status;
    current = kAspmNames[value & 0x3];
    return 0;
}

u32 OndelPcieOps::Retrain()
{
    u32 value = 0;
    if (const u32 status = Lcb(kLinkSpeed, value, false))
        return status;
    // Target and limit are written back as read, so the link trains again under the present
    // settings.
    value |= kRetrain;
    return Lcb(kLinkSpeed, value, true);
}

u32 OndelPcieOps::SetSpeed(const std::string &speed)
{
    u32 value = 0;
    if (const u32 status = Lcb(kLinkSpeed, value, false))
        return status;
    const u32 code = TargetCode(speed, value);
    if (code == 0)
        return 1;
    // Target and retrain bit go out in one write. With limit 2 in a register of 0x20000000, "8.0"
    // becomes code 2 and the word 0x20120000.
    value = (value & ~0xF0000u) | code << 16 | kRetrain;
    return Lcb(kLinkSpeed, value, true);
}

u32 OndelPcieOps::SetAdvertized(const std::string &speed, bool enable)
{
    u32 value = 0;
    if (const u32 status = Lcb(kLinkSpeed, value, false))
        return status;
    u32 limit = 0;
    // The limit is a ceiling, not a set of separate flags: switching 8.0 off leaves 5.0 as the top
    // (2), switching it on allows all (0), and switching 5.0 off leaves only 2.5 (3).
    if (speed == "2.5")
        limit = 3;
    else if (speed == "5.0")
        limit = enable ? 2 : 3;
    else if (speed == "8.0")
        limit = enable ? 0 : 2;
    else
        return 1;
    value = (value & ~0x30000000u) | limit << 28;
    if (const u32 status = Lcb(kLinkSpeed, value, true))
        return status;
    std::string current;
    // The new limit matters once a speed is requested under it. Running at 8.0 with 8.0 just
    // switched off, the request for "8.0" is lowered to 5.0 and retrains the link.
    if (const u32 status = adapter_.GetCurrentPCIeLinkSpeed(current))
        return status;
    return adapter_.SetCurrentPCIeLinkSpeed(current);
}

// The width is checked before anything is written, so a refused width
// leaves the override bit as it was.
u32 OndelPcieOps::SetWidth(u32 width)
{
    // The first test also keeps the shift below 32, beyond which it would be undefined.
    if (width >= 32 || !(profile_.widths >> width & 1))
        return 1;
    struct Step {
        u32 clear, set;
    };
    // Bit 7 is held set while the width in bits 6:1 and then bit 0 go in, and is cleared last. For
    // width 8 and a register of 0 the writes are 0x80, 0x90, 0x91 and 0x11.
    const Step steps[] = {{0, 0x80}, {0x7F, width * 2}, {0, 0x01}, {0x80, 0}};
    u32 status = 0;
    for (const Step &step : steps) {
        // Each step reads afresh, so bits outside its masks keep their current value.
        u32 value = 0;
        if ((status = Lcb(kLinkWidth, value, false)) != 0)
            return status;
        value = (value & ~step.clear) | step.set;
        if ((status = Lcb(kLinkWidth, value, true)) != 0)
            return status;
    }
    return status;
}

u32 OndelPcieOps::SetAspm(const std::string &state)
{
    u32 code = 0;
    // The position of the matching name is the code to write; reaching the end means an unknown
    // name, refused before any access.
    while (code < kAspmNames.size() && state != kAspmNames[code])
        code++;
    if (code == kAspmNames.size())
        return 1;
    u32 value = 0;
    if (const u32 status = Lcb(kAspmControl, value, false))
        return status;
    value = (value & ~0x3u) | code;
    return Lcb(kAspmControl, value, true);
}

// Function 0 of the adapter's own device, on its own segment and bus.
u32 OndelPcieOps::EqExitStatus(const DEVICE_LOCATION &self, JSONWriter &json)
{
    DEVICE_LOCATION functionZero = {};
    functionZero.Bus = self.Bus;
    // The low five bits are the device number and the upper three the function, so the mask turns
    // 0x43 (device 3, function 2) into 0x03.
    functionZero.DeviceFunction = self.DeviceFunction & 0x1F;
    functionZero.Segment = self.Segment;
    u32 value = 0;
    if (const u32 status = ZelReadPciExConfig32(functionZero, kLinkControl2Index, &value))
        return status;
    json.AddKeyValue("CURRENT-DE-EMPHASIS-LEVEL", (value >> 16) & 1 ? "3.5 dB" : "6 dB");
    static const char *const kFlags[] = {"EQUALIZATION-COMPLETE", "EQUALIZATION-PHASE-1-SUCCESSFUL",
                                         "EQUALIZATION-PHASE-2-SUCCESSFUL", "EQUALIZATION-PHASE-3-SUCCESSFUL",
                                         "LINK-EQUALIZATION-REQUEST"};
    // Flags sit in consecutive bits from 17 up, in the order of the names: bit 17 is completion,
    // bit 21 the request.
    for (u32 i = 0; i < 5; i++)
        json.AddKeyValue(kFlags[i], ((value >> (17 + i)) & 1) != 0);
    return 0;
}

u32 OndelPcieOps::LinkStatus(std::string &json)
{
    JSONWriter out;
    std::string speed, main, sub, currentAspm, aspmCapability;
    std::vector<std::string> speeds;
    bool up = false, training = false, reversed = false;
    u32 width = 0;
    // Each step runs only while the status is 0, so the first failure skips the rest and is
    // returned, and the caller's text is replaced only by a complete report.
    u32 status = adapter_.GetCurrentPCIeLinkSpeed(speed);
    if (status == 0) {
        out.AddKeyValue("CurrentLinkSpeed", speed);
        status = adapter_.GetPCIeAdvertizedCapabilities(speeds);
    }
    if (status == 0) {
        out.AddKeyValue("AdvertizedCapabilities", speeds);
        status = adapter_.IsPCIeLinkUp(up);
    }
    if (status == 0) {
        out.AddKeyValue("LinkUp", up);
        status = adapter_.IsPCIeLinkTrainingInProgress(training);
    }
    if (status == 0) {
        out.AddKeyValue("LinkTrainingInProgress", training);
        status = adapter_.GetPCIeLTSSMStates(main, sub);
    }
    if (status == 0) {
        out.AddKeyValue("Current-LTSSM-State", main);
        out.AddKeyValue("Current-LTSSM-Sub-State", sub);
        status = adapter_.IsPCIeLinkReversed(reversed);
    }
    if (status == 0) {
        out.AddKeyValue("Is-Link-Reversed", reversed);
        status = adapter_.GetPCIeLinkWidth(width);
    }
    if (status == 0) {
        out.AddKeyValue("Link-Width", width);
        status = adapter_.GetASPMState(currentAspm, aspmCapability);
    }
    if (status == 0) {
        out.AddKeyValue("ASPM-Capability", aspmCapability);
        out.AddKeyValue("Current-ASPM-State", currentAspm);
        status = adapter_.GetEqExitStatus(out);
    }
    if (status == 0)
        json = out.GetJsonString();
    return status;
}

u32 OndelPcieOps::SummaryStatus(std::string &json)
{
    std::string number;
    if (const u32 status = adapter_.GetPCIeLinkNumber(number))
        return status;
    JSONWriter out;
    out.AddKeyValue("LINK-NUMBER", number);
    if (const u32 status = adapter_.GetElasticBufferStatus(out))
        return status;
    // Written last, so a failure in either part leaves the caller's text alone.
    json = out.GetJsonString();
    return 0;
}
