// The Ondel transmit-lane control's polarity, mode report and forced modes.
#include "tx_link_ctrl_ondel.h"

#include <vector>

#include "adapter.h"
#include "command_checks.h"
#include "hss_base.h"
#include "json_writer.h"

namespace {

constexpr u32 kSide = 0;
constexpr u32 kTxControl = 0x8;
constexpr u32 kForcedMode = 0x814;
constexpr u32 kPolarityBit = 25;
constexpr u32 kMacLowQuads = 0x8C004;
constexpr u32 kMacHighQuads = 0x8C00C;

struct FieldWrite {
    u8 msb, lsb;
    u32 value;
};

// The forced modes: name, whether the quad's MAC bit is cleared first, and
// the four field writes in order.
struct ForcedMode {
    const char *name;
    bool macStep;
    FieldWrite writes[4];
};
constexpr FieldWrite kOn = {1, 1, 1};
const ForcedMode kForcedModes[] = {
    {"XAUI", false, {{11, 9, 1}, kOn, {15, 14, 0}, {3, 3, 1}}},
    {"KX4", false, {{11, 9, 1}, kOn, {15, 14, 1}, {3, 3, 1}}},
    {"CX4", false, {{11, 9, 1}, kOn, {15, 14, 2}, {3, 3, 1}}},
    {"KR", true, {{11, 9, 2}, kOn, {13, 12, 0}, {2, 2, 1}}},
    {"SFI", true, {{11, 9, 2}, kOn, {13, 12, 2}, {2, 2, 1}}},
    {"BX", false, {{11, 9, 0}, kOn, {18, 18, 1}, {5, 5, 1}}},
    {"KX", false, {{11, 9, 0}, kOn, {18, 18, 1}, {5, 5, 1}}},
    {"XLAUI", true, {{11, 9, 6}, kOn, {17, 16, 0}, {4, 4, 1}}},
    {"XLPPI", true, {{11, 9, 6}, kOn, {17, 16, 1}, {4, 4, 1}}},
    {"KR4", false, {{11, 9, 6}, kOn, {17, 16, 2}, {4, 4, 1}}},
    {"CR4", false, {{11, 9, 6}, kOn, {17, 16, 2}, {4, 4, 1}}},
};

const ForcedMode *FindForcedMode(const std::string &name)
{
    for (const ForcedMode &mode : kForcedModes)
        if (name == mode.name)
            return &mode;
    return nullptr;
}

u32 Block(u32 quad)
{
    return quad << 12;
}

} // namespace

bool TxLinkCtrlOndel::LaneQuad(const std::string &lane, u32 &quad) const
{
    const HSS_Base *hss = adapter_->currentHss;
    unsigned value = 0;
    if (!hss || !PhyLaneLowByte(lane, value))
        return false;
    if (value >= hss->laneCount || value >= hss->physicalLanes.size())
        return false;
    quad = hss->physicalLanes[value];
    return true;
}

u32 TxLinkCtrlOndel::ReportPolarity(u32 quad)
{
    u32 control = 0;
    if (const u32 status = adapter_->ReadTesk(kSide, Block(quad) | kTxControl, 31, 0, &control))
        return status;
    return FillPhyResult(adapter_, statusTag_, [&](JSONWriter &out) {
        out.AddKeyValue("INVERT-POLARITY", ((control >> kPolarityBit) & 1) == 0);
    });
}

u32 TxLinkCtrlOndel::GetTxPolarity(std::string lane)
{
    u32 quad = 0;
    return LaneQuad(lane, quad) ? ReportPolarity(quad) : 1;
}

u32 TxLinkCtrlOndel::GetTxPolarityImproved(u16 quad)
{
    return ReportPolarity(quad);
}

u32 TxLinkCtrlOndel::SetTxPolarity(std::string lane, bool normal)
{
    u32 quad = 0;
    if (!LaneQuad(lane, quad))
        return 1;
    const u32 reg = Block(quad) | kTxControl;
    u32 control = 0;
    if (const u32 status = adapter_->ReadTesk(kSide, reg, 31, 0, &control))
        return status;
    control = normal ? control | 1u << kPolarityBit : control & ~(1u << kPolarityBit);
    return adapter_->WriteTesk(kSide, reg, 31, 0, control);
}

u32 TxLinkCtrlOndel::GetForcedModeStatus(std::string lane)
{
    u32 quad = 0;
    u32 forced = 0;
    if (!LaneQuad(lane, quad))
        return 1;
    // A failing read is answered with its status, as in the other reports.
    if (const u32 status = adapter_->ReadTesk(kSide, Block(quad) | kForcedMode, 31, 0, &forced))
        return status;
    return FillPhyResult(adapter_, statusTag_,
                         [&](JSONWriter &out) { out.AddKeyValue("FORCE-MODE", ((forced >> 1) & 1) != 0); });
}

u32 TxLinkCtrlOndel::GetPcsPmdModeType(std::string lane)
{
    JSONWriter *out = PhyResultObject(adapter_, statusTag_);
    if (!out)
        return ZEL_NOT_IMPLEMENTED;
    std::string pcsMode, pcsType, pmdMode, pmdType;
    if (adapter_->GetCurrentLinkMode(lane, pcsMode, pcsType))
        return 1;
    out->AddKeyValue("PCS-MODE", pcsMode);
    out->AddKeyValue("PCS-TYPE", pcsType);
    if (adapter_->GetTxForceMode(lane, pmdMode, pmdType))
        return 1;
    if (pmdType == "UsePCSMode")
        pmdType = pcsType;
    out->AddKeyValue("PMD-MODE", pmdMode);
    out->AddKeyValue("PMD-TYPE", pmdType);
    return 0;
}

u32 TxLinkCtrlOndel::Field(u32 reg, u32 msb, u32 lsb, u32 value)
{
    return adapter_->WriteTesk(kSide, reg, msb, lsb, value);
}

u32 TxLinkCtrlOndel::Release(u32 reg)
{
    if (const u32 status = Field(reg, 1, 1, 0))
        return status;
    return Field(reg, 5, 2, 0);
}

u32 TxLinkCtrlOndel::SetForcedMode(std::string lane, bool enable, std::string mode)
{
    u32 quad = 0;
    if (!LaneQuad(lane, quad))
        return 1;
    const u32 reg = Block(quad) | kForcedMode;
    if (const u32 status = Field(reg, 31, 2, 0))
        return status;
    if (!enable)
        return Release(reg);
    // An unknown name leaves the lane unforced and is answered as invalid
    // input once the release went through.
    const ForcedMode *forced = FindForcedMode(mode);
    if (!forced) {
        const u32 status = Release(reg);
        return status ? status : 1;
    }
    if (forced->macStep) {
        const u32 macRegister = quad < 4 ? kMacLowQuads : kMacHighQuads;
        const u32 bit = quad < 4 ? quad : quad - 4;
        u32 value = 0;
        if (const u32 status = adapter_->ReadMac(macRegister, &value))
            return status;
        if (const u32 status = adapter_->WriteMac(macRegister, value & ~(1u << bit)))
            return status;
    }
    for (const FieldWrite &write : forced->writes)
        if (const u32 status = Field(reg, write.msb, write.lsb, write.value))
            return status;
    return 0;
}
