// LinkCtrlQLLN: the link control of the QLLN external PHY, the OSML
// component per lane and side: autonegotiation enable, restart and
// advertisement, FEC advertisement, the fixed port mode of a lane, and the
// PHY's packet generator and checker.
#ifndef AGENT_PHY_LINK_CTRL_QLLN_H
#define AGENT_PHY_LINK_CTRL_QLLN_H

#include <string>

#include "link_ctrl_osml.h"

class LinkCtrlQLLN : public LinkCtrlOSML {
public:
    explicit LinkCtrlQLLN(CAdapter *adapter) : LinkCtrlOSML(adapter) {}

    u32 restartAn() override { return SetANRestart(true); }
    u32 SetANCapabilities(std::string name) override;
    u32 ResetANCapabilities(std::string name) override;
    u32 SetANEnable(bool on) override;
    u32 SetANRestart(bool restart) override;
    u32 SetPMD(std::string name) override;
    u32 SetFECRequested(std::string name, bool request) override;
    using LinkCtrlOSML::SetFECRequested;
    // The packet operations refuse a lane without a resolved speed (whose
    // packet block the link status cannot place).
    u32 ConfigurePackets(u16 lane) override;
    u32 PacketResetCounters(std::string lane) override;
    u32 EnablePacketGenerator(std::string lane, bool enable) override;
    u32 EnablePacketChecker(std::string lane, bool enable) override;

private:
    // The selected lane's autonegotiation base (lane x 0x200, plus 0x1000 on
    // the host side) and side device (3 line, 4 host); 1 for a refused lane.
    u32 LocateSelected(u16 &lane, u32 &anBase, u32 &side);
    u32 ChangeLaneAbility(const std::string &name, bool set);
    // The side device and packet-block offset of a lane.
    u32 PacketBlock(u16 lane, u32 &side, u32 &offset);
    // A lane text checked, its packet block configured and placed.
    u32 ConfiguredBlock(const std::string &laneText, u32 &side, u32 &offset);
};

#endif
