// The copper link-control variants. LDRV sets and clears autonegotiation
// abilities and restarts autonegotiation by read-modify-write of the PHY's
// registers over the adapter's MDIO (LDRVInt with a larger ability table;
// TRVQ and TRVQInt the same for the second family's PHY); OtherBaseTPhy only
// restarts through the access layer; YSKA does everything through the Halvik
// PHY interface.
#ifndef AGENT_PHY_BASE_T_LINK_CTRL_VARIANTS_H
#define AGENT_PHY_BASE_T_LINK_CTRL_VARIANTS_H

#include <span>
#include <string>

#include "base_t_link.h"

// The LDRV family's autonegotiation abilities, in report order: the word,
// the register of MMD 7 and the bit. The LDRV table is the first three.
struct BaseTAbility {
    const char *word;
    u32 reg;
    u32 bit;
};
std::span<const BaseTAbility> BaseTAbilities();
constexpr size_t kLdrvAbilityCount = 3;

class BaseTLinkCtrlLDRV : public BaseTLinkCtrl {
public:
    explicit BaseTLinkCtrlLDRV(CAdapter *adapter);
    // A failed MDIO read writes nothing and answers its status.
    u32 SetANCapabilities(std::string ability) override;
    u32 ResetANCapabilities(std::string ability) override;
    u32 SetANRestart(bool) override;
    u32 restartAn() override;
    u32 GetCapabilitiesAddress(std::string ability, u32 &mmd, u32 &reg, u32 &bit) override;

protected:
    CAdapter *adapter_;
    u32 port_;

private:
    u32 SetBit(u32 mmd, u32 reg, u32 bit, bool on);
};

class BaseTLinkCtrlLDRVInt : public BaseTLinkCtrlLDRV {
public:
    explicit BaseTLinkCtrlLDRVInt(CAdapter *adapter) : BaseTLinkCtrlLDRV(adapter) {}
    u32 GetCapabilitiesAddress(std::string ability, u32 &mmd, u32 &reg, u32 &bit) override;
};

class BaseTLinkCtrlTRVQ : public BaseTLinkCtrlLDRV {
public:
    explicit BaseTLinkCtrlTRVQ(CAdapter *adapter) : BaseTLinkCtrlLDRV(adapter) {}
};

class BaseTLinkCtrlTRVQInt : public BaseTLinkCtrlLDRVInt {
public:
    explicit BaseTLinkCtrlTRVQInt(CAdapter *adapter) : BaseTLinkCtrlLDRVInt(adapter) {}
};

class BaseTLinkCtrlOtherBaseTPhy : public BaseTLinkCtrl {
public:
    explicit BaseTLinkCtrlOtherBaseTPhy(CAdapter *adapter);
    u32 restartAn() override;

private:
    CAdapter *adapter_;
    u32 port_;
};

class BaseTLinkCtrlYSKA : public BaseTLinkCtrl {
public:
    explicit BaseTLinkCtrlYSKA(CAdapter *adapter);
    u32 SetANCapabilities(std::string list) override;
    u32 restartAn() override;
    u32 SetPausedFrameMode(bool on) override;
    u32 ReplaceLineFaults(bool on) override;
    u32 SetLimitedReachMode(std::string mode, std::string kind) override;
    u32 Set1588Mode(bool on) override;
    u32 SoftReset() override;
    u32 SetJumboPkt(bool on) override;
    u32 SetMSConfig(std::string word) override;
    u32 SetMDIX(std::string word) override;
    u32 SetPCSLoopback(std::string number) override;
    u32 SetLowerTemperatureWarning(s16 level, s16 margin, s16 enable) override;
    u32 SetUpperTemperatureWarning(s16 level, s16 margin, s16 enable) override;
    u32 SetEeeMode(std::string speeds, std::string modes, u16 threshold) override;
    u32 ClearEEEStat() override;
    u32 TriggerFastRetrain() override;
    u32 SetFRCapabilities(std::string list) override;
    u32 SetSubLfRfStatus(std::string word) override;

private:
    // Makes the adapter current for the Halvik PHY interface; the port.
    u32 Current();
    CAdapter *adapter_;
    u32 port_;
};

#endif
