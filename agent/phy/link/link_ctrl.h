// LinkCtrl: the link-control role of a PHY (autonegotiation, FEC, forced
// link, PMD, speed and PCS settings, resets, packet generator and checker,
// admin-queue link commands), with its defaults, and the variant of the
// I2C-reached OR4223 PHY, which restarts autonegotiation only.
#ifndef AGENT_PHY_LINK_CTRL_H
#define AGENT_PHY_LINK_CTRL_H

#include <string>

#include "phy_component.h"

#define NOT_IMPL ZEL_NOT_IMPLEMENTED
// The 34 operations in slot order.
#define LINK_CTRL_SLOTS(X)                                                                                             \
    X(u32, restartAn, (), PhyWarnNotImplemented("restartAn"))                                                          \
    X(u32, AQRestartAn, (), NOT_IMPL)                                                                                  \
    X(u32, getLinkState, (), PhyWarnNotImplemented("getLinkState"))                                                    \
    X(u32, forceLinkUp, (), PhyWarnNotImplemented("forceLinkUp"))                                                      \
    X(u32, SetANCapabilities, (std::string /*ability*/), NOT_IMPL)                                                     \
    X(u32, ResetANCapabilities, (std::string /*ability*/), NOT_IMPL)                                                   \
    X(u32, SetANEnable, (bool), NOT_IMPL)                                                                              \
    X(u32, SetANRestart, (bool), NOT_IMPL)                                                                             \
    X(u32, SetFECRequested, (bool), NOT_IMPL)                                                                          \
    X(u32, SetFECAbility, (bool), NOT_IMPL)                                                                            \
    X(u32, SetForceLinkUp, (bool), NOT_IMPL)                                                                           \
    X(u32, SetPMD, (std::string /*pmd*/), NOT_IMPL)                                                                    \
    X(u32, SetSpeed, (std::string /*speed*/), NOT_IMPL)                                                                \
    X(u32, PCSEnabled, (bool), NOT_IMPL)                                                                               \
    X(u32, ANClause37, (bool), NOT_IMPL)                                                                               \
    X(u32, ResetHW, (), NOT_IMPL)                                                                                      \
    X(u32, ResetSW, (), NOT_IMPL)                                                                                      \
    X(u32, ResetPCS, (), NOT_IMPL)                                                                                     \
    X(u32, SetPCSConfig, (std::string, std::string, std::string, std::string, std::string), NOT_IMPL)                 \
    X(u32, SetFECRequested, (std::string /*fec*/, bool), NOT_IMPL)                                                     \
    X(u32, SetSGMIIAN, (bool), NOT_IMPL)                                                                               \
    X(u32, SetCL37AN, (bool), NOT_IMPL)                                                                                \
    X(u32, ConfigurePackets, (u16), NOT_IMPL)                                                                          \
    X(u32, PacketResetCounters, (std::string /*lane*/), NOT_IMPL)                                                      \
    X(u32, EnablePacketGenerator, (std::string /*lane*/, bool), NOT_IMPL)                                              \
    X(u32, EnablePacketChecker, (std::string /*lane*/, bool), NOT_IMPL)                                                \
    X(u32, SetupBNQ25, (), NOT_IMPL)                                                                                   \
    X(u32, RestoreBNQ25DefaultValues, (), NOT_IMPL)                                                                    \
    X(u32, SetLinkMode, (std::string), NOT_IMPL)                                                                       \
    X(u32, SetLinkState, (std::string), NOT_IMPL)                                                                      \
    X(u32, SaveLinkState, (), NOT_IMPL)                                                                                \
    X(u32, RestoreLinkState, (), NOT_IMPL)                                                                             \
    X(u32, AQSetPhyConfig, (std::string, std::string, std::string), NOT_IMPL)                                          \
    X(u32, AQEnableLinkManagement, (u8, u8), NOT_IMPL)

class LinkCtrl : public PhyComponentObject {
public:
    LinkCtrl() = default;
    // Registers "LINKCTRL", "LINKCTRL-RESTART-AN", "LINKCTRL-FORCELINKUP"
    // and "LINKCTRL-GETLINKSTATE-AN", in that order.
    explicit LinkCtrl(CAdapter *adapter);
    LINK_CTRL_SLOTS(PHY_DECLARE_SLOT)
};
static_assert(0 LINK_CTRL_SLOTS(PHY_COUNT_SLOT) == 34, "link control has 34 operations");

// The OR4223 PHY: restartAn is one combined I2C write of 0xDEAD to its
// register 0x000D at the address the adapter found when it detected the PHY.
class LinkCtrlOR4223 : public LinkCtrl {
public:
    explicit LinkCtrlOR4223(CAdapter *adapter);
    u32 restartAn() override;
    // The adapter's port number, taken at construction.
    u32 Port() const { return port_; }

private:
    CAdapter *adapter_;
    u32 port_;
};

#undef NOT_IMPL
#endif
