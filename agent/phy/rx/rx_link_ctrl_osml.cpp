// RxLinkCtrlOSML: lane checks and the Quillon driver's polarity calls; the
// internal variant's loopbacks.
#include "rx_link_ctrl_osml.h"

#include "adapter.h"
#include "json_writer.h"
#include "link_status.h"
#include "phy.h"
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
    u16 side = 0;
    return QuillonLaneSite(adapter_, laneText, qxdDev_, lane, side);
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

RxLinkCtrlOSMLInt::RxLinkCtrlOSMLInt(CAdapter *adapter) : RxLinkCtrlOSML(adapter)
{
    adapter->addJsonObj(new JSONWriter("RX-STATUS"));
}

u32 RxLinkCtrlOSMLInt::Locate(const std::string &laneText, Loopbacks &where)
{
    u32 status = 0;
    PhyQuillonDriven *phy = SelectQuillonPhy(adapter_, &status);
    if (!phy)
        return status;
    qxdDev_ = &phy->qxdDev;
    if (adapter_->phySide)
        return ZEL_NOT_IMPLEMENTED;
    u16 lane = 0;
    if (QuillonLane(adapter_, laneText, lane))
        return 1;
    Phy *current = adapter_->getCurrentPhy();
    LinkStatus *link = current ? current->getLinkStatusObj() : nullptr;
    where.given = lane;
    where.speed = link ? link->GetCurrentPhySpeed(lane) : 8;
    if (where.speed >= 5) {
        where.lane = 0;
        where.shallowBit = 12;
        where.deepPcs = where.speed == 7 ? 0x0000 : 0x1000;
        where.pma = 0x1000;
    } else {
        where.lane = lane;
        where.shallowBit = 12 + lane;
        where.deepPcs = (u16)((where.speed <= 1 ? 0x3000 : 0x2000) + lane * 0x200);
        where.pma = (u16)(0x1000 + lane * 0x2000);
    }
    return 0;
}

u32 RxLinkCtrlOSMLInt::GetPhyLoopback(std::string laneText)
{
    Loopbacks where{};
    if (u32 status = Locate(laneText, where))
        return status;
    if (where.speed > 7)
        return 1;
    JSONWriter *rx = adapter_->selectJsonObj(std::string("RX-STATUS"));
    const struct {
        u32 mmd, reg;
        unsigned bit;
        const char *key;
    } reads[] = {{3, 0xF010, where.shallowBit, "SHALLOW-PCS-LB"},
                 {3, where.deepPcs, 14, "DEEP-PCS-LB"},
                 {1, where.pma, 0, "DEEP-PMA-LB"}};
    for (const auto &read : reads) {
        u16 value = 0;
        if (u32 status = adapter_->ReadPhy(read.mmd, read.reg, &value))
            return status;
        if (rx)
            rx->AddKeyValue(read.key, (value >> read.bit & 1) != 0);
    }
    return 0;
}

u32 RxLinkCtrlOSMLInt::SetPhyLoopback(std::string laneText, std::string kind, bool enable)
{
    const int which = kind == "SHALLOW-PCS-LB" ? 1 : kind == "DEEP-PCS-LB" ? 2 : kind == "DEEP-PMA-LB" ? 3 : 0;
    Loopbacks where{};
    u32 status = 0;
    // An unknown kind is refused before any access, after the PHY choice.
    if (!which && !SelectQuillonPhy(adapter_, &status))
        return status;
    if (!which)
        return 1;
    if ((status = Locate(laneText, where)))
        return status;
    // The autonegotiation register of the lane as named, also where the
    // loopback registers are the shared block's; it is read before a lane
    // without a speed is refused, so a PHY that does not answer says so.
    u16 an = 0;
    if ((status = adapter_->ReadPhy(7, 0x1000 + where.given * 0x200u, &an)))
        return status;
    if (where.speed > 7)
        return 1;
    const u16 lane = where.lane;
    if (which == 1) {
        if ((status = ChangePhyBit(adapter_, 3, 0xF010, 12 + lane, enable)))
            return status;
        u16 value = 0;
        if ((status = adapter_->ReadPhy(3, 0xF0C0, &value)))
            return status;
        if ((status = adapter_->WritePhy(3, 0xF0C0, (u16)((value & 0x0FFF) | (enable ? 0xE000 : 0x7000)))))
            return status;
        if (enable)
            return 0;
        // Pulse bits 1:0 of 31.0xF602.
        for (bool set : {true, false}) {
            if ((status = adapter_->ReadPhy(31, 0xF602, &value)))
                return status;
            if ((status = adapter_->WritePhy(31, 0xF602, set ? (u16)(value | 3) : (u16)(value & ~3u))))
                return status;
        }
        return 0;
    }
    if (which == 2)
        return qxdSetDeepPCSLoopback(qxdDev_, 0, lane, 4, 1, 0, where.speed, where.deepPcs, enable ? 1 : 0) != QXD_OK
                   ? 1
                   : 0;
    if ((status = ChangePhyBit(adapter_, 1, where.pma, 0, enable)))
        return status;
    return ChangePhyBit(adapter_, 4, 0x904D, 15, enable);
}
