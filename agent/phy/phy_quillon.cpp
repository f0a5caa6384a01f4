// The Quillon PHYs' driver binding: construction and the MDIO callbacks.
#include "phy_quillon.h"

#include <cstring>

#include "adapter.h"
#include "io_controller.h"
#include "phy_composition.h"

namespace {

// Binds the vendor driver to an adapter: the driver's device record carries the adapter in
// hostPointer, and the static MDIO callbacks recover it from there to reach the PHY. Construction
// fills the record and starts the driver, and destruction unloads it if a SerDes handle is
// present. A selector finds the adapter's PHY object by its external PHY type.
CAdapter *AdapterOf(QXD_DEV *dev) { return dev ? static_cast<CAdapter *>(dev->hostPointer) : nullptr; }

} // namespace

QXD_STATUS PhyQuillonDriven::Read_MDIO(QXD_DEV *dev, uint16_t, uint16_t mmd, uint16_t reg, uint16_t *value)
{
    CAdapter *owner = AdapterOf(dev);
    if (!owner)
        return QXD_FAIL;
    // The unnamed port argument is ignored, and any nonzero adapter status becomes QXD_FAIL.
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
    // Set after the memset, which would erase it, and before the init call, whose callbacks need
    // it to find the adapter.
    qxdDev.hostPointer = owner;
    initStatus = qxdInitDriver(Read_MDIO, Write_MDIO, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &qxdDev);
    // The constructor only reports the failure; initStatus keeps the result for later.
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
    // Runs after the base constructor, so composition sees a PHY whose driver record is already
    // set up.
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
    // A missing object or one of another class both end as nullptr with status 1.
    auto *phy = dynamic_cast<PhyQuillonDriven *>(adapter->selectPhy(std::string(type == 6 ? "OSML" : "QLLN")));
    *status = phy ? 0 : 1;
    return phy;
}
