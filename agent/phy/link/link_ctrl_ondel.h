// LinkCtrlOndel: the link control of the Ondel PHY of the 40-gigabit family.
// Single-field read-modify-writes of the port's link configuration register
// (0x8C260 + 4 * port): autonegotiation restart and enable, abilities, FEC,
// forced link, PCS, Clause 37, speed and PMD by name; and the admin-queue
// commands for restarting autonegotiation, the PHY configuration and the
// firmware's link management.
#ifndef AGENT_PHY_LINK_CTRL_ONDEL_H
#define AGENT_PHY_LINK_CTRL_ONDEL_H

#include <string>

#include "link_ctrl.h"

class LinkCtrlOndel : public LinkCtrl {
public:
    explicit LinkCtrlOndel(CAdapter *adapter);

    u32 restartAn() override;
    u32 AQRestartAn() override;
    u32 SetANCapabilities(std::string name) override;
    u32 ResetANCapabilities(std::string name) override;
    u32 SetANEnable(bool on) override;
    u32 SetANRestart(bool on) override;
    u32 SetFECRequested(bool on) override;
    u32 SetFECAbility(bool on) override;
    u32 SetForceLinkUp(bool on) override;
    u32 SetPMD(std::string name) override;
    u32 SetSpeed(std::string name) override;
    u32 PCSEnabled(bool on) override;
    u32 ANClause37(bool on) override;
    u32 SetPCSConfig(std::string, std::string, std::string, std::string, std::string) override;
    u32 SetFECRequested(std::string fec, bool on) override;
    u32 AQSetPhyConfig(std::string phyType, std::string speed, std::string third) override;
    u32 AQEnableLinkManagement(u8 enable, u8 all) override;
    using LinkCtrl::ConfigurePackets;
    virtual u32 ConfigurePackets();

protected:
    // Sends one 32-byte admin-queue descriptor without a buffer.
    virtual u32 SendAdminCommand(u8 (&descriptor)[32]);

private:
    u32 Address() const;
    // Reads the register (1 when that fails, or for an unknown name, known
    // false, with nothing written), replaces the field, writes it back (1
    // when that fails).
    u32 ReplaceField(bool known, u32 mask, u32 value);
    // Reads the register, sets or clears the bits, writes it back.
    u32 SetBits(u32 mask, bool on);

    CAdapter *adapter_;
    u32 port_;
};

#endif
