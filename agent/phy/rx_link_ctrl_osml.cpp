// RxLinkCtrlOSML: lane checks and the Quillon driver's polarity calls.
#include "rx_link_ctrl_osml.h"

#include "adapter.h"
#include "command_checks.h"
#include "json_writer.h"
#include "phy_quillon.h"

namespace {

constexpr u16 kLineSide = 3;
constexpr u16 kHostSide = 4;

} // namespace

RxLinkCtrlOSML::RxLinkCtrlOSML(CAdapter *adapter) : RxLinkCtrl(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    adapter->addJsonObj(new JSONWriter("RX-STATUS"));
}

u32 RxLinkCtrlOSML::Prepare(const std::string &laneText, u16 &lane)
{
    u32 status = 0;
    PhyQuillonDriven *phy = SelectQuillonPhy(adapter_, &status);
    if (!phy)
        return status;
    qxdDev_ = &phy->qxdDev;
    if (laneText.empty() || !IsNumber(laneText))
        return 1;
    // Base 10, compared whole: a number past 16 bits is refused rather than
    // wrapped onto a low lane.
    unsigned long long value = 0;
    for (char digit : laneText) {
        value = value * 10 + (unsigned)(digit - '0');
        if (value > 0xFFFF)
            return 1;
    }
    lane = (u16)value;
    return lane < adapter_->GetPhyLaneCount() ? 0 : 1;
}

u32 RxLinkCtrlOSML::SetRxPolarity(std::string laneText, bool flag)
{
    u16 lane = 0;
    if (u32 status = Prepare(laneText, lane))
        return status;
    const u16 side = adapter_->phySide ? kHostSide : kLineSide;
    return qxdSetRxPolarity(qxdDev_, 0, side, lane, flag ? 0 : 1, 1) != QXD_OK ? 1 : 0;
}

u32 RxLinkCtrlOSML::GetRxPolarity(std::string laneText)
{
    u16 lane = 0;
    if (u32 status = Prepare(laneText, lane))
        return status;
    const u16 side = adapter_->phySide ? kHostSide : kLineSide;
    u16 value = 0;
    if (qxdGetRxPolarity(qxdDev_, 0, side, lane, &value) != QXD_OK || value > 1)
        return 1;
    JSONWriter *rx = adapter_->selectJsonObj("RX-STATUS");
    if (rx)
        rx->AddKeyValue("INVERT-POLARITY", value == 1);
    return 0;
}
