// The Quillon PHYs' driver binding: construction and the MDIO callbacks.
#include "phy_quillon.h"

#include <cstring>

#include "adapter.h"
#include "command_checks.h"
#include "io_controller.h"
#include "phy_composition.h"

namespace {

CAdapter *AdapterOf(QXD_DEV *dev) { return dev ? static_cast<CAdapter *>(dev->hostPointer) : nullptr; }

} // namespace

QXD_STATUS PhyQuillonDriven::Read_MDIO(QXD_DEV *dev, uint16_t, uint16_t mmd, uint16_t reg, uint16_t *value)
{
    CAdapter *owner = AdapterOf(dev);
    if (!owner)
        return QXD_FAIL;
    return owner->ReadPhy(mmd, reg, value) != 0 ? QXD_FAIL : QXD_OK;
}

QXD_STATUS PhyQuillonDriven::Write_MDIO(QXD_DEV *dev, uint16_t, uint16_t mmd, uint16_t reg, uint16_t value)
{
    CAdapter *owner = AdapterOf(dev);
    if (!owner)
        return QXD_FAIL;
    return owner->WritePhy(mmd, reg, value) != 0 ? QXD_FAIL : QXD_OK;
}

PhyQuillonDriven::PhyQuillonDriven(CAdapter *owner) : adapter(owner)
{
    std::memset(&qxdDev, 0, sizeof qxdDev);
    qxdDev.hostPointer = owner;
    initStatus = qxdInitDriver(Read_MDIO, Write_MDIO, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &qxdDev);
    if (initStatus == QXD_FAIL)
        vexasend("Error:Failed to Initialize. QXD_FAIL returned from API call.", PRI_SILENT);
}

PhyQuillonDriven::~PhyQuillonDriven()
{
    // The driver's own SerDes-library handle goes with the record.
    if (qxdDev.serdesDev)
        qxdUnloadDriver(&qxdDev);
}

PhyOSML::PhyOSML(CAdapter *owner) : PhyQuillonDriven(owner) {}

PhyQLLN::PhyQLLN(CAdapter *owner) : PhyQuillonDriven(owner) {}

PhyOSML::PhyOSML(CAdapter *owner, const std::string &tag) : PhyQuillonDriven(owner)
{
    ComposePhy(*this, owner, PhyKind::OSML, tag);
}

PhyQLLN::PhyQLLN(CAdapter *owner, const std::string &tag) : PhyQuillonDriven(owner)
{
    ComposePhy(*this, owner, PhyKind::QLLN, tag);
}

PhyQuillonDriven *SelectQuillonPhy(CAdapter *adapter, u32 *status)
{
    const u32 type = adapter->externalPhyType;
    if (type != 6 && type != 10) {
        *status = ZEL_NOT_IMPLEMENTED;
        return nullptr;
    }
    auto *phy = dynamic_cast<PhyQuillonDriven *>(adapter->selectPhy(std::string(type == 6 ? "OSML" : "QLLN")));
    *status = phy ? 0 : 1;
    return phy;
}

u32 QuillonLane(CAdapter *adapter, const std::string &text, u16 &lane)
{
    if (text.empty() || !IsNumber(text))
        return 1;
    unsigned long long value = 0;
    for (char digit : text) {
        value = value * 10 + (unsigned)(digit - '0');
        if (value > 0xFFFF)
            return 1;
    }
    lane = (u16)value;
    return lane < adapter->GetPhyLaneCount() ? 0 : 1;
}

u32 ChangePhyBit(CAdapter *adapter, u32 mmd, u32 reg, unsigned bit, bool set)
{
    u16 value = 0;
    if (u32 status = adapter->ReadPhy(mmd, reg, &value))
        return status;
    value = set ? (u16)(value | 1u << bit) : (u16)(value & ~(1u << bit));
    return adapter->WritePhy(mmd, reg, value);
}

u32 QuillonLaneSite(CAdapter *adapter, const std::string &text, QXD_DEV *&dev, u16 &lane, u16 &side)
{
    u32 status = 0;
    PhyQuillonDriven *phy = SelectQuillonPhy(adapter, &status);
    if (!phy)
        return status;
    dev = &phy->qxdDev;
    side = adapter->phySide ? 4 : 3;
    return QuillonLane(adapter, text, lane);
}
