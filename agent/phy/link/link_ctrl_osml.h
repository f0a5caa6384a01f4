// LinkCtrlOSML: the link control of the OSML external PHY (a Quillon device,
// also the base of the QLLN one). Clause-73 autonegotiation enable, restart
// and advertisement, FEC advertisement, the port speed field, the PCS reset,
// the fixed port mode and the chip resets through the Quillon driver record
// of the PHY object the adapter's external PHY type names.
#ifndef AGENT_PHY_LINK_CTRL_OSML_H
#define AGENT_PHY_LINK_CTRL_OSML_H

#include <string>

#include "link_ctrl.h"
#include "qxd.h"

class LinkCtrlOSML : public LinkCtrl {
public:
    explicit LinkCtrlOSML(CAdapter *adapter);

    u32 restartAn() override;
    u32 SetANCapabilities(std::string name) override;
    u32 ResetANCapabilities(std::string name) override;
    u32 SetANEnable(bool on) override;
    u32 SetANRestart(bool restart) override;
    u32 SetPMD(std::string name) override;
    u32 SetSpeed(std::string name) override;
    u32 ResetHW() override;
    u32 ResetSW() override;
    u32 ResetPCS() override;
    u32 SetFECRequested(std::string name, bool request) override;
    // The PCS configuration of speed "1G", "10G" or "25G" with fec and mode;
    // termination and autoneg must be "NA". Every step of a sequence runs;
    // the answer is its first failing status.
    u32 SetPCSConfig(std::string speed, std::string termination, std::string autoneg, std::string fec,
                     std::string mode) override;
    // The MAC set-up closing every configuration, and the restore of the
    // PHY's and MAC's defaults opening it: the status of their last write.
    u32 SetupBNQ25() override;
    u32 RestoreBNQ25DefaultValues() override;
    using LinkCtrl::SetFECRequested;

    QXD_DEV *quillonDevice() const { return qxdDev_; }

    // A fixed port mode by name, skipped when lane 0 already holds the host
    // and line operating modes given (0 and 0: never skipped).
    struct PmdMode {
        const char *name;
        u16 portMode;
        u32 hostMode, lineMode;
    };

    // An advertisement or FEC bit by name, at its line-side lane-0 register.
    struct NamedBit {
        const char *name;
        u32 mmd, reg;
        unsigned bit;
    };

protected:
    // The ability table; "10GBASE-KX4" only when asked for.
    static const NamedBit *FindAbility(const std::string &name, bool withKx4);
    static const NamedBit *FindFec(const std::string &name);
    u32 SetPMDFrom(const PmdMode *table, size_t count, const std::string &name);

    // Points the Quillon device pointer at the record of the PHY object the
    // external PHY type names (6 "OSML", 10 "QLLN"): 0, 1 without such a PHY,
    // 0xC86A0003 for another type.
    u32 SelectQuillonPhy();
    // Sets or clears one bit of a register (read, change, write).
    u32 ChangeBit(u32 mmd, u32 reg, unsigned bit, bool set);
    u32 ChangeAbility(const std::string &name, bool set);
    u32 ChipReset(u16 action);

    CAdapter *adapter_;
    u32 port_;
    QXD_DEV *qxdDev_ = nullptr;
};

// The internal variant: no PHY creates it; it differs only by its PMD table.
class LinkCtrlOSMLInt : public LinkCtrlOSML {
public:
    explicit LinkCtrlOSMLInt(CAdapter *adapter) : LinkCtrlOSML(adapter) {}
    u32 SetPMD(std::string name) override;
};

#endif
