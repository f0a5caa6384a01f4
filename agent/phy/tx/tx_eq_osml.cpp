// TxEqCtrlOSML: forced taps in the Quillon PHY's registers, final taps in
// its SerDes, both through the PHY object the external type names.
#include "tx_eq_osml.h"

#include "adapter.h"
#include "io_controller.h"
#include "json_writer.h"
#include "link_status.h"
#include "phy.h"
#include "phy_quillon.h"
#include "qxd_serdes.h"

namespace {

constexpr u16 kUpdateRegister = 0xF26F;
constexpr u16 kLaneStride = 128;
constexpr s8 kKeep = 127;
// First read of an operation failing.
constexpr u32 kFirstReadFailed = 8;

bool Bit12(u16 value) { return (value >> 12 & 1) != 0; }

} // namespace

TxEqCtrlOSML::TxEqCtrlOSML(CAdapter *adapter) : TxEqCtrl(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    adapter->addJsonObj(new JSONWriter(tag_));
}

TxEqCtrlOSMLInt::TxEqCtrlOSMLInt(CAdapter *adapter)
    : TxEqCtrlOSML(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    adapter->addJsonObj(new JSONWriter(tag_));
}

u32 TxEqCtrlOSML::LookUp(bool &qlln)
{
    u32 status = 0;
    PhyQuillonDriven *phy = SelectQuillonPhy(adapter_, &status);
    if (!phy)
        return status;
    qxdDev_ = &phy->qxdDev;
    qlln = adapter_->externalPhyType == 10;
    return 0;
}

u16 TxEqCtrlOSML::Side() const { return adapter_->phySide ? 4 : 3; }

u32 TxEqCtrlOSML::SpeedOf(u16 lane)
{
    Phy *current = adapter_->getCurrentPhy();
    LinkStatus *link = current ? current->getLinkStatusObj() : nullptr;
    return link ? link->GetCurrentPhySpeed(lane) : 8;
}

bool TxEqCtrlOSML::GroupOf(u32 speed, u16 &first, unsigned &shift)
{
    switch (speed) {
    case 3:
    case 5: first = 0xF214, shift = 8; return true;
    case 4:
    case 7: first = 0xF217, shift = 8; return true;
    case 0:
    case 1:
    case 2: first = 0xF214, shift = 0; return true;
    default: vexasend("TXFFE failed.\r\n", PRI_SILENT); return false;
    }
}

u32 TxEqCtrlOSML::setTxCoefs(PHY_PARAM param)
{
    bool qlln = false;
    if (u32 status = LookUp(qlln))
        return status;
    const u32 speed = SpeedOf(param.lane);
    if (param.lane >= adapter_->GetPhyLaneCount())
        return 1;
    const u16 side = Side();
    if (qlln) {
        // A refusal by the driver (a kept tap of 127 among them) is a failure.
        return qxdSetTxFFE(qxdDev_, 0, side, param.lane, param.cm1, param.c0, param.c1, 1) != QXD_OK ? 1 : 0;
    }
    u16 control = 0;
    if (adapter_->ReadPhy(side, 0, &control))
        return kFirstReadFailed;
    if (Bit12(control))
        return 1;
    const s8 taps[3] = {param.cm1, param.c0, param.c1};
    const u8 limits[3] = {15, 23, 15};
    for (int i = 0; i < 3; ++i) {
        if (taps[i] != kKeep && (u8)taps[i] > limits[i])
            return 1;
    }
    u16 first = 0;
    unsigned shift = 0;
    if (!GroupOf(speed, first, shift))
        return 1;
    const u16 laneOffset = (u16)(param.lane * kLaneStride);
    for (int i = 0; i < 3; ++i) {
        if (taps[i] == kKeep)
            continue;
        const u16 reg = (u16)(first + i + laneOffset);
        u16 value = 0;
        if (u32 status = adapter_->ReadPhy(side, reg, &value))
            return status;
        value = (u16)((value & ~(0xFFu << shift)) | (u16)((u8)taps[i] << shift));
        if (u32 status = adapter_->WritePhy(side, reg, value))
            return status;
    }
    if (u32 status = ChangePhyBit(adapter_, side, (u16)(kUpdateRegister + laneOffset), 0, true))
        return status;
    return qxdLaneSoftReset(qxdDev_, 0, side, param.lane, 1000) != QXD_OK ? 1 : 0;
}

u32 TxEqCtrlOSML::getTxCoefs(std::string laneText)
{
    bool qlln = false;
    if (u32 status = LookUp(qlln))
        return status;
    u16 lane = 0;
    if (QuillonLane(adapter_, laneText, lane))
        return 1;
    const u16 side = Side();
    const u16 serdes = (u16)(lane + (side == 4 ? 1 : 5));
    s16 pre = 0, atten = 0, post = 0, slew = 0;
    if (qxdSerdesGetTxFFE(qxdDev_, serdes, &pre, &atten, &post, &slew) != QXD_OK)
        return 1;
    if (!qlln) {
        pre = (s16)-pre;
        post = (s16)-post;
    }
    JSONWriter *out = adapter_->selectJsonObj(tag_);
    if (out) {
        out->AddKeyValue("FINAL-CM1", pre);
        out->AddKeyValue("FINAL-C0", atten);
        out->AddKeyValue("FINAL-C1", post);
    }
    u16 an = 0;
    if (adapter_->ReadPhy(7, 0, &an))
        return kFirstReadFailed;
    if (Bit12(an))
        return 0;
    u16 first = 0;
    unsigned shift = 0;
    if (!GroupOf(SpeedOf(lane), first, shift))
        return 1;
    int forced[3] = {};
    for (int i = 0; i < 3; ++i) {
        u16 value = 0;
        if (u32 status = adapter_->ReadPhy(side, (u16)(first + i + lane * kLaneStride), &value))
            return status;
        forced[i] = value >> shift & 0xFF;
    }
    if (out) {
        out->AddKeyValue("FORCED-CM1", (s32)-forced[0]);
        out->AddKeyValue("FORCED-C0", (s32)forced[1]);
        out->AddKeyValue("FORCED-C1", (s32)-forced[2]);
    }
    return 0;
}

u32 TxEqCtrlOSML::setSerdesTxCoefs(PHY_PARAM param)
{
    bool qlln = false;
    if (u32 status = LookUp(qlln))
        return status;
    if (param.cm1 + param.c0 + param.c1 > 32 || param.c1 > 15 || param.cm1 > 15 || param.c0 > 23)
        return 1;
    if (param.lane >= adapter_->GetPhyLaneCount())
        return 1;
    const u16 serdes = (u16)(param.lane + 5);  // the line side, whatever the adapter's side
    s16 pre = 0, atten = 0, post = 0, slew = 0;
    if (qxdSerdesGetTxFFE(qxdDev_, serdes, &pre, &atten, &post, &slew) != QXD_OK)
        return 1;
    return qxdSerdesSetTxFFE(qxdDev_, serdes, param.cm1, param.c0, param.c1, slew) != QXD_OK ? 1 : 0;
}
