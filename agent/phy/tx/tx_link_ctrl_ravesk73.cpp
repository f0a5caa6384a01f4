// TxLinkCtrlRavesk73: the polarity and DFX-mode fields of the port's TESK
// registers.
#include "tx_link_ctrl_ravesk73.h"

#include "adapter.h"
#include "io_controller.h"
#include "json_writer.h"
#include "phy_component.h"

namespace {

constexpr u32 kTxPolarity = 0x05500, kDfx = 0x5054;
constexpr u32 kPolarityBits = 3u << 27, kDfxBits = 3u << 5;
const char *const kDfxModes[] = {"DISABLED", "HALT-AT-LANE-INIT", "INTERNAL-TX-TO-RX-LOOPBACK", "COMPLIANCE"};

// Decimal digits whose value, taken as its low eight bits, is a lane 0 to 3.
bool LaneOk(const std::string &lane)
{
    unsigned value = 0;
    return PhyLaneLowByte(lane, value) && value <= 3;
}

} // namespace

u32 TxLinkCtrlRavesk73::Read(u32 reg, u32 &value) { return adapter_->ReadTeskByPort(port_, reg, 31, 0, &value); }
u32 TxLinkCtrlRavesk73::Write(u32 reg, u32 value) { return adapter_->WriteTeskByPort(port_, reg, 31, 0, value); }

u32 TxLinkCtrlRavesk73::SetTxPolarity(std::string lane, bool normal)
{
    if (!LaneOk(lane))
        return 1;
    u32 value = 0;
    if (u32 status = Read(kTxPolarity, value))
        return status;
    return Write(kTxPolarity, normal ? value & ~kPolarityBits : value | kPolarityBits);
}

u32 TxLinkCtrlRavesk73::GetTxPolarity(std::string lane)
{
    if (!LaneOk(lane))
        return 1;
    u32 value = 0;
    if (u32 status = Read(kTxPolarity, value))
        return status;
    const u32 field = (value & kPolarityBits) >> 27;
    if (field == 1 || field == 2) {
        vexasend("Error getting TX polarity information.\r\n", PRI_SILENT);
        return 1;
    }
    if (JSONWriter *tx = adapter_->selectJsonObj(statusTag_))
        tx->AddKeyValue("INVERT-POLARITY", field == 3);
    return 0;
}

u32 TxLinkCtrlRavesk73::SetDfxMode(std::string, std::string mode)
{
    for (u32 code = 0; code < 4; code++) {
        if (mode != kDfxModes[code])
            continue;
        u32 value = 0;
        if (u32 status = Read(kDfx, value))
            return status;
        return Write(kDfx, (value & ~kDfxBits) | code << 5);
    }
    return 1;
}

u32 TxLinkCtrlRavesk73::GetDfxMode(std::string)
{
    u32 value = 0;
    if (u32 status = Read(kDfx, value))
        return status;
    if (JSONWriter *tx = adapter_->selectJsonObj(statusTag_))
        tx->AddKeyValue("DFX-MODE", kDfxModes[(value & kDfxBits) >> 5]);
    return 0;
}
