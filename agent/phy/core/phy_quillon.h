// The Quillon PHYs (OSML, QLLN): a Phy that carries the Quillon driver's
// device record, whose MDIO callbacks reach the PHY through the adapter's
// clause-45 access. The components that drive these PHYs find the record
// through the adapter (selectPhy by tag), so it is public.
#ifndef AGENT_PHY_PHY_QUILLON_H
#define AGENT_PHY_PHY_QUILLON_H

#include "phy.h"
#include "qxd.h"

class CAdapter;

// The common base of the Quillon PHYs; it adds nothing to Phy.
class PhyQuillon : public Phy {
public:
    using Phy::Phy;
};

// Holds the record and runs the driver initialisation (no firmware images).
// A QXD_FAIL answer is reported; every answer lets construction go on.
class PhyQuillonDriven : public PhyQuillon {
public:
    // The driver's MDIO callbacks: the adapter comes from the record's host
    // pointer, the MDIO port is ignored (the adapter's own PHY address
    // applies); 0 when the adapter access returned 0, else 1.
    static QXD_STATUS Read_MDIO(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t *value);
    static QXD_STATUS Write_MDIO(QXD_DEV *dev, uint16_t port, uint16_t mmd, uint16_t reg, uint16_t value);

    QXD_DEV qxdDev;
    CAdapter *adapter = nullptr;
    // What qxdInitDriver answered at construction.
    QXD_STATUS initStatus = QXD_OK;

protected:
    explicit PhyQuillonDriven(CAdapter *owner);
    ~PhyQuillonDriven() override;
};

// The Quillon PHY object the adapter's external PHY type names (6 "OSML",
// 10 "QLLN"); null with *status 0xC86A0003 for another type, or 1 when the
// adapter holds no such PHY object.
PhyQuillonDriven *SelectQuillonPhy(CAdapter *adapter, u32 *status);

// A lane of the Quillon PHYs' components: a non-empty text of decimal digits
// whose value is below the adapter's lane count; 0, or 1 when refused. A
// value past 16 bits is refused rather than wrapped onto a low lane.
u32 QuillonLane(CAdapter *adapter, const std::string &text, u16 &lane);

// The common start of a lane operation of the Quillon components: the
// record of the PHY the external type names (0xC86A0003 for another type, 1
// without the PHY object), the lane checked (1) and the side's interface
// the host-side flag names (3 line, 4 host).
u32 QuillonLaneSite(CAdapter *adapter, const std::string &text, QXD_DEV *&dev, u16 &lane, u16 &side);

// Sets or clears one bit of a clause-45 register (read, change, write): the
// first failing access's status, else 0.
u32 ChangePhyBit(CAdapter *adapter, u32 mmd, u32 reg, unsigned bit, bool set);

// Type 6.
class PhyOSML : public PhyQuillonDriven {
public:
    explicit PhyOSML(CAdapter *owner);
    // The driver set-up, then the OSML composition with the tag.
    PhyOSML(CAdapter *owner, const std::string &tag);
};

// Type 10. Its record's host pointer is bound to the adapter whatever the
// adapter's internal PHY type: a record without it could not reach the PHY.
class PhyQLLN : public PhyQuillonDriven {
public:
    explicit PhyQLLN(CAdapter *owner);
    // The driver set-up, then the QLLN composition with the tag.
    PhyQLLN(CAdapter *owner, const std::string &tag);
};

#endif
