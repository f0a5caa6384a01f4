// HSS_Base: an adapter's high-speed SerDes object, the base of the family
// SerDes classes. It knows the port's lane count and the SerDes quad that
// serves each lane; every operation answers "not implemented" (0xC86A0003)
// until a family class overrides it.
#ifndef AGENT_PHY_HSS_BASE_H
#define AGENT_PHY_HSS_BASE_H

#include <string>
#include <vector>

#include "zel_types.h"

class HSS_Base {
public:
    HSS_Base() = default;
    HSS_Base(const HSS_Base &) = delete;
    HSS_Base &operator=(const HSS_Base &) = delete;
    virtual ~HSS_Base() = default;

    // Link status and lane summary as JSON text.
    virtual u32 LinkGetStatus(std::string &text);
    virtual u32 GetLaneSummary(std::string &text);
    // Link control.
    virtual u32 RestartAN();
    virtual u32 ForceLinkUp(bool on);
    virtual u32 AutoNeg(bool on);
    virtual u32 LinkFECRequest(bool on);
    virtual u32 LinkFECAbility(bool on);
    virtual u32 ANClause37(bool on);
    virtual u32 PCSEnabled(bool on);
    virtual u32 SetPMD(std::string pmd);
    virtual u32 SetSpeed(std::string speed);
    virtual u32 SetCapability(std::string capability);
    virtual u32 ResetCapability(std::string capability);
    virtual u32 GetValidLinkModes(std::vector<std::string> &modes);
    // Also sends "Error: HSS Command Not Supported\r\n" in the base.
    virtual u32 resetLink();
    // The register offset of a lane's initial transmit taps in its quad.
    virtual u32 GetTxffeAddress(std::string lane, unsigned &offset, bool &trained);

    // The SerDes lanes of the port and, per lane, its quad.
    u8 laneCount = 0;
    std::vector<u8> laneQuad;
};

#endif
