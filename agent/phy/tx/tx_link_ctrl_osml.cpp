// TxLinkCtrlOSML: the Quillon driver's transmit polarity calls.
#include "tx_link_ctrl_osml.h"

#include "adapter.h"
#include "json_writer.h"
#include "phy_quillon.h"

u32 TxLinkCtrlOSML::Prepare(const std::string &laneText, u16 &lane, u16 &side)
{
    return QuillonLaneSite(adapter_, laneText, qxdDev_, lane, side);
}

u32 TxLinkCtrlOSML::SetTxPolarity(std::string laneText, bool normal)
{
    u16 lane = 0, side = 0;
    if (u32 status = Prepare(laneText, lane, side))
        return status;
    return qxdSetTxPolarity(qxdDev_, 0, side, lane, normal ? 0 : 1, 1) != QXD_OK ? 1 : 0;
}

u32 TxLinkCtrlOSML::GetTxPolarity(std::string laneText)
{
    u16 lane = 0, side = 0;
    if (u32 status = Prepare(laneText, lane, side))
        return status;
    u16 polarity = 0;
    if (qxdGetTxPolarity(qxdDev_, 0, side, lane, &polarity) != QXD_OK || polarity > 1)
        return 1;
    if (JSONWriter *tx = adapter_->selectJsonObj(statusTag_))
        tx->AddKeyValue("INVERT-POLARITY", polarity == 1);
    return 0;
}

TxLinkCtrlOSMLInt::TxLinkCtrlOSMLInt(CAdapter *adapter) : TxLinkCtrlOSML(adapter)
{
    adapter->addJsonObj(new JSONWriter("TX-STATUS"));
}
