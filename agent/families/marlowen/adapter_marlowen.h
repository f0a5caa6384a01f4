// Adapter_Marlowen: the agent's adapter class of the second SoC-integrated
// 10-gigabit family (MAC type 0x30006). Its SerDes lies in the TESK register
// space behind the access layer's side-band access: four PHY ports, two per
// side-band port, the odd ones at +0x4000. HSS_Marlowen and the
// Ravesk73MLW PHY's components drive it; an external PHY, when one is
// detected, sits beside the internal one.
//
// Port numbers: the MAC port number is the PCI function (functionNumber),
// the component port number (phyPort) is what the PHY components copy, the
// PHY port number (teskPort) is the port of the by-port TESK access,
// swapped between 0 and 1 by the function-swap bit.
#ifndef AGENT_FAMILIES_ADAPTER_MARLOWEN_H
#define AGENT_FAMILIES_ADAPTER_MARLOWEN_H

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ravesk73_family_adapter.h"

class PhyBuilder;

class Adapter_Marlowen : public Ravesk73FamilyAdapter {
public:
    static constexpr u32 kFunctionSwap = 0x15FEC, kFunctionSwapBit = 1u << 30;
    static constexpr const char *kInternalTag = "RAVESK73_MLW";

    Adapter_Marlowen();
    Adapter_Marlowen(u32 slot, ZEL_DEVICE *record, u32 flags);
    ~Adapter_Marlowen() override;

    std::string GetClassName() override { return "Adapter_Marlowen"; }

    // The TESK access, versions and summary, lane operations and help
    // catalogue each family has (adapter_marlowen*.cpp); the other lane
    // operations are Ravesk73FamilyAdapter's.
    RAVESK73_FAMILY_OPERATIONS
    // The function swap (adapter_marlowen.cpp).
    u32 IsFunctionSwapped(std::string &text) override;

    // Own members, in order.
    Phy *internalPhy = nullptr;
    Phy *externalPhy = nullptr;
    std::unique_ptr<PhyBuilder> phyBuilder;

private:
    // Register 0x30 as decimal text, 0 when its read failed.
    u32 PhyFirmwareDigits(std::string &digits);
    // A 1,024-byte version text of the access layer.
    u32 AccessLayerText(STATUS_CODE (*get)(ADAPTER_HANDLE, char *), std::string &text);
};

// The help catalogue's keys, in its order.
std::vector<std::string> MarlowenHelpKeys();

#endif
