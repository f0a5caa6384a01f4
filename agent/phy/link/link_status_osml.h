// LinkStatusOSML: the link status of the OSML external PHY (a Quillon device
// behind the 40-gigabit MAC), and of the QLLN one through LinkStatusQLLN:
// MAC link state, faults and speed, clause-73 autonegotiation, FEC
// advertisement and counters, PCS state, interrupts, temperatures and the
// SerDes firmware revision. LinkStatusQLLN reads one lane and one side of
// the same register map; it replaces the fixed-address operations.
#ifndef AGENT_PHY_LINK_STATUS_OSML_H
#define AGENT_PHY_LINK_STATUS_OSML_H

#include <string>
#include <vector>

#include "link_status.h"
#include "qxd.h"

class JSONWriter;

// The lane status, admin-queue, PCS-mode and packet operations keep the
// interface's "not implemented" answers.
class LinkStatusOSML : public LinkStatus {
public:
    // Registers "LINK-STATUS", "INTERRUPT-STATUS" and "PACKET-STATUS".
    explicit LinkStatusOSML(CAdapter *adapter);

    u32 GetANCapabilities() override;
    u32 GetLinkState() override;
    u32 GetLocalFault() override;
    u32 GetRemoteFault() override;
    u32 GetANEnable() override;
    u32 GetFECRequested() override;
    u32 GetFECAbility() override;
    u32 GetPcsLinkState() override;
    u32 GetPcsReadyState() override;
    u32 GetMacReadyState() override;
    u32 GetLinkSpeed() override;
    u32 GetMacLinkSpeed() override;
    u32 GetGlobalInterrupts() override;
    u32 GetPCSEnabled() override;
    u32 GetValidLinkModes(std::vector<std::string> &modes) override;
    u32 GetLinkPartnerAbilities() override;
    u32 GetInterruptMonitor() override;
    u32 GetFECMode() override;
    u32 getPhyLinkUpStatus() override;
    u32 GetCurrentPhySpeed(u16 lane) override;
    u32 ClearAllFECCounters(std::string lane) override;
    u32 GetPCSBlockLock() override;
    u32 GetPCSHighBER() override;
    u32 GetCoreTemperature(std::string &text) override;
    u32 GetSerdesTemperature(std::string &text) override;
    u32 GetSerdesFwRevision(std::string &text) override;

    // The slots this class adds. GetLinkMode stores the speed, mode and FEC
    // texts it writes; the argument-less one stays the interface default.
    using LinkStatus::GetLinkMode;
    virtual u32 GetLinkMode(std::string &speed, std::string &mode, std::string &fec);
    virtual u32 ExecuteANLogger(u16 count);
    // Adds the lane's counters of the side ("HOST" exactly, else the line)
    // to the running totals and writes the totals.
    virtual u32 GetFECCounters(u16 first, std::string side, u16 lane);

    // The running FEC totals: KR corrected, KR uncorrected, RS corrected,
    // RS uncorrected.
    struct FecTotals {
        u32 krCorrected = 0, krUncorrected = 0, rsCorrected = 0, rsUncorrected = 0;
    };
    const FecTotals &fecTotals() const { return fec_; }

    // A bit with its name.
    struct NamedBit {
        unsigned bit;
        const char *name;
    };

protected:
    // Where a lane's registers are: its autonegotiation base, PCS device and
    // lane (the OSML PHY's one place: 0, 3, 0).
    struct Site {
        u16 lane = 0;
        u32 anBase = 0;
        u32 pcs = 3;
    };
    // The writer of a tag (the adapter's first one).
    JSONWriter *Out(const char *tag = "LINK-STATUS");
    // A latched register: two reads in a row, the second value kept.
    u32 ReadLatched(u32 mmd, u32 reg, u16 &value);
    u32 ReadMacPort(u32 base, u32 &value);
    // Points the Quillon device pointer at the PHY the external type names.
    u32 SelectQuillonPhy();
    // Writes the autonegotiation and FEC keys from registers at an
    // autonegotiation base (0 on the OSML PHY).
    u32 WriteANEnable(u32 anBase);
    u32 WriteFECRequested(u32 anBase);
    u32 WriteFECAbility(u32 anBase);
    u32 WriteANCapabilities(u32 anBase);
    // The technology names of an advertisement register, from bit 15 down.
    static void AddTechnologies(u16 value, std::vector<std::string> &names);
    // The speed, mode and FEC texts of a mode-selection register value.
    static void DecodeModeSelection(u16 value, std::string &speed, std::string &mode, std::string &fec);
    // The first resolved technology of 7.0x0030; false when none is set.
    static bool DecodeResolved(u16 value, std::string &speed, std::string &mode);
    static std::string ResolvedFec(u16 value);
    // The speed code of a resolved technology register (8: none).
    static u32 ResolvedSpeedCode(u16 value);
    // One bit of a MAC register of the port, or of a PHY register (latched:
    // read twice), written under a key.
    u32 WriteMacBit(u32 base, unsigned bit, const char *key);
    u32 WritePhyBit(u32 mmd, u32 reg, bool latched, unsigned bit, const char *key);
    // The partner's abilities at an autonegotiation base, with the names of
    // the consortium technology bits in the order they are listed.
    u32 WritePartnerAbilities(u32 anBase, const NamedBit *consortium, size_t count);
    // The link mode texts of a site; with macFallback, an unresolved link of
    // a MAC that is up is looked for among the 25G consortium abilities.
    u32 LinkModeAt(const Site &site, bool macFallback, std::string &speed, std::string &mode, std::string &fec);
    // The speed code of a site: resolved, or the mode selection's field.
    u32 SpeedCodeAt(const Site &site);

    CAdapter *adapter_;
    u32 port_;
    std::string tag_;
    QXD_DEV *qxdDev_ = nullptr;
    FecTotals fec_;
};

// No PHY creates it; it overrides nothing.
class LinkStatusOSMLInt : public LinkStatusOSML {
public:
    explicit LinkStatusOSMLInt(CAdapter *adapter) : LinkStatusOSML(adapter) {}
};

#endif
